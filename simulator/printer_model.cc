// PrinterModel: one mutex guards the state; it is let go while an upload's
// bytes are written, which the upload slot already keeps to one at a time.
// The order of the checks is the printer's: the URL, the key, the path and
// method, then what an upload's head says, last its body.
#include "printer_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "file_name.h"

namespace vandrel::sim {
namespace {

using std::chrono::duration;

constexpr std::string_view kFilesPrefix = "/api/v1/files/usb/";
constexpr double kRoomTemperature = 24.0;
constexpr double kNozzlePrintTarget = 215.0;
constexpr double kBedPrintTarget = 60.0;
// With a layer every 20 seconds, the height grows by 0.2 for each whole layer time of a print,
// starting at 0.2, and stops at the maximum of 220.
constexpr double kLayerHeight = 0.2;
constexpr auto kLayerTime = std::chrono::seconds(20);
constexpr double kMaxZHeight = 220.0;
// How long an upload waits for the slot of one whose client has gone; that
// one's thread frees it as soon as it has read what the client sent, so only
// a stuck storage would take this long.
constexpr auto kGoneUploadWait = std::chrono::seconds(10);

constexpr std::string_view kStorageJson =
    R"({"storage_list":[{"path":"/usb/","name":"usb","type":"USB",)"
    R"("read_only":false,"available":true}]})";

// What GET /api/version tells: the API's version, and that files are
// uploaded by PUT.
constexpr std::string_view kVersionJson =
    R"({"api":"2.0.0","version":"2.0.0","printer":"1.0.0",)"
    R"("text":"vandrel-printer-sim","firmware":"6.0.0",)"
    R"("capabilities":{"upload-by-put":true}})";

// The methods of a file's path, and the Allow header that lists them.
constexpr std::string_view kFileMethodList[] = {"GET", "HEAD", "PUT", "POST",
                                                "DELETE"};
// route() checks against the list above but sends this string, so a method added to one must be
// added to the other.
constexpr std::string_view kFileMethods = "GET, HEAD, PUT, POST, DELETE";

// A number with one decimal, as the printer reports temperatures.
std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Six characters of escape and the terminating null fit.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

const char* json_bool(bool value) { return value ? "true" : "false"; }

PrinterReply another_upload_runs() {
  PrinterReply reply =
      PrinterReply::message(409, "Another upload is in progress");
  // answer() would set this for a PUT anyway, but begin() also sends this reply for a request
  // whose body is still to come.
  reply.close = true;
  return reply;
}

PrinterReply method_not_allowed(std::string_view allowed) {
  PrinterReply reply = PrinterReply::message(405, "Method not allowed");
  reply.headers.push_back({"Allow", std::string(allowed)});
  return reply;
}

PrinterReply file_too_large() {
  return PrinterReply::message(413, "File too large");
}

// A stored file as the printer describes it.
std::string file_record(const StoredFile& file) {
  return "{\"name\":" + json_string(file.name) +
         ",\"display_name\":" + json_string(file.name) +
         ",\"path\":\"/usb\",\"size\":" + std::to_string(file.size) +
         ",\"m_timestamp\":" + std::to_string(file.modified) +
         ",\"type\":\"PRINT_FILE\",\"ro\":false}";
}

// Judges by path and method alone, so a refused upload or print request counts too; GET, HEAD and
// DELETE of a file do not.
bool is_file_request(const ReceivedRequest& request) {
  return request.path.starts_with(kFilesPrefix) &&
         (request.method == "PUT" || request.method == "POST");
}

// The value of Content-Length when it is one plain number.
std::optional<std::uint64_t> content_length(const ReceivedRequest& request) {
  const auto value = request.header("Content-Length");
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop cannot overflow.
  if (!value || value->empty() || value->size() > 18) return std::nullopt;
  std::uint64_t length = 0;
  for (const char digit : *value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return length;
}

}  // namespace

PrinterModel::PrinterModel(PrinterSettings settings, UsbStorage& storage,
                           Clock::time_point now)
    : settings_(std::move(settings)),
      storage_(storage),
      nonces_(std::random_device{}()),
      nozzle_(kRoomTemperature, std::chrono::seconds(15), now),
      bed_(kRoomTemperature, std::chrono::seconds(45), now) {}

// Takes the upload slot for a PUT whose head passes the checks. An empty result leaves the request
// to answer(), where route() makes the same checks again and words the refusal.
RequestStart PrinterModel::begin(const ReceivedRequest& head,
                                 Clock::time_point now) {
  if (head.method != "PUT" || !head.path.starts_with(kFilesPrefix) ||
      head.target.size() > kMaxTargetLength)
    return {};
  const auto name = decode_file_name(head.path.substr(kFilesPrefix.size()));
  std::unique_lock lock(mutex_);
  // Comes before the checks, so that a print that has ended in the meantime no longer blocks
  // overwriting its file.
  refresh(now);
  // The name is tested first because check_upload_head() needs a decoded one.
  if (!name || check_auth(head) || check_upload_head(head, *name)) return {};
  if (upload_ && upload_->client_gone && upload_->client_gone()) {
    // Its thread may not have seen the end of the connection yet: a client
    // that gave up an upload and sends it again at once is not refused.
    const std::weak_ptr<Upload> gone = upload_;
    // The wait lets go of the mutex, so the old upload can finish, and another request may even
    // take the slot first. The weak pointer does not keep the old upload alive, and it compares
    // unequal to a newer one, which ends the wait as well.
    slot_freed_.wait_for(lock, kGoneUploadWait,
                         [&] { return !upload_ || upload_ != gone.lock(); });
    // The files or the print may have changed during the wait; the old upload may, for example,
    // have stored this very name.
    if (check_upload_head(head, *name)) return {};
  }
  RequestStart start;
  if (upload_) {
    // Refused before its body comes, so that no number of uploads at once
    // makes the simulator hold their bodies.
    start.reply_now = another_upload_runs();
    return start;
  }
  // answer() and upload() build the same pair from the full request, which is how they recognise
  // the slot's owner.
  const RequestId request{head.connection_index, head.index_on_connection};
  upload_ = std::make_shared<Upload>(
      Upload{request, storage_.begin_file(*name), head.client_gone});
  // A shared_ptr runs its deleter even for a null pointer, so dropping the last copy frees the
  // slot of a request that never reaches answer(). The deleter locks mutex_, so the scope must not
  // be dropped by a thread that holds it, and the model must outlive the scope.
  start.scope = std::shared_ptr<void>(nullptr, [this, request](void*) {
    const std::lock_guard release_lock(mutex_);
    release_slot(request);
  });
  // Bytes beyond the largest upload are not written; answer() refuses it.
  start.body = [upload = upload_, room = settings_.max_upload_bytes](
                   std::string_view bytes) mutable {
    // With room for 10 bytes, two pieces of 8 write 8 and then 2, and later pieces write nothing.
    // This runs without the mutex; the captured pointer keeps the file alive even if the slot is
    // freed.
    const std::size_t taken = std::min(bytes.size(), room);
    upload->file.write(bytes.substr(0, taken));
    room -= taken;
  };
  return start;
}

PrinterReply PrinterModel::answer(const ReceivedRequest& request,
                                  Clock::time_point now) {
  std::unique_lock lock(mutex_);
  refresh(now);
  PrinterReply reply = route(request, now, lock);
  // Freed here rather than when the scope goes, so that a client that has its reply can upload
  // again at once. The scope's later release then finds another owner or none and does nothing.
  release_slot({request.connection_index, request.index_on_connection});
  // The printer closes the connection after every upload and print request.
  if (is_file_request(request)) reply.close = true;
  reply.head_only = request.method == "HEAD";
  return reply;
}

// The caller holds mutex_. Comparing the owner makes repeated calls harmless and keeps one request
// from freeing another's slot.
void PrinterModel::release_slot(RequestId request) {
  if (!upload_ || upload_->request != request) return;
  upload_.reset();
  slot_freed_.notify_all();
}

// Called with the mutex held; `lock` is passed on only for upload(), which lets go of it while
// storing the file.
PrinterReply PrinterModel::route(const ReceivedRequest& request,
                                 Clock::time_point now,
                                 std::unique_lock<std::mutex>& lock) {
  if (request.target.size() > kMaxTargetLength)
    return PrinterReply::message(414, "URI too long");
  if (!request.path.starts_with("/api/"))
    return PrinterReply::message(404, "Not found");
  // Outside /api/ a request gets 404 without a key, while an unknown path under it gets 401 first.
  if (auto refused = check_auth(request)) return std::move(*refused);

  // The printer's JSON documents, each read by GET alone.
  const std::pair<std::string_view, std::function<PrinterReply()>> documents[] =
      {
          {"/api/printer", [&] { return status_json(now); }},
          {"/api/version",
           [] { return PrinterReply::json(200, std::string(kVersionJson)); }},
          {"/api/v1/storage",
           [] { return PrinterReply::json(200, std::string(kStorageJson)); }},
      };
  for (const auto& [path, reply] : documents) {
    if (request.path != path) continue;
    if (request.method != "GET") return method_not_allowed("GET");
    return reply();
  }
  if (!request.path.starts_with(kFilesPrefix))
    return PrinterReply::message(404, "Not found");
  // The method is judged before the name, so an unsupported method on a bad name gets 405, not
  // 400.
  if (std::find(std::begin(kFileMethodList), std::end(kFileMethodList),
                request.method) == std::end(kFileMethodList))
    return method_not_allowed(kFileMethods);
  const auto name = decode_file_name(request.path.substr(kFilesPrefix.size()));
  if (!name) return PrinterReply::message(400, "Invalid file name");
  if (request.method == "PUT") return upload(request, *name, now, lock);
  if (request.method == "POST") return start_print(*name, now);
  if (request.method == "DELETE") return delete_file(*name);
  // Only GET and HEAD are left here; answer() marks the HEAD reply as head only.
  return describe_file(*name);
}

// Returns the 401 reply, or nothing when the key matches. A missing key and a wrong one get
// different challenges. Drawing a nonce changes the generator, so callers hold mutex_.
std::optional<PrinterReply> PrinterModel::check_auth(
    const ReceivedRequest& request) {
  const auto key = request.header("X-Api-Key");
  if (!key) {
    // Sixteen hex digits, padded with zeros, and the terminating null.
    char nonce[17];
    std::snprintf(nonce, sizeof nonce, "%016llx",
                  static_cast<unsigned long long>(nonces_()));
    PrinterReply reply = PrinterReply::message(401, "API key required");
    reply.headers.push_back(
        {"WWW-Authenticate",
         std::string(R"(Digest realm="Printer API", )") + R"(nonce=")" + nonce +
             R"(", qop="auth", algorithm=MD5, stale=FALSE)"});
    return reply;
  }
  if (*key != settings_.api_key) {
    PrinterReply reply = PrinterReply::message(401, "Invalid API key");
    reply.headers.push_back(
        {"WWW-Authenticate", R"(ApiKey realm="Printer API")"});
    return reply;
  }
  return std::nullopt;
}

// The first failing check decides the status, so an empty file of the wrong type gets 501, not
// 415.
std::optional<PrinterReply> PrinterModel::check_upload_head(
    const ReceivedRequest& request, const std::string& name) const {
  if (!request.header("Content-Length"))
    return PrinterReply::message(411, "Length required");
  if (content_length(request) == 0u)
    return PrinterReply::message(501, "Empty files are not supported");
  // An empty optional is neither equal to 0 nor greater than a number, so a length that
  // content_length() cannot read passes both comparisons; upload() still checks the size received.
  if (content_length(request) > settings_.max_upload_bytes)
    return file_too_large();
  if (!is_print_file_name(name))
    return PrinterReply::message(415, "Not a print file");
  if (storage_.contains(name)) {
    if (request.header("Overwrite") != "?1")
      return PrinterReply::message(409, "File already exists");
    // Even a permitted overwrite may not replace the file being printed.
    if (printing_ == name)
      return PrinterReply::message(409, "File is being printed");
  }
  return std::nullopt;
}

PrinterReply PrinterModel::upload(const ReceivedRequest& request,
                                  const std::string& name,
                                  Clock::time_point now,
                                  std::unique_lock<std::mutex>& lock) {
  // Checked again because files and print may have changed while the body arrived.
  if (auto refused = check_upload_head(request, name))
    return std::move(*refused);
  // A request refused in begin() holds no slot, so it ends here even if the obstacle, such as a
  // file since deleted, is gone.
  if (!upload_ || upload_->request != RequestId{request.connection_index,
                                                request.index_on_connection})
    return another_upload_runs();
  if (!request.complete) return PrinterReply::message(400, "Upload cut short");
  // The body consumer stopped writing at the limit, so committing now would store a truncated
  // file.
  if (request.body_size > settings_.max_upload_bytes) return file_too_large();
  // The slot keeps other uploads away while the file is put in place.
  const std::shared_ptr<Upload> upload = upload_;
  // Other requests can be answered while the storage works. The local pointer keeps the upload
  // alive meanwhile.
  lock.unlock();
  auto stored = upload->file.commit();
  lock.lock();
  if (!stored)
    return PrinterReply::message(500,
                                 "Cannot store the file: " + stored.error());

  const auto print_after = request.header("Print-After-Upload");
  // Read after locking again, since a print may have begun during the commit; the upload then
  // still succeeds with 201 but starts nothing.
  if ((print_after == "true" || print_after == "1" || print_after == "?1") &&
      !printing_) {
    begin_print(name, now);
  }
  return PrinterReply::empty(201);
}

PrinterReply PrinterModel::start_print(const std::string& name,
                                       Clock::time_point now) {
  if (!storage_.contains(name))
    return PrinterReply::message(404, "File not found");
  if (printing_) return PrinterReply::message(409, "Printer is busy");
  begin_print(name, now);
  return PrinterReply::empty(204);
}

PrinterReply PrinterModel::describe_file(const std::string& name) const {
  const auto file = storage_.find(name);
  if (!file) return PrinterReply::message(404, "File not found");
  PrinterReply reply = PrinterReply::json(200, file_record(*file));
  reply.headers.push_back({"Read-Only", "?0"});
  reply.headers.push_back(
      {"Currently-Printed", printing_ == name ? "?1" : "?0"});
  return reply;
}

PrinterReply PrinterModel::delete_file(const std::string& name) {
  if (!storage_.contains(name))
    return PrinterReply::message(404, "File not found");
  if (printing_ == name)
    return PrinterReply::message(409, "File is being printed");
  if (auto removed = storage_.remove(name); !removed)
    return PrinterReply::message(500,
                                 "Cannot remove the file: " + removed.error());
  return PrinterReply::empty(204);
}

// Callers hold mutex_ and have checked that nothing is printing, as this overwrites the current
// print.
void PrinterModel::begin_print(const std::string& name, Clock::time_point now) {
  printing_ = name;
  print_start_ = now;
  nozzle_.set_target(kNozzlePrintTarget, now);
  bed_.set_target(kBedPrintTarget, now);
}

// No timer ends a print: the first request after its end does, so this must run before printing_
// is read.
void PrinterModel::refresh(Clock::time_point now) {
  const auto end = print_start_ + settings_.print_duration;
  if (printing_ && now >= end) {
    printing_.reset();
    const auto layers = settings_.print_duration / kLayerTime;
    // A print of 60 seconds has 3 layer times, so it ends at 0.2 * 4 = 0.8, which is kept for
    // later status replies.
    z_height_ =
        std::min(kMaxZHeight, kLayerHeight * static_cast<double>(layers + 1));
    // Dated at the print's end, not at `now`, so the temperatures do not depend on when the next
    // request comes.
    nozzle_.set_target(0, end);
    bed_.set_target(0, end);
  }
}

PrinterReply PrinterModel::status_json(Clock::time_point now) const {
  const bool printing = printing_.has_value();
  // When idle, the last print's final height is shown; 40 seconds into a print it is 0.2 * 3 =
  // 0.6.
  double z_height = z_height_;
  if (printing) {
    const auto layers = (now - print_start_) / kLayerTime;
    z_height =
        std::min(kMaxZHeight, kLayerHeight * static_cast<double>(layers + 1));
  }
  // Formatted once, so that both places in the document show the same reading.
  const std::string nozzle = one_decimal(nozzle_.actual(now));
  const std::string bed = one_decimal(bed_.actual(now));
  return PrinterReply::json(
      200,
      std::string(R"({"telemetry":{"temp-bed":)") + bed + R"(,"temp-nozzle":)" +
          nozzle + R"(,"print-speed":100,"z-height":)" + one_decimal(z_height) +
          R"(,"material":"PLA"},"temperature":{"tool0":{"actual":)" + nozzle +
          R"(,"target":)" + one_decimal(nozzle_.target()) +
          R"(,"display":0.0,"offset":0},"bed":{"actual":)" + bed +
          R"(,"target":)" + one_decimal(bed_.target()) +
          R"(,"offset":0}},"state":{"text":")" +
          (printing ? "Printing" : "Operational") +
          R"(","flags":{"operational":true,"paused":false,"printing":)" +
          json_bool(printing) +
          R"(,"cancelling":false,"pausing":false,"sdReady":false,)"
          R"("error":false,"closedOrError":false,"ready":)" +
          json_bool(!printing) + R"(,"busy":)" + json_bool(printing) + "}}}");
}

}  // namespace vandrel::sim

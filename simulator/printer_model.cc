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

// The trailing slash matters: the code after a prefix match takes everything past these 18
// characters as the still encoded file name.
constexpr std::string_view kFilesPrefix = "/api/v1/files/usb/";
constexpr double kRoomTemperature = 24.0;
constexpr double kNozzlePrintTarget = 215.0;
constexpr double kBedPrintTarget = 60.0;
constexpr double kLayerHeight = 0.2;
// Dividing a duration by this whole number of seconds gives an integer, so the height rises in
// steps, one layer every 20 s.
constexpr auto kLayerTime = std::chrono::seconds(20);
constexpr double kMaxZHeight = 220.0;
// How long an upload waits for the slot of one whose client has gone; that
// one's thread frees it as soon as it has read what the client sent, so only
// a stuck storage would take this long.
constexpr auto kGoneUploadWait = std::chrono::seconds(10);

constexpr std::string_view kStorageJson =
    R"({"storage_list":[{"path":"/usb/","name":"usb","type":"USB",)"
    R"("read_only":false,"available":true}]})";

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
      // Six characters of escape and the terminating zero need 7 bytes; the cast in the condition
      // above means that c is 0 to 31 here, never negative.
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

// Sets `close` itself because begin() hands this reply out directly, without passing through
// answer(), which sets it for the other file requests.
HttpReply another_upload_runs() {
  HttpReply reply = HttpReply::error(409, "Another upload is in progress.");
  reply.close = true;
  return reply;
}

HttpReply method_not_allowed(const HttpRequest& request,
                             std::string_view allowed) {
  HttpReply reply = HttpReply::error(
      405, request.method + " is not allowed on " + request.path + ".");
  reply.headers.push_back({"Allow", std::string(allowed)});
  return reply;
}

bool is_file_request(const HttpRequest& request) {
  return request.path.starts_with(kFilesPrefix) &&
         (request.method == "PUT" || request.method == "POST");
}

// The value of Content-Length when it is one plain number.
std::optional<std::uint64_t> content_length(const HttpRequest& request) {
  const auto value = request.header("Content-Length");
  // At most 18 digits keeps the value below 10^18, which fits in 64 bits, so the loop below cannot
  // overflow. A missing, empty, longer or non-digit value gives nullopt.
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

RequestStart PrinterModel::begin(const HttpRequest& head,
                                 Clock::time_point now) {
  // An empty start leaves the decision to answer(), which runs the checks again and words the
  // refusal.
  if (head.method != "PUT" || !head.path.starts_with(kFilesPrefix) ||
      head.target.size() > kMaxTargetLength)
    return {};
  const auto name = decode_file_name(head.path.substr(kFilesPrefix.size()));
  std::unique_lock lock(mutex_);
  // Must come before the head checks: until refresh() has run, a print whose time is over still
  // counts as holding its file.
  refresh(now);
  if (!name || check_auth(head) || check_upload_head(head, *name)) return {};
  if (upload_ && upload_->client_gone && upload_->client_gone()) {
    // Its thread may not have seen the end of the connection yet: a client
    // that gave up an upload and sends it again at once is not refused.
    const std::weak_ptr<Upload> gone = upload_;
    // The wait lets go of the mutex, so the other upload's thread can free the slot. It ends when
    // the slot is free or already taken by a third upload; on a timeout the old upload still holds
    // it and this one is refused below. The weak pointer lets the given-up upload and its part
    // file be destroyed meanwhile.
    slot_freed_.wait_for(lock, kGoneUploadWait,
                         [&] { return !upload_ || upload_ != gone.lock(); });
    // The storage and the print may have changed while the mutex was free, for example through
    // another upload of the same name. The key needs no second check, as the settings are
    // constant.
    if (check_upload_head(head, *name)) return {};
  }
  RequestStart start;
  if (upload_) {
    // Refused before its body comes, so that no number of uploads at once
    // makes the simulator hold their bodies.
    start.reply_now = another_upload_runs();
    return start;
  }
  // Connection and position on it identify the request, so that answer() and the scope can tell
  // whether the slot is still this upload's.
  const RequestId request{head.connection_index, head.index_on_connection};
  upload_ = std::make_shared<Upload>(
      Upload{request, storage_.begin_file(*name), head.client_gone});
  // A shared_ptr runs its deleter even for a null pointer, so dropping the last copy frees the
  // slot. After answer() has freed it, the id no longer matches and nothing happens, even if
  // another upload holds the slot by then. The deleter locks the mutex, so the scope must not be
  // dropped by a thread that holds it, nor outlive the model.
  start.scope = std::shared_ptr<void>(nullptr, [this, request](void*) {
    const std::lock_guard release_lock(mutex_);
    release_slot(request);
  });
  // Bytes beyond the largest upload are not written; answer() refuses it.
  start.body = [upload = upload_, room = settings_.max_upload_bytes](
                   std::string_view bytes) mutable {
    // `room` lasts from one call to the next: with a limit of 3, a first piece of 4 bytes has 3
    // written, and later pieces have none.
    const std::size_t taken = std::min(bytes.size(), room);
    upload->file.write(bytes.substr(0, taken));
    room -= taken;
  };
  return start;
}

HttpReply PrinterModel::answer(const HttpRequest& request,
                               Clock::time_point now) {
  std::unique_lock lock(mutex_);
  refresh(now);
  // route() can let go of the mutex while it stores an upload, but holds it again when it returns.
  HttpReply reply = route(request, now, lock);
  // Called for every request; it does nothing for one that does not hold the slot. It has to
  // follow route(), which needs the slot until the file is in place.
  release_slot({request.connection_index, request.index_on_connection});
  // The printer closes the connection after every upload and print request.
  if (is_file_request(request)) reply.close = true;
  return reply;
}

void PrinterModel::release_slot(RequestId request) {
  if (!upload_ || upload_->request != request) return;
  // Drops only the model's reference; a consumer or an upload() in progress can keep the file
  // alive a little longer.
  upload_.reset();
  // Wakes all waiting uploads: the first to get the mutex can take the slot, and the others see a
  // different holder and stop waiting.
  slot_freed_.notify_all();
}

HttpReply PrinterModel::route(const HttpRequest& request, Clock::time_point now,
                              std::unique_lock<std::mutex>& lock) {
  // Measures the whole target, query included; exactly 168 characters still pass.
  if (request.target.size() > kMaxTargetLength) {
    return HttpReply::error(414, "The URL is longer than " +
                                     std::to_string(kMaxTargetLength) +
                                     " characters.");
  }
  // Comes before the key check, so a path outside the API gets 404 even without a key.
  if (!request.path.starts_with("/api/"))
    return HttpReply::error(404, "There is nothing at " + request.path + ".");
  if (auto refused = check_auth(request)) return std::move(*refused);

  if (request.path == "/api/printer") {
    if (request.method != "GET") return method_not_allowed(request, "GET");
    return status_json(now);
  }
  if (request.path == "/api/v1/storage") {
    if (request.method != "GET") return method_not_allowed(request, "GET");
    return HttpReply::json(200, std::string(kStorageJson));
  }
  if (!request.path.starts_with(kFilesPrefix))
    return HttpReply::error(404, "There is nothing at " + request.path + ".");
  if (request.method != "PUT" && request.method != "POST")
    return method_not_allowed(request, "PUT, POST");
  const auto name = decode_file_name(request.path.substr(kFilesPrefix.size()));
  if (!name)
    return HttpReply::error(400, "The path does not end in a valid file name.");
  if (request.method == "PUT") return upload(request, *name, now, lock);
  return start_print(*name, now);
}

// Returns nullopt when the key is right. A missing key gets a Digest challenge, a wrong or empty
// one an ApiKey challenge. Needs the mutex, since drawing a nonce changes the generator.
std::optional<HttpReply> PrinterModel::check_auth(const HttpRequest& request) {
  const auto key = request.header("X-Api-Key");
  if (!key) {
    // 64 bits make 16 hex digits, plus the terminating zero.
    char nonce[17];
    std::snprintf(nonce, sizeof nonce, "%016llx",
                  static_cast<unsigned long long>(nonces_()));
    HttpReply reply = HttpReply::error(
        401, "This request needs the printer's API key in X-Api-Key.");
    reply.headers.push_back(
        {"WWW-Authenticate",
         std::string(R"(Digest realm="Printer API", )") + R"(nonce=")" + nonce +
             R"(", qop="auth", algorithm=MD5, stale=FALSE)"});
    return reply;
  }
  if (*key != settings_.api_key) {
    HttpReply reply =
        HttpReply::error(401, "X-Api-Key does not hold the printer's API key.");
    reply.headers.push_back(
        {"WWW-Authenticate", R"(ApiKey realm="Printer API")"});
    return reply;
  }
  return std::nullopt;
}

// Used by begin() to decide on the slot and by upload() to word the reply, so both judge by the
// same rules. Returns the first refusal that applies, or nullopt; the mutex must be held.
std::optional<HttpReply> PrinterModel::check_upload_head(
    const HttpRequest& request, const std::string& name) const {
  if (!request.header("Content-Length"))
    return HttpReply::error(411, "An upload needs a Content-Length header.");
  // A length that content_length() cannot read is nullopt, which is neither equal to 0 nor greater
  // than the limit, so it passes both comparisons; upload() checks the size that really came.
  if (content_length(request) == 0u)
    return HttpReply::error(501,
                            "An upload of an empty file is not supported.");
  if (content_length(request) > settings_.max_upload_bytes) {
    return HttpReply::error(
        413, "The simulator takes files of up to " +
                 std::to_string(settings_.max_upload_bytes) + " bytes.");
  }
  if (!is_print_file_name(name)) {
    return HttpReply::error(
        415, name +
                 " is not a print file: its name must end in .g, .gc, .gco, "
                 ".gcode, .bgc or .bgcode.");
  }
  if (storage_.contains(name)) {
    if (request.header("Overwrite") != "?1") {
      return HttpReply::error(409, "A file named " + name +
                                       " exists already; send \"Overwrite: "
                                       "?1\" to replace it.");
    }
    // Reached only with "Overwrite: ?1": even that does not replace the file being printed.
    if (printing_ == name)
      return HttpReply::error(409, name + " is being printed.");
  }
  return std::nullopt;
}

HttpReply PrinterModel::upload(const HttpRequest& request,
                               const std::string& name, Clock::time_point now,
                               std::unique_lock<std::mutex>& lock) {
  // begin() kept no reply for a refused head, and the state may have changed while the body came,
  // so the head is judged again.
  if (auto refused = check_upload_head(request, name))
    return std::move(*refused);
  // Without the slot there is no part file holding this request's bytes, so it cannot be stored.
  if (!upload_ || upload_->request != RequestId{request.connection_index,
                                                request.index_on_connection})
    return another_upload_runs();
  if (!request.complete) {
    return HttpReply::error(
        400, "The upload ended before all of its Content-Length bytes came.");
  }
  // Catches a body over the limit whose Content-Length did not show it; the consumer has cut its
  // file at the limit, so it must not be committed.
  if (request.body_size > settings_.max_upload_bytes) {
    return HttpReply::error(
        413, "The simulator takes files of up to " +
                 std::to_string(settings_.max_upload_bytes) + " bytes.");
  }
  // The slot keeps other uploads away while the file is put in place.
  const std::shared_ptr<Upload> upload = upload_;
  // Other requests can be answered during the commit. The local pointer above keeps the file alive
  // even if the slot is released meanwhile.
  lock.unlock();
  auto stored = upload->file.commit();
  lock.lock();
  if (!stored) return HttpReply::error(500, stored.error());

  // Read `printing_` only after locking again, as another request may have started a print during
  // the commit. In that case the upload still gets its 201 and no second print starts.
  const auto print_after = request.header("Print-After-Upload");
  if ((print_after == "true" || print_after == "1" || print_after == "?1") &&
      !printing_) {
    begin_print(name, now);
  }
  return HttpReply::json(
      201, "{\"name\":" + json_string(stored->name) +
               ",\"display_name\":" + json_string(stored->name) +
               ",\"path\":\"/usb\",\"size\":" + std::to_string(stored->size) +
               ",\"m_timestamp\":" + std::to_string(stored->modified) +
               ",\"type\":\"PRINT_FILE\",\"ro\":false}");
}

HttpReply PrinterModel::start_print(const std::string& name,
                                    Clock::time_point now) {
  // A missing file gives 404 even while another print runs.
  if (!storage_.contains(name))
    return HttpReply::error(
        404, "There is no file " + name + " on the USB storage.");
  if (printing_)
    return HttpReply::error(409, "The printer is printing " + *printing_ + ".");
  begin_print(name, now);
  return HttpReply::empty(204);
}

// Callers make sure that no print is running and hold the mutex. One `now` starts both the print's
// clock and the heating.
void PrinterModel::begin_print(const std::string& name, Clock::time_point now) {
  printing_ = name;
  print_start_ = now;
  nozzle_.set_target(kNozzlePrintTarget, now);
  bed_.set_target(kBedPrintTarget, now);
}

// No timer ends a print: begin() and answer() call this before they look at the state.
void PrinterModel::refresh(Clock::time_point now) {
  const auto end = print_start_ + settings_.print_duration;
  if (printing_ && now >= end) {
    printing_.reset();
    // The height stays where the print ended: 60 s are 3 whole layer times, plus the first layer
    // makes 4, so 0.8.
    const auto layers = settings_.print_duration / kLayerTime;
    z_height_ =
        std::min(kMaxZHeight, kLayerHeight * static_cast<double>(layers + 1));
    // The cooling starts at the print's end, not at this request: if a 60 s print is first noticed
    // at 600 s, the heaters have already cooled for 540 s.
    nozzle_.set_target(0, end);
    bed_.set_target(0, end);
  }
}

// Expects refresh() to have run for the same `now`, or a finished print would still be shown as
// printing.
HttpReply PrinterModel::status_json(Clock::time_point now) const {
  const bool printing = printing_.has_value();
  double z_height = z_height_;
  if (printing) {
    // Counts the layer in progress too: at 59 s, 2 whole layer times plus 1 give 0.6.
    const auto layers = (now - print_start_) / kLayerTime;
    z_height =
        std::min(kMaxZHeight, kLayerHeight * static_cast<double>(layers + 1));
  }
  // Each temperature is formatted once and used in both the telemetry and the temperature part, so
  // the two agree.
  const std::string nozzle = one_decimal(nozzle_.actual(now));
  const std::string bed = one_decimal(bed_.actual(now));
  return HttpReply::json(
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
          R"("error":false,"closedOnError":false,"ready":)" +
          json_bool(!printing) + R"(,"busy":)" + json_bool(printing) + "}}}");
}

}  // namespace vandrel::sim

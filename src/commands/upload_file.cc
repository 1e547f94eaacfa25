// upload_file: open, name, upload the file as it is read, report.
#include "commands/upload_file.h"

#include <cstring>
#include <optional>
#include <string>

#include "commands/print_file.h"
#include "commands/upload_progress.h"

namespace vandrel {
namespace {

// The name of the stored file on the printer, "UUID.bgcode": the last part
// of its path.
std::string stored_file_name(const Uuid& name) {
  const std::string path = usb_file_path(name);
  return path.substr(path.rfind('/') + 1);
}

// The steps after the file is open, which leave in `report` what they did.
Status upload(Prusa& prusa, const FileContent& content, bool print_immediately,
              LineOutput& out, StatusLine& status_line, UploadReport& report) {
  tl::expected<Uuid, int> name = new_random_uuid();
  if (!name) {
    // No name can be made without the system's random source; the upload cannot
    // go on.
    return fail(Error::file_error(FileFailure{
        name.error(), "random source unavailable", std::strerror(name.error()),
        FileFailure::Source::kRandomSource}));
  }
  report.name = *name;

  // Measured whether or not the line is drawn: the hints after a failed
  // upload tell the rate.
  std::optional<UploadProgress> progress(std::in_place, status_line,
                                         kUploadTimeout);
  Result<std::string> reply = prusa.upload(
      *name, content,
      [&progress](const HttpProgress& now) { progress->update(now); });
  report.measured = progress->measure();
  progress.reset();  // the line goes before the reply is written
  // A file that could not be read, or that another program changed
  // meanwhile, was not sent as it was opened: the upload was cut short
  // where that showed, or the printer may hold a mixed copy. Either way the
  // error names what the printer may hold, so that it can be removed or
  // replaced; the failure of the request that was cut short says no more.
  if (!reply && !content.refused()) return fail(std::move(reply.error()));
  if (Status unchanged = content.unchanged(stored_file_name(*name)); !unchanged)
    return unchanged;
  if (!reply) return fail(std::move(reply.error()));
  out.write_line(*reply);

  if (print_immediately) {
    Status printed = print_file(prusa, *name, out);
    if (!printed) return printed;
  }
  out.write("Loaded as UUID:\n" + to_string(*name) + "\n");
  return {};
}

}  // namespace

UploadOutcome upload_file(Prusa& prusa, const std::string& filepath,
                          bool print_immediately, LineOutput& out,
                          StatusLine& status_line) {
  UploadOutcome outcome;
  Result<FileContent> content = read_file_content(filepath);
  if (!content) {
    outcome.status = fail(std::move(content.error()));
    return outcome;
  }
  outcome.report.file = std::move(*content);
  outcome.status = upload(prusa, *outcome.report.file, print_immediately, out,
                          status_line, outcome.report);
  return outcome;
}

}  // namespace vandrel

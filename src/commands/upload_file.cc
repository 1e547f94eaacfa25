// upload_file: read, name, upload from the one copy of the file in memory,
// report.
#include "commands/upload_file.h"

#include <unistd.h>

#include <cstring>

#include "base/file_content.h"
#include "base/uuid.h"
#include "commands/print_file.h"
#include "commands/upload_progress.h"

namespace vandrel {

Status upload_file(Prusa& prusa, const std::string& filepath,
                   bool print_immediately, LineOutput& out) {
  Result<FileContent> content = read_file_content(filepath);
  if (!content) return fail(std::move(content.error()));
  const std::string_view bytes = content->bytes();

  tl::expected<Uuid, int> name = new_random_uuid();
  if (!name) {
    // No name can be made without the system's random source; the upload cannot
    // go on.
    return fail(
        Error::file_error(FileFailure{name.error(), "random source unavailable",
                                      std::strerror(name.error())}));
  }

  UploadProgress progress(STDERR_FILENO, bytes.size(), kUploadTimeout);
  UploadProgressFunction on_progress;
  if (progress.active()) {
    on_progress = [&progress](std::uint64_t sent, std::uint64_t) {
      progress.update(sent);
    };
  }
  Result<std::string> reply =
      prusa.upload(*name, bytes, std::move(on_progress));
  progress.finish();
  if (!reply) return fail(std::move(reply.error()));
  // A mapped file that another program changed meanwhile was not sent as it
  // was read; the printer may hold a mixed copy, under a name not shown.
  if (Status unchanged = content->unchanged(); !unchanged) return unchanged;
  out.write_line(*reply);

  if (print_immediately) {
    Status printed = print_file(prusa, *name, out);
    if (!printed) return printed;
  }
  out.write("Loaded as UUID:\n" + to_string(*name) + "\n");
  return {};
}

}  // namespace vandrel

// real_main: the stages of a run in their order, and the error report.
#include "run.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "cli/cli.h"
#include "config/config.h"
#include "error.h"
#include "line_output.h"
#include "printer/prusa.h"
#include "printer/show_info.h"
#include "printer/upload.h"

namespace vandrel {
namespace {

// Writes all of `text` to `fd`; a failure is ignored, there is nowhere left to
// report it.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void report(const Error& error) {
  write_all(STDERR_FILENO,
            "Error: " + escape_controls(error.to_string()) + "\n");
}

Status run(const Cli& cli, LineOutput& out) {
  Result<Config> config = read_config(cli.printer_config);
  if (!config) return fail(std::move(config.error()));
  if (!accept_model(*config, out)) return {};
  Prusa prusa(config->printer);
  if (std::holds_alternative<InfoCommand>(cli.command)) {
    return show_info(prusa, out);
  }
  if (const auto* load = std::get_if<LoadCommand>(&cli.command)) {
    return upload_file(prusa, load->filepath, load->print_immediately, out);
  }
  return prusa.try_print_file(std::get<PrintCommand>(cli.command).file_id, out);
}

}  // namespace

int real_main(int argc, const char* const* argv) {
  auto parsed = parse_cli({argv, static_cast<std::size_t>(argc)});
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    write_all(STDOUT_FILENO, exit->out);
    write_all(STDERR_FILENO, exit->err);
    return exit->status;
  }
  const Cli cli = std::move(std::get<Cli>(parsed));

  LineOutput out(STDOUT_FILENO);
  Status status = run(cli, out);
  out.flush();
  if (!status) {
    report(status.error());
    return 1;
  }
  return 0;
}

}  // namespace vandrel

// real_main: the stages of a run in their order, and the error report.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/line_output.h"
#include "base/standard_streams.h"
#include "cli/cli.h"
#include "commands/print_file.h"
#include "commands/show_info.h"
#include "commands/upload_file.h"
#include "config/config.h"
#include "printer/prusa.h"

namespace vandrel {
namespace {

// Reports that standard output could not be written (closed, a full disk):
// lost output must not pass for success. A broken pipe never gets here, its
// SIGPIPE ends the process as it ends cat. A failure to write standard error
// is ignored: there is nowhere left to report it.
int report_output_failure(int os_error) {
  write_all(STDERR_FILENO,
            std::string("vandrel: cannot write standard output: ") +
                std::strerror(os_error) + "\n");
  return 1;
}

void report(const Error& error) {
  write_all(STDERR_FILENO,
            "Error: " + escape_controls(error.to_string()) + "\n");
}

// The overloaded call operators of `Lambdas`, for std::visit.
template <typename... Lambdas>
struct Overloaded : Lambdas... {
  using Lambdas::operator()...;
};
template <typename... Lambdas>
Overloaded(Lambdas...) -> Overloaded<Lambdas...>;

Status run(const Cli& cli, LineOutput& out) {
  Result<Config> config = read_config(cli.printer_config);
  if (!config) return fail(std::move(config.error()));
  if (!accept_model(*config)) {
    out.write("Unrecognized printer type\n");
    return {};
  }
  Prusa prusa(config->printer);
  // A command without a case here does not compile.
  return std::visit(
      Overloaded{
          [&](const InfoCommand&) { return show_info(prusa, out); },
          [&](const LoadCommand& load) {
            return upload_file(prusa, load.filepath, load.print_immediately,
                               out);
          },
          [&](const PrintCommand& print) {
            return print_file(prusa, print.file_id, out);
          },
      },
      cli.command);
}

}  // namespace

int real_main(int argc, const char* const* argv) {
  reserve_standard_descriptors();
  auto parsed = parse_cli({argv, static_cast<std::size_t>(argc)});
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    if (const int os_error = write_all(STDOUT_FILENO, exit->out))
      return report_output_failure(os_error);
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
  if (!out.ok()) return report_output_failure(out.error());
  return 0;
}

}  // namespace vandrel

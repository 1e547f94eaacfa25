// real_main: the stages of a run in their order, and the error report.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "base/escape.h"
#include "base/line_output.h"
#include "base/standard_streams.h"
#include "cli/cli.h"
#include "commands/print_file.h"
#include "commands/request_wait.h"
#include "commands/show_info.h"
#include "commands/upload_file.h"
#include "config/config.h"
#include "hints/hints.h"
#include "printer/prusa.h"
#include "terminal/status_line.h"
#include "terminal/terminal.h"
#include "terminal/word_wrap.h"

namespace vandrel {
namespace {

// The rows of a hint after its first begin under the text after "hint: ".
constexpr std::string_view kHintIndent = "      ";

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

// Writes the hints for the run to standard error, for a person who reads it
// on a terminal, each wrapped to its width; scripts see nothing of them.
void tell(const RunRecord& record) {
  if (!is_terminal(STDERR_FILENO)) return;
  const std::size_t columns = terminal_columns(STDERR_FILENO);
  std::string text;
  for (const std::string& hint : hints_for(gather_run_facts(record)))
    text += wrap_words(hint, columns, kHintIndent) + "\n";
  write_all(STDERR_FILENO, text);
}

// The overloaded call operators of `Lambdas`, for std::visit.
template <typename... Lambdas>
struct Overloaded : Lambdas... {
  using Lambdas::operator()...;
};
template <typename... Lambdas>
Overloaded(Lambdas...) -> Overloaded<Lambdas...>;

// Runs the stages after the command line; notes in `record` what the hints
// need.
Status run(const Cli& cli, LineOutput& out, StatusLine& status_line,
           RunRecord& record) {
  Result<Config> config = read_config(cli.printer_config);
  if (!config) return fail(std::move(config.error()));
  record.printer = config->printer;
  if (!accept_model(*config)) {
    out.write("Unrecognized printer type\n");
    return {};
  }
  Prusa prusa(config->printer);
  RequestWait request_wait(status_line);
  if (status_line.enabled()) {
    prusa.set_observer(std::ref(request_wait));
  }
  // A command without a case here does not compile.
  Status status = std::visit(
      Overloaded{
          [&](const InfoCommand&) {
            InfoOutcome outcome = show_info(prusa, out);
            record.storages = std::move(outcome.storages);
            return std::move(outcome.status);
          },
          [&](const LoadCommand& load) {
            UploadOutcome outcome = upload_file(
                prusa, load.filepath, load.print_immediately, out, status_line);
            record.upload = std::move(outcome.report);
            return std::move(outcome.status);
          },
          [&](const PrintCommand& print) {
            return print_file(prusa, print.file_id, out);
          },
      },
      cli.command);
  record.exchanges = prusa.exchanges();
  return status;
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

  // On a terminal the printer's text is shown with its controls escaped; to
  // a pipe or a file it goes byte for byte.
  LineOutput out(STDOUT_FILENO, is_terminal(STDOUT_FILENO));
  StatusLine status_line(STDERR_FILENO, std::getenv("TERM"));
  RunRecord record;
  record.config_path = cli.printer_config;
  if (const auto* load = std::get_if<LoadCommand>(&cli.command))
    record.upload_path = load->filepath;
  record.output_above = same_terminal(STDOUT_FILENO, STDERR_FILENO);
  Status status = run(cli, out, status_line, record);
  status_line.erase();
  out.flush();
  if (!status) {
    report(status.error());
    record.error = &status.error();
    tell(record);
    return 1;
  }
  const int exit_status = out.ok() ? 0 : report_output_failure(out.error());
  record.output_failed = !out.ok();
  tell(record);
  return exit_status;
}

}  // namespace vandrel

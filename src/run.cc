// real_main: the stages of a run in their order, and the error report.
#include "run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
#include "http/header_rules.h"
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

// The permission bits of the file at `path` when it is a regular file (not a
// pipe such as `-p <(...)`).
std::optional<std::uint32_t> regular_file_mode(const std::string& path) {
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return static_cast<std::uint32_t>(status.st_mode & 07777);
}

// The first byte of `api_key` that no request header can carry, which
// fails every request before anything is sent.
std::optional<KeyControl> key_control(std::string_view api_key) {
  for (std::size_t at = 0; at < api_key.size(); ++at) {
    if (!is_valid_header_value(api_key.substr(at, 1)))
      return KeyControl{api_key[at], at + 1 == api_key.size()};
  }
  return std::nullopt;
}

// True when the regular file at `path` decodes as a configuration: load given
// the configuration in the place of the print file. Nothing else is opened:
// a pipe or a device would be read to no purpose, or block.
bool reads_as_config(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         static_cast<std::size_t>(status.st_size) <= kMaxConfigBytes &&
         read_config(path).has_value();
}

// True when `bytes`, the file that load sends, are a configuration that
// holds an API key. A file larger than any configuration is not looked at.
bool holds_api_key(std::string_view bytes) {
  if (bytes.size() > kMaxConfigBytes ||
      bytes.find("api_key") == std::string_view::npos)
    return false;
  const Result<Config> config = decode_config(bytes);
  return config && !config->printer.api_key.empty();
}

// Writes the hints for the run to standard error, for a person who reads it
// on a terminal, each wrapped to its width; scripts see nothing of them.
void tell(const RunFacts& facts) {
  if (!is_terminal(STDERR_FILENO)) return;
  const std::size_t columns = terminal_columns(STDERR_FILENO);
  std::string text;
  for (const std::string& hint : hints_for(facts))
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

// Runs the stages after the command line; notes in `facts` what the hints
// need.
Status run(const Cli& cli, LineOutput& out, StatusLine& status_line,
           RunFacts& facts) {
  const bool hints_shown = is_terminal(STDERR_FILENO);
  Result<Config> config = read_config(cli.printer_config);
  if (!config) {
    if (hints_shown && config.error().toml_failure() && facts.upload_path)
      facts.upload_is_config = reads_as_config(*facts.upload_path);
    return fail(std::move(config.error()));
  }
  facts.printer = ConfiguredPrinter{config->printer.ip_addr,
                                    !config->printer.api_key.empty(),
                                    key_control(config->printer.api_key)};
  if (hints_shown) facts.config_mode = regular_file_mode(cli.printer_config);
  if (!accept_model(*config)) {
    out.write("Unrecognized printer type\n");
    return {};
  }
  Prusa prusa(config->printer);
  RequestWait request_wait(status_line);
  if (status_line.enabled()) {
    prusa.set_observer([&request_wait](const HttpProgress& progress) {
      request_wait(progress);
    });
  }
  // A command without a case here does not compile.
  Status status = std::visit(
      Overloaded{
          [&](const InfoCommand&) { return show_info(prusa, out); },
          [&](const LoadCommand& load) {
            UploadBytesSeen seen;
            if (hints_shown) {
              seen = [&facts](std::string_view bytes) {
                facts.upload_holds_key = holds_api_key(bytes);
              };
            }
            return upload_file(prusa, load.filepath, load.print_immediately,
                               out, status_line, facts.upload, seen);
          },
          [&](const PrintCommand& print) {
            return print_file(prusa, print.file_id, out);
          },
      },
      cli.command);
  facts.exchanges = prusa.exchanges();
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
  RunFacts facts;
  facts.config_path = cli.printer_config;
  facts.output_above = same_terminal(STDOUT_FILENO, STDERR_FILENO);
  std::visit(
      Overloaded{
          [&](const InfoCommand&) { facts.command = CommandKind::kInfo; },
          [&](const LoadCommand& load) {
            facts.command = CommandKind::kLoad;
            facts.upload_path = load.filepath;
          },
          [&](const PrintCommand&) { facts.command = CommandKind::kPrint; },
      },
      cli.command);
  Status status = run(cli, out, status_line, facts);
  status_line.erase();
  out.flush();
  if (!status) {
    report(status.error());
    facts.error = &status.error();
    tell(facts);
    return 1;
  }
  const int exit_status = out.ok() ? 0 : report_output_failure(out.error());
  tell(facts);
  return exit_status;
}

}  // namespace vandrel

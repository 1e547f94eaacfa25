// parse_sim_command_line: long options with their value as the next argument
// or attached with "=", each at most once, no positional arguments.
#include "sim_command_line.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vandrel::sim {
namespace {

// Turns the process arguments into either the options of a run or a finished exit status with its
// text; nothing is printed here. parse_sim_command_line walks the arguments once, splits each
// option into name and value, and has take_value check the value and store it in the result. A bad
// argument does not end the walk: its message waits until usage_error wraps it after the last
// argument. The name list in the walk and the branches in take_value must stay in step.
constexpr std::string_view kHelp =
    R"(Simulates a network 3D printer of model prusa-mk4 for trying vandrel without one.

Usage: {program} --api-key <API_KEY> [OPTIONS]

Options:
      --api-key <API_KEY>        The API key that requests must carry in X-Api-Key
      --host <HOST>              The address to listen on [default: 127.0.0.1]
      --port <PORT>              The TCP port; 0 lets the system pick a free one [default: 0]
      --storage-dir <DIR>        Keep uploaded files in DIR, made if missing
                                 [default: a temporary folder, removed at exit]
      --print-seconds <SECONDS>  How long a print runs [default: 600]
      --lifetime <SECONDS>       Stop after SECONDS
                                 [default: run until SIGINT, SIGTERM or SIGHUP]
  -v, --verbose                  Log each request and its reply status on standard error
  -h, --help                     Print help

At start it writes one line, "listening on HOST:PORT", to standard output.
)";

constexpr std::string_view kUsage =
    "Usage: {program} --api-key <API_KEY> [OPTIONS]";

// `text` shrinks past each placeholder, so an inserted program name is not searched again, and one
// that contains the placeholder cannot loop.
std::string with_program(std::string_view text, std::string_view program) {
  std::string result;
  constexpr std::string_view kPlaceholder = "{program}";
  for (auto at = text.find(kPlaceholder); at != std::string_view::npos;
       at = text.find(kPlaceholder)) {
    result.append(text.substr(0, at)).append(program);
    text.remove_prefix(at + kPlaceholder.size());
  }
  return result.append(text);
}

SimExit usage_error(std::string_view message, std::string_view program) {
  return {2, "",
          "error: " + std::string(message) + "\n\n" +
              with_program(kUsage, program) +
              "\n\nFor more information, try '--help'.\n"};
}

// A decimal number from `low` to `high`, or nullopt.
std::optional<unsigned long> parse_number(std::string_view text,
                                          unsigned long low,
                                          unsigned long high) {
  // Nine digits give at most 999'999'999, which any unsigned long holds, so the sum below cannot
  // overflow. Leading zeros count too: "0000000080" is refused.
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned long value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(digit - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Sets the option `name` from `value`; returns the message of a usage error
// when the value is not one the option takes.
std::optional<std::string> take_value(const std::string& name,
                                      const std::string& value,
                                      SimCommandLine& result) {
  const auto invalid = [&](std::string_view why) {
    return "invalid value '" + value + "' for '" + name +
           "': " + std::string(why);
  };
  if (name == "--api-key") {
    // Any text is taken, even an empty one: whether the key was given is decided by its name in
    // the caller's `seen`.
    result.simulator.printer.api_key = value;
  } else if (name == "--host") {
    if (value.empty()) return invalid("an address is required");
    result.simulator.host = value;
  } else if (name == "--port") {
    const auto port = parse_number(value, 0, 65535);
    if (!port) return invalid("a port number from 0 to 65535 is required");
    result.simulator.port = static_cast<std::uint16_t>(*port);
  } else if (name == "--storage-dir") {
    if (value.empty()) return invalid("a folder is required");
    result.storage_dir = value;
  } else {
    // Reached with --print-seconds or --lifetime, since the caller lets no other name through to
    // here. A new option without a branch of its own would be read as seconds and end up in the
    // lifetime.
    const auto seconds = parse_number(value, 1, 99'999'999);
    if (!seconds)
      return invalid("a whole number of seconds from 1 is required");
    const std::chrono::seconds duration(static_cast<long long>(*seconds));
    if (name == "--print-seconds")
      result.simulator.printer.print_duration = duration;
    else
      result.lifetime = duration;
  }
  return std::nullopt;
}

}  // namespace

std::variant<SimCommandLine, SimExit> parse_sim_command_line(
    std::span<const char* const> args) {
  std::string_view program = args.empty() ? "" : args[0];
  if (const auto slash = program.rfind('/'); slash != std::string_view::npos)
    program.remove_prefix(slash + 1);
  // Covers an empty argument list, an empty first argument and a path that ends in a slash.
  if (program.empty()) program = "vandrel-printer-sim";

  SimCommandLine result;
  result.simulator.printer.print_duration = std::chrono::seconds(600);
  std::vector<std::string> seen;
  // The first usage error is reported once all arguments are read, so that
  // a help option anywhere still shows the help.
  std::optional<std::string> error;
  const auto fail = [&](std::string message) {
    if (!error) error = std::move(message);
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Applies to arguments in option position: in "--host --help" the second is already consumed
    // as the host, so no help is shown.
    if (arg == "-h" || arg == "--help")
      return SimExit{0, with_program(kHelp, program), ""};
    if (arg == "-v" || arg == "--verbose") {
      result.verbose = true;
      continue;
    }
    const auto equals = arg.find('=');
    // Without "=", `equals` is npos and substr yields the whole argument. The first "=" splits, so
    // "--api-key=a=b" has the value "a=b".
    const std::string name(arg.substr(0, equals));
    if (name != "--api-key" && name != "--host" && name != "--port" &&
        name != "--storage-dir" && name != "--print-seconds" &&
        name != "--lifetime") {
      fail("unexpected argument '" + std::string(arg) + "'");
      continue;
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      fail("a value is required for '" + name + "'");
      continue;
    }
    // Checked after the value is consumed, so that the value of a repeated option is not itself
    // read as the next argument.
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      fail("the argument '" + name + "' cannot be used multiple times");
      continue;
    }
    seen.push_back(name);
    if (auto invalid = take_value(name, value, result)) fail(*invalid);
  }
  // Comes after the walk, so an earlier error wins: "--port x" alone reports the port, not the
  // missing key.
  if (std::find(seen.begin(), seen.end(), "--api-key") == seen.end()) {
    fail(
        "the following required arguments were not provided:\n  --api-key "
        "<API_KEY>");
  }
  if (error) return usage_error(*error, program);
  return result;
}

}  // namespace vandrel::sim

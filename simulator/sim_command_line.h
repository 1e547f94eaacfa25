// The command line of vandrel-printer-sim: its options, its help text and
// its usage errors.
#ifndef VANDREL_SIMULATOR_SIM_COMMAND_LINE_H_
#define VANDREL_SIMULATOR_SIM_COMMAND_LINE_H_

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "simulator.h"

namespace vandrel::sim {

struct SimCommandLine {
  SimulatorOptions simulator;  // host, port, API key, print duration
  // Where uploaded files are kept; nullopt: a temporary folder.
  std::optional<std::string> storage_dir;
  // The simulator stops by itself after this long; nullopt: only on a signal.
  std::optional<std::chrono::seconds> lifetime;
  bool verbose = false;  // log each request on standard error
};

// How the process ends when the command line does not lead to a run: help
// (status 0, text for standard output) or a usage error (status 2, text for
// standard error).
struct SimExit {
  int status = 0;
  std::string out;
  std::string err;
};

// Parses the process arguments (args[0] is the path the program was started
// by; its file name is the program name in usage texts). Returns the options
// of a run, or SimExit.
std::variant<SimCommandLine, SimExit> parse_sim_command_line(
    std::span<const char* const> args);

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_SIM_COMMAND_LINE_H_

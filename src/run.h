// The run sequence: command line, configuration, printer connection, command,
// and the one place that decides how the process ends.
#ifndef VANDREL_RUN_H_
#define VANDREL_RUN_H_

namespace vandrel {

// Runs vandrel with the process arguments and returns the exit status: 0 on
// success (a refused printer model and help included), 1 after an Error report,
// 2 for a usage error.
int real_main(int argc, const char* const* argv);

}  // namespace vandrel

#endif  // VANDREL_RUN_H_

// run_vandrel: the child's outputs set up as the options say (pipes, files, a
// pseudo-terminal), the child started under peak_rss, read until it has
// closed them, and waited for, within the time-out.
#include "run_vandrel.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"

extern char** environ;

namespace vandrel::testing {
namespace {

// The variables that choose a proxy, and the mark of a CGI program, which
// changes how they are read.
constexpr const char* kProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",   "all_proxy",
    "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "REQUEST_METHOD"};

std::vector<std::string> child_environment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    bool drop = false;
    for (const char* proxy : kProxyVariables) drop = drop || name == proxy;
    for (const auto& [set_name, value] : options.env)
      drop = drop || name == set_name;
    for (const std::string& unset_name : options.unset_env)
      drop = drop || name == unset_name;
    if (!drop) env.push_back(std::move(variable));
  }
  for (const auto& [name, value] : options.env)
    env.push_back(name + "=" + value);
  return env;
}

// The child's standard output and error: the descriptors it gets, which the
// test closes once it has them, and those that the test reads.
struct Outputs {
  ChildDescriptors child;
  std::vector<Fd> child_ends;
  std::vector<Output> read;
};

// Standard error: a pipe, or the terminal of RunOptions::terminal.
void set_up_stderr(const RunOptions& options, RunResult& result,
                   Outputs& outputs) {
  Fd read_end;
  if (options.terminal) {
    PseudoTerminal terminal = open_terminal(options.terminal->columns);
    read_end = std::move(terminal.master);
    outputs.child_ends.push_back(std::move(terminal.child));
  } else {
    Pipe pipe = make_pipe();
    read_end = std::move(pipe.read_end);
    outputs.child_ends.push_back(std::move(pipe.write_end));
  }
  outputs.child.err = outputs.child_ends.back().get();
  outputs.read.push_back(Output{std::move(read_end), &result.err});
}

// Standard output, as RunOptions::stdout_target says.
void set_up_stdout(const RunOptions& options, RunResult& result,
                   Outputs& outputs) {
  switch (options.stdout_target) {
    case StdoutTarget::kCaptured:
    case StdoutTarget::kReaderGone: {
      Pipe pipe = make_pipe();
      if (options.stdout_target == StdoutTarget::kCaptured)
        outputs.read.push_back(Output{std::move(pipe.read_end), &result.out});
      outputs.child_ends.push_back(std::move(pipe.write_end));
      outputs.child.out = outputs.child_ends.back().get();
      break;
    }
    case StdoutTarget::kClosed:
      break;
    case StdoutTarget::kFull:
      outputs.child.out_path = "/dev/full";
      break;
    case StdoutTarget::kTerminal:
      if (options.terminal) {
        outputs.child.out = outputs.child.err;
      } else {
        PseudoTerminal terminal = open_terminal(Terminal{}.columns);
        outputs.read.push_back(Output{std::move(terminal.master), &result.out});
        outputs.child_ends.push_back(std::move(terminal.child));
        outputs.child.out = outputs.child_ends.back().get();
      }
      break;
  }
}

// Writes `bytes` whole into the child's standard input and closes it; the
// tests feed small inputs only.
void feed(Fd input, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        write(input.get(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Sends `signal` to the child's process group once its standard error holds
// the signal's text; after SIGTSTP, waits for the child to stop, notes what it
// had written by then, and lets it go on.
class SignalWatch {
 public:
  SignalWatch(const SignalWhen* signal, pid_t pid, RunResult& result,
              std::vector<Output>& outputs)
      : signal_(signal), pid_(pid), result_(result), outputs_(outputs) {}

  // Called after each wait for output; returns how long the next may be.
  std::chrono::milliseconds operator()() {
    if (signal_ != nullptr && !sent_ &&
        result_.err.find(signal_->text) != std::string::npos) {
      kill(-pid_, signal_->signal_number);
      sent_ = true;
      awaiting_stop_ = signal_->signal_number == SIGTSTP;
    }
    if (!awaiting_stop_) return std::chrono::hours(1);
    int stop_signal = 0;
    // A stopped child writes nothing: look at it every few milliseconds.
    if (!has_stopped(pid_, stop_signal)) return std::chrono::milliseconds(10);
    read_what_is_there(outputs_);
    result_.stop_signal = stop_signal;
    result_.err_when_stopped = result_.err.size();
    kill(-pid_, SIGCONT);
    awaiting_stop_ = false;
    return std::chrono::hours(1);
  }

 private:
  const SignalWhen* signal_;
  pid_t pid_;
  RunResult& result_;
  std::vector<Output>& outputs_;
  bool sent_ = false;
  bool awaiting_stop_ = false;
};

RunResult run(const Command& command, const RunOptions& options,
              const SignalWhen* signal) {
  RunResult result;
  result.wrapped = command.wrapped;
  Outputs outputs;
  set_up_stderr(options, result, outputs);
  set_up_stdout(options, result, outputs);
  Pipe input = make_pipe();
  Pipe report = make_pipe();
  outputs.child.in = input.read_end.get();
  outputs.child.report = report.write_end.get();

  // The program runs under peak_rss, which reports its memory on
  // descriptor 3: the test process cannot measure its child's own.
  std::vector<std::string> measured = {VANDREL_PEAK_RSS, command.file};
  measured.insert(measured.end(), command.argv.begin(), command.argv.end());
  // Counted from before the child starts, so that no time of its own, which
  // it measures its bounds by, falls before the count begins.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid =
      spawn_child(built_program(VANDREL_PEAK_RSS, std::move(measured)),
                  outputs.child, child_environment(options));
  outputs.child_ends.clear();
  input.read_end.reset();
  report.write_end.reset();
  feed(std::move(input.write_end), options.stdin_bytes.value_or(""));

  const auto deadline =
      start + (command.wrapped ? options.timeout * kWrappedTimeoutFactor
                               : options.timeout);
  result.timed_out = !read_outputs(
      outputs.read, deadline, SignalWatch(signal, pid, result, outputs.read));
  outputs.read.clear();
  result.status = wait_for_child(
      pid, result.timed_out ? std::chrono::steady_clock::now() : deadline);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  result.err = without_emulator_reports(std::move(result.err));
  char text[32] = {};
  if (read(report.read_end.get(), text, sizeof text - 1) > 0)
    result.peak_rss_kib = std::strtol(text, nullptr, 10);
  return result;
}

}  // namespace

const char* vandrel_binary() { return VANDREL_BINARY; }

RunResult run_vandrel(const std::vector<std::string>& args,
                      const RunOptions& options) {
  return run(vandrel_command(args), options, nullptr);
}

RunResult run_vandrel(const std::vector<std::string>& args,
                      const RunOptions& options, const SignalWhen& signal) {
  return run(vandrel_command(args), options, &signal);
}

RunResult run_command(const Command& command, const RunOptions& options) {
  return run(command, options, nullptr);
}

RunResult run_program(const std::vector<std::string>& argv,
                      const RunOptions& options) {
  return run(system_program(argv), options, nullptr);
}

}  // namespace vandrel::testing

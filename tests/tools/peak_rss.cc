// peak_rss PROGRAM ARGV0 [ARGS...]: runs PROGRAM (looked up in PATH when it
// has no slash) with the arguments ARGV0 ARGS... as a child of this small
// process and, once it has ended, writes its peak resident set size in KiB
// (wait4's ru_maxrss) to descriptor 3; then ends as the child did, by the same
// exit status or the same signal. SIGINT, SIGTERM and SIGTSTP sent to the
// process group are left to the child: how it ends or stops on them is what a
// test looks at. It stops when the child stops, by the same signal, so that a
// test that waits for it to stop knows that the child has.
//
// The test process cannot measure this itself: a child that it spawns starts
// out counting the test process's own peak, since posix_spawn runs the child
// in the parent's memory until exec, and the kernel carries that peak over.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int main(int argc, char** argv) {
  if (argc < 3) {
    static const char kUsage[] = "usage: peak_rss PROGRAM ARGV0 [ARGS...]\n";
    (void)!write(2, kUsage, sizeof kUsage - 1);
    return 125;
  }
  // The report descriptor is for this process alone.
  fcntl(3, F_SETFD, FD_CLOEXEC);
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execvp(argv[1], argv + 2);
    _exit(127);
  }
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  int status = 0;
  rusage usage{};
  for (;;) {
    if (wait4(child, &status, WUNTRACED, &usage) < 0) {
      if (errno == EINTR) continue;
      return 125;
    }
    if (!WIFSTOPPED(status)) break;
    // SIGCONT to the group lets both go on.
    const int stop_signal = WSTOPSIG(status);
    signal(stop_signal, SIG_DFL);
    raise(stop_signal);
    if (stop_signal == SIGTSTP) signal(SIGTSTP, SIG_IGN);
  }
  char report[32];
  const int length = snprintf(report, sizeof report, "%ld\n", usage.ru_maxrss);
  (void)!write(3, report, static_cast<size_t>(length));
  close(3);
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    signal(signal_number, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, signal_number);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    raise(signal_number);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}

// The status line on a pseudo-terminal of this process: what reaches the
// terminal, when nothing does, and what the signals' handlers write.
#include "terminal/status_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "terminal/terminal.h"

namespace vandrel {
namespace {

// A pseudo-terminal of `columns` columns; `terminal` is the side that the line
// is drawn on, `screen` the side that reads it.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (openpty(&screen_, &terminal_, nullptr, nullptr, &size) != 0)
      ADD_FAILURE() << "openpty failed";
    termios modes{};
    tcgetattr(terminal_, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminal_, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    close_terminal();
    ::close(screen_);
  }
  int terminal() const { return terminal_; }
  void close_terminal() {
    if (terminal_ >= 0) ::close(terminal_);
    terminal_ = -1;
  }

  // Everything written to the terminal so far that arrives within `wait_ms`.
  std::string read_screen(int wait_ms = 100) const {
    std::string bytes;
    pollfd ready{screen_, POLLIN, 0};
    while (::poll(&ready, 1, wait_ms) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(screen_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int screen_ = -1;
  int terminal_ = -1;
};

TEST(StatusLineTest, DrawsInPlaceCutToTheWidthAndErases) {
  PseudoTerminal pty(20);
  {
    StatusLine line(pty.terminal(), "xterm");
    ASSERT_TRUE(line.enabled());
    EXPECT_EQ(line.columns(), 19u);
    line.show("connecting");
    line.show("waiting for the printer's reply");
    line.erase();
    line.erase();  // nothing shows: nothing to erase
    line.show("again");
  }
  EXPECT_EQ(pty.read_screen(),
            "\rconnecting\x1b[K"
            "\rwaiting for the pri\x1b[K"
            "\r\x1b[K"
            "\ragain\x1b[K"
            "\r\x1b[K");
}

TEST(StatusLineTest, NothingWithoutATerminalThatTakesEscapes) {
  PseudoTerminal pty(80);
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"}) {
    StatusLine line(pty.terminal(), term);
    EXPECT_FALSE(line.enabled()) << (term ? term : "(unset)");
    line.show("waiting");
    line.erase();
  }
  EXPECT_EQ(pty.read_screen(), "");

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  {
    StatusLine line(pipe_fds[1], "xterm");
    EXPECT_FALSE(line.enabled());
    line.show("waiting");
  }
  ::close(pipe_fds[1]);
  char byte;
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), 0);
  ::close(pipe_fds[0]);
}

TEST(StatusLineTest, ASignalErasesTheLineAndStillEndsTheProcess) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    PseudoTerminal pty(80);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGQUIT's default action dumps core: none of this child.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      StatusLine line(pty.terminal(), "xterm");
      line.show("Uploading 5%");
      ::raise(signal_number);
      ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(pty.read_screen(), "\rUploading 5%\x1b[K\r\x1b[K")
        << signal_number;
  }
}

// Ctrl-Z and fg: the line goes before the process stops, as SIGTSTP's default
// action stops it, and comes back when it goes on, also a second time.
TEST(StatusLineTest, ErasedWhileStoppedAndDrawnAgainOnContinue) {
  PseudoTerminal pty(80);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, whose parent is outside it: the system
    // stops only such a group's processes on SIGTSTP.
    ::setpgid(0, 0);
    {
      StatusLine line(pty.terminal(), "xterm");
      line.show("Uploading 5%");
      ::raise(SIGTSTP);
      ::raise(SIGTSTP);
      line.show("Uploading 6%");
    }
    ::_exit(0);
  }
  for (int stop = 0; stop < 2; ++stop) {
    siginfo_t info{};
    const bool stopped = ::waitid(P_PID, static_cast<id_t>(child), &info,
                                  WSTOPPED | WEXITED) == 0 &&
                         info.si_code == CLD_STOPPED;
    EXPECT_TRUE(stopped) << stop << ": " << info.si_code;
    if (!stopped) break;
    EXPECT_EQ(info.si_status, SIGTSTP);
    EXPECT_EQ(pty.read_screen(), "\rUploading 5%\x1b[K\r\x1b[K") << stop;
    ::kill(child, SIGCONT);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(pty.read_screen(),
            "\rUploading 5%\x1b[K\rUploading 6%\x1b[K\r\x1b[K");
}

TEST(StatusLineTest, AnIgnoredSignalStaysIgnored) {
  PseudoTerminal pty(80);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous = {};
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &previous), 0);
  {
    StatusLine line(pty.terminal(), "xterm");
    struct sigaction now = {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
  }
  ::sigaction(SIGINT, &previous, nullptr);
}

TEST(TerminalTest, EscapesNeedATermThatIsNotDumb) {
  EXPECT_FALSE(takes_escapes(nullptr));
  EXPECT_FALSE(takes_escapes(""));
  EXPECT_FALSE(takes_escapes("dumb"));
  EXPECT_TRUE(takes_escapes("xterm-256color"));
  EXPECT_TRUE(takes_escapes("linux"));
  EXPECT_TRUE(takes_escapes("dumb-ish"));
}

}  // namespace
}  // namespace vandrel

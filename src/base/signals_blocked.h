// Signals blocked on the calling thread for a scope: for a part of the main
// thread's work that a signal handler must not see half done, and for
// starting a thread that leaves every signal to the main thread, whose
// handlers erase and draw the status line.
#ifndef VANDREL_BASE_SIGNALS_BLOCKED_H_
#define VANDREL_BASE_SIGNALS_BLOCKED_H_

#include <pthread.h>
#include <signal.h>

namespace vandrel {

class SignalsBlocked {
 public:
  // Blocks every signal that can be blocked.
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  // Blocks `signals`.
  explicit SignalsBlocked(const sigset_t& signals) {
    ::pthread_sigmask(SIG_BLOCK, &signals, &before_);
  }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  // Gives the thread back the signals blocked before.
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace vandrel

#endif  // VANDREL_BASE_SIGNALS_BLOCKED_H_

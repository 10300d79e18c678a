/*
 * Turns signals into flags that ordinary code polls, so the handler itself does no more than store
 * a number. The constructor clears the flags and installs the handlers, keeping the actions it
 * replaces; Uninstall, also run by the destructor, puts those back. The flags belong to the
 * process, not to an object, so constructing another instance resets them for all.
 */
#include "platform/console/terminal/interrupt_signals.h"

#include <csignal>
#include <signal.h>

namespace quorvel {

namespace {

// A flag holds no count: two SIGINTs before ClearBreak are one break.
volatile std::sig_atomic_t breakFlag = 0;
volatile std::sig_atomic_t terminationFlag = 0;
volatile std::sig_atomic_t resizeFlag = 0;
volatile std::sig_atomic_t suspendFlag = 0;

constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE};
// Same index as CaughtSignals, so each signal gets its own former action back.
struct sigaction previous[sizeof CaughtSignals / sizeof CaughtSignals[0]];
struct sigaction previousStop;  // SIGTSTP's, while it is caught

extern "C" void OnSignal(int signal) {
  switch (signal) {
    case SIGINT:
      breakFlag = 1;
      break;
    case SIGWINCH:
      resizeFlag = 1;
      break;
    case SIGTSTP:
      suspendFlag = 1;
      break;
    default:
      // SIGTERM and SIGHUP come here. The first one stays: SIGTERM, then SIGHUP, still reports
      // SIGTERM.
      if (terminationFlag == 0) terminationFlag = signal;
      break;
  }
}

struct sigaction Caught(void (*handler)(int)) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll() or read() returns EINTR
  action.sa_handler = handler;
  return action;
}

}  // namespace

InterruptSignals::InterruptSignals() {
  breakFlag = 0;
  terminationFlag = 0;
  resizeFlag = 0;
  suspendFlag = 0;
  for (std::size_t i = 0; i < sizeof CaughtSignals / sizeof CaughtSignals[0]; ++i) {
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE instead of ending the
    // program.
    const struct sigaction action = Caught(CaughtSignals[i] == SIGPIPE ? SIG_IGN : OnSignal);
    sigaction(CaughtSignals[i], &action, &previous[i]);
  }
  struct sigaction stop {};
  // A null new action only queries. Where SIGTSTP was ignored at the start, it stays ignored and
  // StopProgram does nothing.
  sigaction(SIGTSTP, nullptr, &stop);
  stopAllowed_ = stop.sa_handler != SIG_IGN;
  if (stopAllowed_) {
    const struct sigaction action = Caught(OnSignal);
    sigaction(SIGTSTP, &action, &previousStop);
  }
  installed_ = true;
}

InterruptSignals::~InterruptSignals() { Uninstall(); }

void InterruptSignals::Uninstall() {
  if (!installed_) return;
  // Cleared first, so the destructor after an explicit Uninstall does not overwrite actions
  // installed since.
  installed_ = false;
  for (std::size_t i = 0; i < sizeof CaughtSignals / sizeof CaughtSignals[0]; ++i) {
    sigaction(CaughtSignals[i], &previous[i], nullptr);
  }
  if (stopAllowed_) sigaction(SIGTSTP, &previousStop, nullptr);
}

bool InterruptSignals::BreakPending() const { return breakFlag != 0; }
void InterruptSignals::RequestBreak() { breakFlag = 1; }
void InterruptSignals::ClearBreak() { breakFlag = 0; }

int InterruptSignals::Termination() const { return terminationFlag; }
void InterruptSignals::RequestTermination(int signal) {
  if (terminationFlag == 0) terminationFlag = signal;
}

bool InterruptSignals::TakeResize() {
  if (resizeFlag == 0) return false;
  // A resize arriving after this sets the flag again and is reported by the next call.
  resizeFlag = 0;
  return true;
}

bool InterruptSignals::SuspendPending() const { return suspendFlag != 0; }
void InterruptSignals::RequestSuspend() { suspendFlag = 1; }
void InterruptSignals::ClearSuspend() { suspendFlag = 0; }

void InterruptSignals::StopProgram() {
  if (!stopAllowed_) return;
  // SIGTSTP's own action, not the handler, stops the program; a SIGTSTP
  // blocked by whoever started it is let through for this one stop.
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  struct sigaction handler {};
  sigaction(SIGTSTP, &stop, &handler);
  sigset_t only{};
  sigset_t before{};
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, &before);
  // The stop takes effect before kill() returns; it returns once continued.
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
  // Drops the request that led here, so one Ctrl-Z does not stop the program twice.
  suspendFlag = 0;
}

}  // namespace quorvel

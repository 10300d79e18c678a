/*
 * Turns signals into three process-wide flags: one handler sets them, and the methods poll, take
 * or clear them. The constructor saves the old dispositions while it puts in its own, and
 * Uninstall puts them back. Requests from ordinary code land in the same flags.
 */
#include "platform/console/terminal/interrupt_signals.h"

#include <csignal>

namespace quorvel {

namespace {

volatile std::sig_atomic_t breakFlag = 0;
volatile std::sig_atomic_t terminationFlag = 0;
volatile std::sig_atomic_t resizeFlag = 0;

constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE};
struct sigaction previous[sizeof CaughtSignals / sizeof CaughtSignals[0]];

extern "C" void OnSignal(int signal) {
  switch (signal) {
    case SIGINT:
      breakFlag = 1;
      break;
    case SIGWINCH:
      resizeFlag = 1;
      break;
    default:
      // The first one stays: SIGTERM followed by SIGHUP still reads as SIGTERM.
      if (terminationFlag == 0) terminationFlag = signal;
      break;
  }
}

}  // namespace

InterruptSignals::InterruptSignals() {
  // Zeroed before the handlers go in, so a signal that arrives during the loop is kept.
  breakFlag = 0;
  terminationFlag = 0;
  resizeFlag = 0;
  for (std::size_t i = 0; i < sizeof CaughtSignals / sizeof CaughtSignals[0]; ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll() or read() returns EINTR
    action.sa_handler = CaughtSignals[i] == SIGPIPE ? SIG_IGN : OnSignal;
    sigaction(CaughtSignals[i], &action, &previous[i]);
  }
  installed_ = true;
}

InterruptSignals::~InterruptSignals() { Uninstall(); }

void InterruptSignals::Uninstall() {
  // Without this check the destructor, after an explicit Uninstall, would overwrite handlers set
  // since.
  if (!installed_) return;
  installed_ = false;
  for (std::size_t i = 0; i < sizeof CaughtSignals / sizeof CaughtSignals[0]; ++i) {
    sigaction(CaughtSignals[i], &previous[i], nullptr);
  }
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
  // Resizes up to here merge into one true; a later one raises the flag again.
  resizeFlag = 0;
  return true;
}

}  // namespace quorvel

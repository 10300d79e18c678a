#pragma once
// The signals that end or interrupt the program, caught as flags: SIGINT is
// Ctrl-Break, SIGTERM and SIGHUP ask the program to end, SIGWINCH tells of a
// new terminal size. SIGPIPE is ignored, so that a write to a terminal or
// pipe that has gone fails with EPIPE instead of killing the program in the
// middle of a save.
//
// The handlers only set flags and are installed without SA_RESTART, so a
// blocking poll() or read() returns with EINTR and the waiting code can look
// at the flags. A signal handler cannot reach an object, so the flags live in
// the implementation file; one InterruptSignals may be active at a time.

namespace quorvel {

class InterruptSignals {
 public:
  InterruptSignals();
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // Puts back the handlers that were there before. Safe to call more than once.
  void Uninstall();

  // Ctrl-Break: SIGINT, or Ctrl-C read from the terminal (RequestBreak).
  bool BreakPending() const;
  void RequestBreak();
  void ClearBreak();

  // The first of SIGTERM and SIGHUP received, else 0.
  int Termination() const;
  // Stands in for a signal when the terminal has gone away (end of input).
  void RequestTermination(int signal);

  // True once after each SIGWINCH.
  bool TakeResize();

 private:
  bool installed_ = false;
};

}  // namespace quorvel

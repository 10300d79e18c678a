#pragma once
// The signals that end or interrupt the program, caught as flags: SIGINT is
// Ctrl-Break, SIGTERM and SIGHUP ask the program to end, SIGWINCH tells of a
// new terminal size, SIGTSTP asks it to suspend (as Ctrl-Z does). SIGPIPE is
// ignored, so that a write to a terminal or pipe that has gone fails with
// EPIPE instead of killing the program in the middle of a save. A SIGTSTP
// that was ignored when the handlers were installed stays ignored: whoever
// started the program wants it never stopped.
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

  // A suspension: SIGTSTP, or Ctrl-Z read from the terminal (RequestSuspend).
  bool SuspendPending() const;
  void RequestSuspend();
  void ClearSuspend();
  // False when SIGTSTP was ignored at the start: the program is not stopped
  // then, whatever asks for it.
  bool StopAllowed() const { return stopAllowed_; }
  // Stops the program, as the terminal's Ctrl-Z stops a program that lets
  // it: SIGTSTP to the whole process group, so that a script that started
  // the program stops with it and the shell sees its job stop. Returns once
  // the program is continued (SIGCONT), with the handler back in place and
  // no suspension pending.
  void StopProgram();

 private:
  bool installed_ = false;
  bool stopAllowed_ = false;
};

}  // namespace quorvel

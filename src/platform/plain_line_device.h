#pragma once
// The console device when there is no terminal (CI, a pipe): the console's
// text goes to standard output as plain UTF-8 lines. When the cursor leaves a
// row downwards (a line feed, a wrap, a scroll) the rows down to it that were
// not printed yet are printed, and at the end those down to the cursor; a
// cleared screen starts a new page, and nothing printed is printed again. Trailing blanks
// are trimmed; bells print nothing. Keys cannot be read: a key read ends the
// program with a clear message.

#include <cstdint>

#include "platform/console_device.h"
#include "platform/interrupt_signals.h"

namespace quorvel {

inline constexpr int NoTerminalExitCode = 254;
inline constexpr char NoTerminalMessage[] = "quorvel: no terminal to read keys from: run quorvel in a terminal";

class PlainLineDevice : public ConsoleDevice {
 public:
  explicit PlainLineDevice(int outputFd = 1);

  int Rows() override { return 25; }
  int Columns() override { return 80; }

  // Throws ProgramExit(NoTerminalExitCode, NoTerminalMessage).
  KeyPress ReadKey() override;
  bool KeyAvailable() override { return false; }
  void DropWaitingKeys() override {}
  bool BreakRequested() override;
  int TerminationSignal() override { return signals_.Termination(); }
  void Bell() override {}
  bool Present(const ScreenBuffer& screen) override;
  void Written(const ScreenBuffer& screen, std::uint8_t byte) override;
  void Restore(const ScreenBuffer& screen) override;

 private:
  void PrintRow(const ScreenBuffer& screen, int row, int replacedColumn = 0, std::uint8_t replacement = 0);
  // Prints the rows of the page not printed yet, down to `row`.
  void PrintThrough(const ScreenBuffer& screen, int row);

  int out_;
  InterruptSignals signals_;
  // Rows 1 to this of the current page have been printed, in order; a row
  // above it is never printed again, even when it changes.
  int printedThrough_ = 0;
  bool wroteAnything_ = false;
  bool failed_ = false;
  bool restored_ = false;
};

}  // namespace quorvel

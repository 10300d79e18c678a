#pragma once
// What the text console needs of the thing that shows the screen and delivers
// keys: the operator's terminal, or a scripted device in tests.

#include <cstdint>
#include <optional>

#include "platform/console/screen_buffer.h"

namespace quorvel {

// A key as the DOS keyboard services report it: a character code, or code 0
// with the scan code of a key that has no character (function keys, arrows).
struct KeyPress {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const KeyPress&) const = default;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // The size of the display now, read afresh on every call.
  virtual int Rows() = 0;
  virtual int Columns() = 0;

  // Waits for the next key. Returns early, without a key, once
  // BreakRequested(), TerminationSignal() or SuspendRequested() has become
  // true or the display's size has changed (TakeSizeChange()).
  virtual std::optional<KeyPress> ReadKey() = 0;
  // True once after each change of the display's size.
  virtual bool TakeSizeChange() = 0;
  // True when a key can be read without waiting.
  virtual bool KeyAvailable() = 0;
  virtual void DropWaitingKeys() = 0;

  // Ctrl-C typed or SIGINT received, not yet acted on.
  virtual bool BreakRequested() = 0;
  // Forgets every Ctrl-C typed and every SIGINT received up to now, also a
  // Ctrl-C still waiting among the typed keys; other keys stay.
  virtual void DropBreak() { BreakRequested(); }
  // SIGTERM or SIGHUP received: the signal number, else 0.
  virtual int TerminationSignal() = 0;

  // Ctrl-Z typed or SIGTSTP received, where the program can be stopped and
  // continued by the shell's job control; true once for each. A device
  // without job control never asks.
  virtual bool SuspendRequested() { return false; }
  // Forgets a suspension asked for and not yet acted on.
  virtual void DropSuspend() {}
  // Gives the terminal back as Restore does, showing `screen` as it stands,
  // and stops the program until the shell continues it; then sets the
  // terminal up again. The next Present shows every cell anew, and
  // TakeSizeChange() is true, for the display's size may have changed
  // meanwhile.
  virtual void Suspend(const ScreenBuffer& screen) { static_cast<void>(screen); }

  virtual void Bell() = 0;

  // Brings the display up to date with the buffer. Returns false when the
  // display cannot be written any more (a terminal that has gone away).
  virtual bool Present(const ScreenBuffer& screen) = 0;

  // Gives the terminal back as it was found, leaving the final screen's rows
  // down to the cursor readable. Safe to call more than once.
  virtual void Restore(const ScreenBuffer& screen) = 0;
};

}  // namespace quorvel

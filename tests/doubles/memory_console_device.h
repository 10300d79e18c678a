#pragma once
// The console device of the tests: scripted keys go in; the screen buffer,
// the bells and the frames shown come out.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/console/console_device.h"

namespace quorvel {

// Thrown when the program reads a key after the script has run out, so that
// a test never hangs waiting for one.
class KeyScriptExhausted : public std::runtime_error {
 public:
  KeyScriptExhausted() : std::runtime_error("the scripted keys have run out") {}
};

class MemoryConsoleDevice : public ConsoleDevice {
 public:
  explicit MemoryConsoleDevice(int rows = 25) : rows_(rows) {}

  // Script: plain key bytes, extended keys by scan code, Ctrl-Break, and a
  // new display size that wakes the key wait it is reached in (`columns` 0:
  // the width stays).
  void Type(std::string_view bytes);
  void TypeByte(std::uint8_t code);
  void TypeExtended(std::uint8_t scan);
  void TypeBreak();
  void TypeResize(int rows, int columns = 0);
  // Ctrl-Z, which wakes the key wait it is reached in. When the console
  // suspends, the display takes `rowsAfter` rows (0: as it was), as when the
  // terminal was resized while the program was stopped.
  void TypeSuspend(int rowsAfter = 0);
  // A pause in the typing: when the program next waits for a key here,
  // `look` runs first (to read the screen as the program left it), then the
  // next scripted key is delivered. No key counts as typed ahead across it.
  void Pause(std::function<void()> look);
  std::size_t keysLeft() const { return keys_.size(); }

  void setRows(int rows) { rows_ = rows; }
  void setColumns(int columns) { columns_ = columns; }
  void signalTermination(int signal) { termination_ = signal; }
  // Present() reports a terminal that has gone away.
  void setGone(bool gone) { gone_ = gone; }

  int bells() const { return bells_; }
  int frames() const { return frames_; }

  int Rows() override { return rows_; }
  int Columns() override { return columns_; }
  std::optional<KeyPress> ReadKey() override;
  bool TakeSizeChange() override;
  bool KeyAvailable() override;
  void DropWaitingKeys() override;
  bool BreakRequested() override;
  int TerminationSignal() override { return termination_; }
  bool SuspendRequested() override;
  void DropSuspend() override { suspendNow_ = false; }
  void Suspend(const ScreenBuffer& screen) override;
  // How often the console suspended, and the screen it gave the device the
  // last time.
  int suspensions() const { return suspensions_; }
  const ScreenBuffer& suspendedScreen() const { return suspendedScreen_; }
  void Bell() override { ++bells_; }
  bool Present(const ScreenBuffer& screen) override;
  void Restore(const ScreenBuffer& screen) override;
  int restores() const { return restores_; }

 private:
  struct Scripted {
    KeyPress key;
    bool isBreak = false;
    bool isSuspend = false;
    int rowsAfterSuspend = 0;
    int resizeTo = 0;  // not 0: a new height instead of a key
    int resizeColumns = 0;  // with it, not 0: a new width too
    std::function<void()> pause;  // set: a pause instead of a key
  };
  std::deque<Scripted> keys_;
  int rows_;
  int columns_ = 80;
  int termination_ = 0;
  bool breakNow_ = false;
  bool suspendNow_ = false;
  int rowsAfterSuspend_ = 0;
  int suspensions_ = 0;
  ScreenBuffer suspendedScreen_{1};
  bool sizeChanged_ = false;
  bool gone_ = false;
  int bells_ = 0;
  int frames_ = 0;
  int restores_ = 0;
};

}  // namespace quorvel

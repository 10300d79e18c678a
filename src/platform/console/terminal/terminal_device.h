#pragma once
// The console device of the operator's terminal. terminfo is used only for
// the terminal's key sequences, its colour count and its alternate character
// set (for lines, on a terminal that is not UTF-8); the output is the frame
// writer's own, without the alternate screen, so what the program showed last
// stays in the terminal after it ends. The terminal runs in raw mode: Ctrl-S
// and Ctrl-Q reach the program, Ctrl-C comes as a byte that becomes a
// Ctrl-Break request, and Ctrl-Z as a byte that becomes a request to suspend,
// as a SIGTSTP from outside does. Ctrl-C thus never flushes what was typed
// before it nor signals other processes, as the terminal's own signal keys
// would.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

#include "platform/console/console_device.h"
#include "platform/console/terminal/ascii_glyphs.h"
#include "platform/console/terminal/frame_writer.h"
#include "platform/console/terminal/interrupt_signals.h"
#include "platform/console/terminal/terminal_charset.h"
#include "platform/console/terminal/terminal_keys.h"

namespace quorvel {

// The terminal's capabilities that the device uses.
struct TerminalCapabilities {
  int colours = 8;
  std::vector<KeySequence> keys;
  // What the locale says the terminal shows; terminfo does not tell.
  TerminalCharset charset = TerminalCharset::Utf8;
  AlternateCharset alternate;
  // How long an Esc waits for the rest of a key's sequence (ESCDELAY).
  std::chrono::milliseconds escWait = DefaultEscWait;
};

// Reads them from terminfo for $TERM, all but the charset, and the Esc wait
// from ESCDELAY. An unknown terminal gets 8 colours, the built-in key
// sequences only and no alternate character set. LINES and COLUMNS are
// removed from the environment first: the size is read from the terminal
// itself, each time.
TerminalCapabilities ReadTerminalCapabilities();

class TerminalDevice : public ConsoleDevice {
 public:
  // Puts the terminal behind `inputFd` into raw mode and installs the signal
  // handlers; output goes to `outputFd`. The keys are timed by the steady
  // clock.
  explicit TerminalDevice(int inputFd = 0, int outputFd = 1,
                          TerminalCapabilities capabilities = ReadTerminalCapabilities());
  // The same with the clock that times the keys: the wait for the rest of an
  // escape sequence and the looks for a typed Ctrl-C. It must outlive the
  // device.
  TerminalDevice(int inputFd, int outputFd, TerminalCapabilities capabilities, const KeyClock& clock);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // The terminal's size (TIOCGWINSZ), 25 x 80 when it does not tell.
  int Rows() override;
  int Columns() override;

  std::optional<KeyPress> ReadKey() override;
  bool TakeSizeChange() override;
  bool KeyAvailable() override;
  void DropWaitingKeys() override;
  bool BreakRequested() override;
  void DropBreak() override;
  int TerminationSignal() override;
  // Not when SIGTSTP was ignored at start, nor in an orphaned process group.
  bool SuspendRequested() override;
  void DropSuspend() override;
  void Suspend(const ScreenBuffer& screen) override;
  void Bell() override;
  bool Present(const ScreenBuffer& screen) override;
  void Restore(const ScreenBuffer& screen) override;

 private:
  // `clock` null: the device's own steady clock. The device's own member can
  // be named only once its constructor runs, so the public ones come here.
  TerminalDevice(int inputFd, int outputFd, TerminalCapabilities capabilities, const KeyClock* clock);

  // Reads what the terminal has sent, waiting at most `timeoutMs` (-1: until
  // something comes or a signal arrives).
  void ReadInput(int timeoutMs);
  // Moves decoded keys on, turning Ctrl-C into a break request and Ctrl-Z
  // into a request to suspend.
  void SortKeys();
  bool WriteAll(std::string_view bytes);
  // Raw mode, at the start and after a stop.
  void SetUpModes();
  // Shows `screen` and leaves the cursor below it, visible, with the
  // terminal's own colours and modes: as at the end, and before a stop.
  void GiveBack(const ScreenBuffer& screen);
  void RestoreModes();

  SteadyKeyClock steadyClock_;  // the clock when none is given
  const KeyClock& clock_;
  int in_;
  int out_;
  KeyDecoder decoder_;
  FrameWriter writer_;
  InterruptSignals signals_;
  std::deque<KeyPress> keys_;
  std::optional<termios> savedModes_;
  std::optional<termios> rawModes_;
  bool sizeChanged_ = false;  // a new size seen by ReadKey, not yet taken
  bool restored_ = false;
  bool gone_ = false;
  KeyClock::TimePoint lastBreakCheck_{};
};

}  // namespace quorvel

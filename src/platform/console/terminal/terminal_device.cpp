#include "platform/console/terminal/terminal_device.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console/terminal/job_control.h"

namespace quorvel {

namespace {

constexpr int FallbackRows = 25;
constexpr int FallbackColumns = 80;
// Ctrl-C typed while the program works without reading keys is looked for
// at most this often, when the console asks whether a break is pending.
constexpr auto BreakCheckInterval = std::chrono::milliseconds(20);

bool BlankRowFrom(const ScreenBuffer& screen, int row, int column) {
  for (int c = column; c <= screen.columns(); ++c) {
    const std::uint8_t ch = screen.at(c, row).ch;
    if (ch != ' ' && ch != 0 && ch != 255) return false;
  }
  return true;
}

bool BlankScreen(const ScreenBuffer& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (!BlankRowFrom(screen, row, 1)) return false;
  }
  return true;
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

TerminalDevice::TerminalDevice(int inputFd, int outputFd, TerminalCapabilities capabilities)
    : TerminalDevice(inputFd, outputFd, std::move(capabilities), nullptr) {}

TerminalDevice::TerminalDevice(int inputFd, int outputFd, TerminalCapabilities capabilities,
                               const KeyClock& clock)
    : TerminalDevice(inputFd, outputFd, std::move(capabilities), &clock) {}

// cppcheck-suppress passedByValue ; its keys and alternate set are moved out of it
TerminalDevice::TerminalDevice(int inputFd, int outputFd, TerminalCapabilities capabilities,
                               const KeyClock* clock)
    : clock_(clock != nullptr ? *clock : steadyClock_),
      in_(inputFd),
      out_(outputFd),
      decoder_(std::move(capabilities.keys), capabilities.escWait),
      writer_(capabilities.colours, capabilities.charset, std::move(capabilities.alternate)) {
  termios modes{};
  if (tcgetattr(in_, &modes) == 0) {
    savedModes_ = modes;
    // Raw: no echo, no line editing, no signals from Ctrl-C or Ctrl-Z, no
    // flow control on Ctrl-S / Ctrl-Q, no output processing (the frame
    // writer places every character itself).
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    rawModes_ = modes;
    SetUpModes();
  }
}

TerminalDevice::~TerminalDevice() {
  if (restored_) return;
  // An end that did not pass through Restore: give the terminal back at least.
  if (writer_.started() && !gone_) WriteAll("\x1b[0m\x1b[?25h\r\n");
  RestoreModes();
}

int TerminalDevice::Rows() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  if (ioctl(in_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return FallbackRows;
}

int TerminalDevice::Columns() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (ioctl(in_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return FallbackColumns;
}

void TerminalDevice::ReadInput(int timeoutMs) {
  const std::optional<KeyClock::TimePoint> deadline = decoder_.Deadline();
  pollfd waiting{in_, POLLIN, 0};
  const int ready = poll(&waiting, 1, timeoutMs);
  if (ready > 0) {
    if ((waiting.revents & POLLIN) != 0) {
      char bytes[512];
      const ssize_t count = read(in_, bytes, sizeof bytes);
      if (count > 0) {
        KeyClock::TimePoint arrived = clock_.Now();
        // Bytes that ended a wait for the rest of a sequence came within
        // it, however late a loaded machine let the program look at the
        // clock: the arrow key stays an arrow key.
        if (timeoutMs > 0 && deadline && arrived >= *deadline) arrived = *deadline - KeyClock::TimePoint::duration(1);
        decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), arrived);
      } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The end of the terminal's input: it has gone, as with a hang-up.
        signals_.RequestTermination(SIGHUP);
      }
    } else if ((waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      signals_.RequestTermination(SIGHUP);
    }
  }
  decoder_.Expire(clock_.Now());
  SortKeys();
}

void TerminalDevice::SortKeys() {
  while (decoder_.HasKey()) {
    const KeyPress key = decoder_.TakeKey();
    if (key == KeyPress{CtrlCCode, 0}) {
      signals_.RequestBreak();
    } else if (key == KeyPress{CtrlZCode, 0}) {
      signals_.RequestSuspend();
    } else {
      keys_.push_back(key);
    }
  }
}

std::optional<KeyPress> TerminalDevice::ReadKey() {
  for (;;) {
    if (signals_.BreakPending() || signals_.Termination() != 0 || signals_.SuspendPending()) return std::nullopt;
    // A new size wakes the wait: the console lays out and shows its screen
    // anew at once, before any key.
    if (signals_.TakeResize()) sizeChanged_ = true;
    if (sizeChanged_) return std::nullopt;
    if (!keys_.empty()) {
      const KeyPress key = keys_.front();
      keys_.pop_front();
      return key;
    }
    int timeoutMs = -1;
    if (std::optional<KeyDecoder::Clock::time_point> deadline = decoder_.Deadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock_.Now());
      timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    ReadInput(timeoutMs);
  }
}

bool TerminalDevice::TakeSizeChange() {
  const bool changed = sizeChanged_ || signals_.TakeResize();
  sizeChanged_ = false;
  return changed;
}

bool TerminalDevice::KeyAvailable() {
  ReadInput(0);
  return !keys_.empty();
}

void TerminalDevice::DropWaitingKeys() {
  tcflush(in_, TCIFLUSH);
  keys_.clear();
  decoder_.Clear();
}

bool TerminalDevice::BreakRequested() {
  const KeyClock::TimePoint now = clock_.Now();
  if (!signals_.BreakPending() && now - lastBreakCheck_ >= BreakCheckInterval) {
    lastBreakCheck_ = now;
    ReadInput(0);
  }
  if (!signals_.BreakPending()) return false;
  signals_.ClearBreak();
  return true;
}

void TerminalDevice::DropBreak() {
  // Everything typed so far is read first, so that a Ctrl-C among it goes
  // too; a terminal that goes on sending is read only so far.
  constexpr int MostReads = 64;
  for (int reads = 0; reads < MostReads; ++reads) {
    pollfd waiting{in_, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) break;
    ReadInput(0);
  }
  signals_.ClearBreak();
}

int TerminalDevice::TerminationSignal() { return signals_.Termination(); }

bool TerminalDevice::SuspendRequested() {
  if (!signals_.SuspendPending()) return false;
  signals_.ClearSuspend();
  // Where nobody could continue the program, Ctrl-Z does nothing.
  return signals_.StopAllowed() && !restored_ && !gone_ && !ThisProcessGroupOrphaned();
}

void TerminalDevice::DropSuspend() { signals_.ClearSuspend(); }

void TerminalDevice::Suspend(const ScreenBuffer& screen) {
  if (restored_) return;
  GiveBack(screen);
  signals_.StopProgram();
  // Continued, by `fg` or by SIGCONT. Raw mode first: continued in the
  // background, the program stops there again (SIGTTOU) until it is brought
  // to the foreground, and writes nothing over the shell meanwhile.
  SetUpModes();
  // Whatever the shell wrote meanwhile is on the terminal: every cell is
  // sent again, at the size the terminal has now.
  writer_.Invalidate();
  sizeChanged_ = true;
}

void TerminalDevice::Bell() {
  if (!gone_) WriteAll("\a");
}

bool TerminalDevice::WriteAll(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(out_, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{out_, POLLOUT, 0};
      poll(&writable, 1, 1000);
    } else {
      return false;  // EIO, EPIPE: the terminal has gone
    }
  }
  return true;
}

bool TerminalDevice::Present(const ScreenBuffer& screen) {
  // After a hang-up the terminal is expected to be gone, and the program
  // ends because of the hang-up, not because the screen cannot be written.
  if (!gone_) {
    const std::string bytes = writer_.Render(screen, Rows(), Columns());
    if (bytes.empty() || WriteAll(bytes)) return true;
    gone_ = true;
  }
  return signals_.Termination() == SIGHUP;
}

void TerminalDevice::Restore(const ScreenBuffer& screen) {
  if (restored_) return;
  restored_ = true;
  GiveBack(screen);
}

void TerminalDevice::GiveBack(const ScreenBuffer& screen) {
  // A screen that was never shown is shown now, unless nothing was ever
  // written to it (an end before the program started).
  const bool untouched = !writer_.started() && screen.cursorRow == 1 && screen.cursorColumn == 1 &&
                         BlankScreen(screen);
  if (!untouched && !gone_) {
    const int terminalRows = Rows();
    std::string bytes = writer_.Render(screen, terminalRows, Columns());
    bytes += "\x1b[0m";
    // The shell goes on below the last row that holds text: the cursor's
    // own row when it stands at the start of a blank row (after a line
    // end), else the row after it.
    const int row = std::min(screen.cursorRow, terminalRows);
    const bool freshRow = screen.cursorColumn == 1 && BlankRowFrom(screen, screen.cursorRow, 1);
    if (freshRow) {
      bytes += CursorTo(row, 1);
    } else if (row < terminalRows) {
      bytes += CursorTo(row + 1, 1);
    } else {
      bytes += CursorTo(row, 1) + "\r\n";  // scrolls the bottom row up
    }
    bytes += "\x1b[J\x1b[?25h";
    WriteAll(bytes);  // a terminal that has gone cannot be told anything
  }
  RestoreModes();
}

void TerminalDevice::SetUpModes() {
  // A signal caught meanwhile (a new size) must not leave the modes unset.
  if (rawModes_) {
    while (tcsetattr(in_, TCSANOW, &*rawModes_) != 0 && errno == EINTR) {
    }
  }
}

void TerminalDevice::RestoreModes() {
  if (savedModes_) {
    while (tcsetattr(in_, TCSANOW, &*savedModes_) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace quorvel

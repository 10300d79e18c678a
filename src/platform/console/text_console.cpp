#include "platform/console/text_console.h"

#include <csignal>

#include <algorithm>

#include "platform/program_exit.h"

namespace quorvel {

namespace {

// The layout of the main screen needs 7 rows and 80 columns; a display that
// shrinks below that keeps a screen of that size, of which it shows what
// fits.
constexpr int MinimumRows = 7;
constexpr int MaximumRows = 256;
constexpr int MaximumColumns = 512;
constexpr std::size_t MaxLineLength = 126;
// While work runs without reading keys, buffered writes are shown this often.
constexpr auto RefreshInterval = std::chrono::milliseconds(50);

int ClampRows(int rows) { return std::clamp(rows, MinimumRows, MaximumRows); }
int ClampColumns(int columns) { return std::clamp(columns, ScreenBuffer::StandardColumns, MaximumColumns); }

}  // namespace

TextConsole::TextConsole(ConsoleDevice& device)
    : device_(device),
      screen_(ClampRows(device.Rows()), ClampColumns(device.Columns())),
      lastShown_(std::chrono::steady_clock::now()) {}

void TextConsole::CheckInterrupts() {
  if (uninterruptible_ > 0) {
    // Work that must reach its end is not stopped midway, nor afterwards
    // for a Ctrl-Z typed while it ran.
    device_.DropSuspend();
    return;
  }
  if (device_.BreakRequested()) ActOnBreak();
  if (int signal = device_.TerminationSignal(); signal != 0 && signal != deferredTermination_) {
    Flush();
    throw ProgramExit(128 + signal);
  }
  if (device_.SuspendRequested()) Suspend();
}

void TextConsole::Suspend() {
  device_.Suspend(screen_);
  // Work that writes without waiting for a key shows its screen again at
  // its next write.
  lastShown_ = std::chrono::steady_clock::time_point{};
}

void TextConsole::ActOnDeferredTermination() {
  if (deferredTermination_ == 0) return;
  Flush();
  throw ProgramExit(128 + deferredTermination_);
}

void TextConsole::ActOnBreak() {
  device_.DropWaitingKeys();
  // The caret line goes through the ordinary write path; the break itself is
  // not checked again.
  ++uninterruptible_;
  WriteText("^C");
  WriteLineEnd();
  Flush();
  --uninterruptible_;
  throw ProgramExit(CtrlBreakExitCode);
}

void TextConsole::Shown() {
  lastShown_ = std::chrono::steady_clock::now();
  if (deviceGone_) return;
  if (!device_.Present(screen_)) {
    if (uninterruptible_ > 0) {
      // The terminal has gone away mid-save: the save matters more than
      // its progress lines.
      deviceGone_ = true;
      return;
    }
    throw FatalError(DiskWriteError, "quorvel: the terminal can no longer be written to");
  }
}

void TextConsole::Flush() { Shown(); }

void TextConsole::AfterWrite() {
  if (!FastScreen) {
    Shown();
    return;
  }
  if (std::chrono::steady_clock::now() - lastShown_ >= RefreshInterval) Shown();
}

void TextConsole::LineFeed() {
  if (screen_.cursorRow < screen_.rows()) {
    ++screen_.cursorRow;
    return;
  }
  // Scroll the whole screen up one row; the new bottom row is blank.
  for (int row = 1; row < screen_.rows(); ++row) {
    for (int column = 1; column <= screen_.columns(); ++column) {
      screen_.at(column, row) = screen_.at(column, row + 1);
    }
  }
  for (int column = 1; column <= screen_.columns(); ++column) {
    screen_.at(column, screen_.rows()) = Cell{' ', CurrentAttr};
  }
}

void TextConsole::PutByte(std::uint8_t byte, bool data) {
  if (!data) {
    switch (byte) {
      case 7:
        device_.Bell();
        return;
      case 8:
        if (screen_.cursorColumn > 1) --screen_.cursorColumn;
        return;
      case 10:
        LineFeed();
        return;
      case 13:
        screen_.cursorColumn = 1;
        return;
      default:
        break;
    }
  }
  screen_.at(screen_.cursorColumn, screen_.cursorRow) = Cell{byte, CurrentAttr, data};
  if (++screen_.cursorColumn > screen_.columns()) {
    screen_.cursorColumn = 1;
    LineFeed();
  }
}

void TextConsole::ClearScreen() {
  CheckInterrupts();
  for (int row = 1; row <= screen_.rows(); ++row) {
    for (int column = 1; column <= screen_.columns(); ++column) {
      screen_.at(column, row) = Cell{' ', CurrentAttr};
    }
  }
  screen_.cursorColumn = 1;
  screen_.cursorRow = 1;
  AfterWrite();
}

void TextConsole::MoveTo(int column, int row) {
  if (column < 1 || column > screen_.columns() || row < 1 || row > screen_.rows()) return;
  screen_.cursorColumn = column;
  screen_.cursorRow = row;
}

void TextConsole::ClearToLineEnd() {
  CheckInterrupts();
  for (int column = screen_.cursorColumn; column <= screen_.columns(); ++column) {
    screen_.at(column, screen_.cursorRow) = Cell{' ', CurrentAttr};
  }
  AfterWrite();
}

void TextConsole::Write(std::string_view bytes, int width, bool data) {
  CheckInterrupts();
  auto put = [this](std::uint8_t byte, bool isData) {
    PutByte(byte, isData);
    // The BIOS way shows every character as it is written.
    if (!FastScreen) Shown();
  };
  for (int pad = width - static_cast<int>(bytes.size()); pad > 0; --pad) put(' ', false);
  for (char c : bytes) put(static_cast<std::uint8_t>(c), data);
  if (FastScreen) AfterWrite();
}

void TextConsole::WriteText(std::string_view text, int width) { Write(text, width, false); }

void TextConsole::WriteData(std::string_view bytes, int width) { Write(bytes, width, true); }

void TextConsole::WriteChar(std::uint8_t ch, int width) {
  WriteText(std::string_view(reinterpret_cast<const char*>(&ch), 1), width);
}

void TextConsole::WriteNumber(std::uint32_t value, int width) {
  WriteText(std::to_string(value), width);
}

void TextConsole::WriteLineEnd() { WriteText("\r\n"); }

std::uint8_t TextConsole::ReadKeyCode() {
  CheckInterrupts();
  if (havePendingScan_) {
    havePendingScan_ = false;
    return pendingScan_;
  }
  Shown();
  std::optional<KeyPress> key;
  do {
    key = device_.ReadKey();
    CheckInterrupts();
    if (device_.TakeSizeChange()) SizeChanged();
  } while (!key);
  // The refresh interval counts from the key: the redraw that the key starts
  // is shown once it is complete, not half-drawn because the operator paused.
  lastShown_ = std::chrono::steady_clock::now();
  if (key->code == 0) {
    havePendingScan_ = true;
    pendingScan_ = key->scan;
  }
  return key->code;
}

void TextConsole::SizeChanged() {
  // The refresh interval starts afresh, so the redraw is shown whole.
  lastShown_ = std::chrono::steady_clock::now();
  if (redrawOnSizeChange_) redrawOnSizeChange_();
  Shown();
}

bool TextConsole::KeyWaiting() {
  CheckInterrupts();
  return havePendingScan_ || device_.KeyAvailable();
}

std::string TextConsole::ReadLine() {
  std::string& line = lineSoFar_;
  line.clear();
  // Whichever way the read ends, a break included, the line is done with.
  struct Done {
    std::string& line;
    ~Done() { line.clear(); }
  } done{line};
  auto eraseLast = [&] {
    line.pop_back();
    WriteText("\b \b");
  };
  for (;;) {
    std::uint8_t code = ReadKeyCode();
    if (code == 0) {
      ReadKeyCode();  // a key without a character code: its scan code is dropped too
      continue;
    }
    switch (code) {
      case 13: {
        WriteLineEnd();
        previousLine_ = line;
        std::string typed = line;
        return typed;
      }
      case 8:    // Backspace
      case 19:   // Ctrl-S
        if (!line.empty()) eraseLast();
        break;
      case 27:   // Esc
      case 1:    // Ctrl-A
        while (!line.empty()) eraseLast();
        break;
      case 4:    // Ctrl-D: one more character of the line typed before
        if (line.size() < previousLine_.size() && line.size() < MaxLineLength) {
          line.push_back(previousLine_[line.size()]);
          WriteChar(static_cast<std::uint8_t>(line.back()));
        }
        break;
      case 6:    // Ctrl-F: the rest of the line typed before
        while (line.size() < previousLine_.size() && line.size() < MaxLineLength) {
          line.push_back(previousLine_[line.size()]);
          WriteChar(static_cast<std::uint8_t>(line.back()));
        }
        break;
      default:
        if (code >= 32 && line.size() < MaxLineLength) {
          line.push_back(static_cast<char>(code));
          WriteChar(code);
        }
        break;
    }
  }
}

void TextConsole::SetCursorShape(CursorShape shape) {
  screen_.cursorShape = shape;
  AfterWrite();
}

void TextConsole::FollowDisplaySize() {
  screen_.Resize(ClampRows(device_.Rows()), ClampColumns(device_.Columns()));
}

int TextConsole::LastRow() {
  FollowDisplaySize();
  return screen_.rows() - 1;
}

int TextConsole::Columns() {
  FollowDisplaySize();
  return screen_.columns();
}

TextConsole::RedrawOnSizeChange::RedrawOnSizeChange(TextConsole& console, std::function<void()> redraw)
    : console_(console), previous_(std::move(console.redrawOnSizeChange_)) {
  console_.redrawOnSizeChange_ = std::move(redraw);
}

TextConsole::RedrawOnSizeChange::~RedrawOnSizeChange() {
  console_.redrawOnSizeChange_ = std::move(previous_);
}

TextConsole::Uninterruptible::Uninterruptible(TextConsole& console) : console_(console) {
  ++console_.uninterruptible_;
}

TextConsole::Uninterruptible::~Uninterruptible() {
  if (!ended_) --console_.uninterruptible_;
}

void TextConsole::Uninterruptible::End() {
  if (ended_) return;
  ended_ = true;
  --console_.uninterruptible_;
  if (console_.uninterruptible_ > 0) return;
  console_.device_.DropBreak();
  console_.device_.DropSuspend();
  // A termination asked for while the work ran waits for the closing
  // banner, which says the work is complete; a hang-up leaves no terminal
  // to write it on.
  if (console_.device_.TerminationSignal() == SIGTERM) console_.deferredTermination_ = SIGTERM;
  console_.CheckInterrupts();
}

}  // namespace quorvel

#include "platform/plain_line_device.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/program_exit.h"

namespace quorvel {

PlainLineDevice::PlainLineDevice(int outputFd) : out_(outputFd) {}

KeyPress PlainLineDevice::ReadKey() { throw ProgramExit(NoTerminalExitCode, NoTerminalMessage); }

bool PlainLineDevice::BreakRequested() {
  if (!signals_.BreakPending()) return false;
  signals_.ClearBreak();
  return true;
}

void PlainLineDevice::PrintRow(const ScreenBuffer& screen, int row, int replacedColumn, std::uint8_t replacement) {
  std::string line;
  std::size_t kept = 0;  // the length without trailing blanks
  for (int column = 1; column <= ScreenBuffer::Columns; ++column) {
    const std::uint8_t ch = column == replacedColumn ? replacement : screen.at(column, row).ch;
    const char32_t glyph = Cp437ToUnicode(ch);
    AppendUtf8(line, glyph);
    if (glyph != U' ' && glyph != U'\u00A0') kept = line.size();
  }
  line.resize(kept);
  line.push_back('\n');
  if (failed_) return;
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t count = write(out_, line.data() + done, line.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;  // reported at the next Present
      return;
    }
  }
}

void PlainLineDevice::PrintThrough(const ScreenBuffer& screen, int row) {
  for (int next = printedThrough_ + 1; next <= row; ++next) PrintRow(screen, next);
  printedThrough_ = std::max(printedThrough_, row);
}

void PlainLineDevice::Written(const ScreenBuffer& screen, std::uint8_t byte) {
  const int row = screen.cursorRow;
  const bool bottom = row == screen.rows();
  switch (byte) {
    case 7:
    case 8:
    case 13:
      return;
    case 12:  // the screen was cleared: a new page
      printedThrough_ = 0;
      return;
    case 10:
      wroteAnything_ = true;
      PrintThrough(screen, row);
      break;
    default:
      wroteAnything_ = true;
      if (screen.cursorColumn != ScreenBuffer::Columns) return;
      // The byte fills the row's last column and the cursor wraps: the row
      // is complete with it, before the buffer holds it.
      PrintThrough(screen, row - 1);
      if (printedThrough_ < row) {
        PrintRow(screen, row, ScreenBuffer::Columns, byte);
        printedThrough_ = row;
      }
      break;
  }
  // Leaving the bottom row scrolls the page up by one row.
  if (bottom) printedThrough_ = std::max(printedThrough_ - 1, 0);
}

bool PlainLineDevice::Present(const ScreenBuffer&) { return !failed_; }

void PlainLineDevice::Restore(const ScreenBuffer& screen) {
  if (restored_) return;
  restored_ = true;
  if (!wroteAnything_) return;
  // The cursor's row counts unless the cursor stands at the start of a
  // blank row, as after a line end.
  int last = std::min(screen.cursorRow, screen.rows());
  bool blank = true;
  for (int column = 1; column <= ScreenBuffer::Columns; ++column) {
    const std::uint8_t ch = screen.at(column, last).ch;
    if (ch != ' ' && ch != 0 && ch != 255) blank = false;
  }
  if (screen.cursorColumn == 1 && blank) --last;
  PrintThrough(screen, last);
}

}  // namespace quorvel

/*
 * Turns a screen buffer into the terminal bytes that update the previous frame. Render compares
 * each cell with its copy in last_, sends runs of changes through MoveCursor and AttributeSgr, and
 * records what it sent. The tracked cursor, pen and visibility stand for the terminal's real
 * state, so the returned bytes must reach it completely and in order.
 */
#include "platform/frame_writer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace quorvel {

namespace {

// Unchanged cells shorter than this between two changes are sent again: that
// is cheaper than a cursor move.
constexpr int MergeGap = 6;

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

// Swaps bits 0 and 2 and keeps bit 1: PC 6 (red and green) becomes 3, PC 1 (blue) becomes 4.
int PcToAnsiColour(int pcColour) {
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

// Attribute 0x1E has foreground 14 and background 1: with 16 colours it gives "0;93;44", with 8
// colours "0;1;33;44".
std::string AttributeSgr(std::uint8_t attribute, int colours) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  const bool bright = foreground >= 8;
  std::string out = "\x1b[0;";
  if (bright && colours < 16) out += "1;";
  AppendNumber(out, (bright && colours >= 16 ? 90 : 30) + PcToAnsiColour(foreground & 7));
  out += ';';
  AppendNumber(out, 40 + PcToAnsiColour(background));
  if (blink) out += ";5";
  out += 'm';
  return out;
}

void FrameWriter::MoveCursor(std::string& out, int row, int column) {
  // Positions count from 1, so a tracked column of 0 matches no real target and forces a move.
  if (row == cursorRow_ && column == cursorColumn_) return;
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::string FrameWriter::Render(const ScreenBuffer& screen, int terminalRows, int terminalColumns) {
  std::string out;
  if (!started_ || !known_ || terminalRows != terminalRows_ || terminalColumns != terminalColumns_ ||
      screen.rows() != rows_) {
    // A known base: a cleared terminal, and every cell counted as changed.
    out += "\x1b[0m\x1b[H\x1b[2J";
    started_ = true;
    // A change of size can arrive while the last frame is still known; clearing the flag makes
    // `everything` true below.
    known_ = false;
    // No attribute equals -1, so the first cell painted sends its colours.
    pen_ = -1;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    terminalRows_ = terminalRows;
    terminalColumns_ = terminalColumns;
    rows_ = screen.rows();
    last_.assign(static_cast<std::size_t>(rows_) * ScreenBuffer::Columns, Cell{});
  }
  const bool everything = !known_;
  known_ = true;
  const std::size_t cellsStart = out.size();
  const int cursorVisibleBefore = cursorVisible_;

  const int rows = std::min(screen.rows(), terminalRows);
  const int columns = std::min(ScreenBuffer::Columns, terminalColumns);
  auto lastAt = [&](int column, int row) -> Cell& {
    return last_[static_cast<std::size_t>(row - 1) * ScreenBuffer::Columns + static_cast<std::size_t>(column - 1)];
  };
  auto changed = [&](int column, int row) { return everything || screen.at(column, row) != lastAt(column, row); };

  for (int row = 1; row <= rows; ++row) {
    int column = 1;
    while (column <= columns) {
      if (!changed(column, row)) {
        ++column;
        continue;
      }
      // A run of changes, with short unchanged gaps taken along.
      int end = column;
      // Changes in columns 10 and 16 form one run, and the five cells between are sent again; with
      // 10 and 17 the run ends at 10.
      for (int next = column + 1; next <= columns && next - end <= MergeGap; ++next) {
        if (changed(next, row)) end = next;
      }
      MoveCursor(out, row, column);
      for (int c = column; c <= end; ++c) {
        const Cell cell = screen.at(c, row);
        if (cell.attr != pen_) {
          out += AttributeSgr(cell.attr, colours_);
          pen_ = cell.attr;
        }
        AppendUtf8(out, Cp437ToUnicode(cell.ch));
        lastAt(c, row) = cell;
      }
      // After the terminal's last column the cursor's place depends on the
      // terminal's wrap rules: it is not known.
      cursorColumn_ = end + 1 > terminalColumns ? 0 : end + 1;
      column = end + 1;
    }
  }

  // The hide sequence goes in after any clear but before the first cell. It is skipped when no
  // cell was sent or the cursor is already hidden; an unknown state (-1) hides it too.
  if (out.size() != cellsStart && cursorVisibleBefore != 0) {
    // The cursor hides while it jumps from change to change.
    out.insert(cellsStart, "\x1b[?25l");
    cursorVisible_ = 0;
  }

  const bool cursorOnTerminal = screen.cursorRow <= terminalRows && screen.cursorColumn <= terminalColumns;
  const int visible = !screen.cursorShape.hidden() && cursorOnTerminal ? 1 : 0;
  // The cell runs leave the cursor behind the last change, so it returns to the screen's position
  // before it is shown again.
  if (cursorOnTerminal) MoveCursor(out, screen.cursorRow, screen.cursorColumn);
  if (visible != cursorVisible_) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = visible;
  }
  return out;
}

}  // namespace quorvel

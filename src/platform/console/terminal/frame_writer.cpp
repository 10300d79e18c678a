#include "platform/console/terminal/frame_writer.h"

#include <algorithm>

#include "platform/console/cp437.h"

namespace quorvel {

namespace {

// A PC attribute as SGR state: each field is set by its own parameters.
struct Pen {
  bool bold;       // 8 colours: the bright half of the foreground colours
  int foreground;  // 30-37, or 90-97 for bright with 16 colours or more
  int background;  // 40-47
  bool blink;
};

Pen PenOf(std::uint8_t attribute, int colours) {
  const int foreground = attribute & 0x0F;
  const bool bright = foreground >= 8;
  const bool sixteen = colours >= 16;
  return Pen{bright && !sixteen, (bright && sixteen ? 90 : 30) + PcToAnsiColour(foreground & 7),
             40 + PcToAnsiColour((attribute >> 4) & 7), (attribute & 0x80) != 0};
}

// A CSI sequence of one parameter, left out where it is the default, 1.
std::string Csi(int parameter, char final) {
  std::string out = "\x1b[";
  if (parameter != 1) out += std::to_string(parameter);
  out += final;
  return out;
}

}  // namespace

int PcToAnsiColour(int pcColour) {
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

std::string AttributeSgr(std::uint8_t attribute, int colours) {
  const Pen pen = PenOf(attribute, colours);
  std::string out = "\x1b[0;";
  if (pen.bold) out += "1;";
  out += std::to_string(pen.foreground) + ';' + std::to_string(pen.background);
  if (pen.blink) out += ";5";
  out += 'm';
  return out;
}

std::string SgrChange(int from, std::uint8_t to, int colours) {
  if (from == to) return {};
  std::string full = AttributeSgr(to, colours);
  if (from < 0) return full;
  const Pen was = PenOf(static_cast<std::uint8_t>(from), colours);
  const Pen now = PenOf(to, colours);
  std::string parameters;
  auto add = [&](int parameter) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(parameter);
  };
  if (now.bold != was.bold) add(now.bold ? 1 : 22);
  if (now.foreground != was.foreground) add(now.foreground);
  if (now.background != was.background) add(now.background);
  // Two attributes differ in one parameter at least, so the list is never
  // empty (which would make it a reset).
  if (now.blink != was.blink) add(now.blink ? 5 : 25);
  std::string change = "\x1b[" + parameters + "m";
  return change.size() < full.size() ? change : full;
}

std::string CursorMove(int fromRow, int fromColumn, int row, int column) {
  if (fromRow == row && fromColumn == column) return {};
  // The absolute move always works; a shorter one needs a known place. On a
  // tie the absolute move stays, as it does not depend on that place.
  std::string best = column == 1 ? Csi(row, 'H') : "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (fromRow == row) {
    consider(Csi(column, 'G'));
    consider(column > fromColumn ? Csi(column - fromColumn, 'C') : Csi(fromColumn - column, 'D'));
  } else if (fromRow != 0 && fromColumn == column) {
    consider(row > fromRow ? Csi(row - fromRow, 'B') : Csi(fromRow - row, 'A'));
  }
  return best;
}

bool FrameWriter::DrawnInAlternate(const Cell& cell) const {
  return charset_ == TerminalCharset::Ascii && AsciiGlyphOf(cell, alternate_).alternate;
}

const std::string& FrameWriter::AlternateSwitch(bool inAlternate, bool wanted) const {
  static const std::string none;
  if (inAlternate == wanted) return none;
  return wanted ? alternate_.enter : alternate_.exit;
}

void FrameWriter::AppendCell(std::string& out, int& pen, bool& inAlternate, const Cell& cell) const {
  out += SgrChange(pen, cell.attr, colours_);
  pen = cell.attr;
  if (charset_ == TerminalCharset::Utf8) {
    AppendUtf8(out, Cp437ToUnicode(cell.ch));
    return;
  }
  const AsciiGlyph glyph = AsciiGlyphOf(cell, alternate_);
  out += AlternateSwitch(inAlternate, glyph.alternate);
  inAlternate = glyph.alternate;
  out += glyph.ch;
}

void FrameWriter::GoTo(std::string& out, const ScreenBuffer& screen, int row, int column) {
  std::string move = CursorMove(cursorRow_, cursorColumn_, row, column);
  if (move.empty()) return;
  // The cells between the cursor and the change on its row are unchanged
  // (changes are sent from left to right). Sent again they may cost less
  // than the move; each takes a byte at least.
  if (cursorRow_ == row && cursorColumn_ < column) {
    const Cell& target = screen.at(column, row);
    const bool targetInAlternate = DrawnInAlternate(target);
    // What the change itself costs after each way there: its colour, and
    // its way into or out of the alternate character set.
    auto lead = [&](int pen, bool inAlternate) {
      return SgrChange(pen, target.attr, colours_).size() + AlternateSwitch(inAlternate, targetInAlternate).size();
    };
    const std::size_t viaMove = move.size() + lead(pen_, inAlternate_);
    if (static_cast<std::size_t>(column - cursorColumn_) < viaMove) {
      std::string cells;
      int pen = pen_;
      bool inAlternate = inAlternate_;
      for (int c = cursorColumn_; c < column; ++c) AppendCell(cells, pen, inAlternate, screen.at(c, row));
      if (cells.size() + lead(pen, inAlternate) < viaMove) {
        out += cells;
        pen_ = pen;
        inAlternate_ = inAlternate;
        cursorColumn_ = column;
        return;
      }
    }
  }
  out += move;
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::string FrameWriter::Render(const ScreenBuffer& screen, int terminalRows, int terminalColumns) {
  std::string out;
  if (!started_ || !known_ || terminalRows != terminalRows_ || terminalColumns != terminalColumns_ ||
      screen.rows() != rows_ || screen.columns() != columns_) {
    if (!started_ && charset_ == TerminalCharset::Ascii && alternate_.usable()) {
      // The alternate set is made ready once, and the terminal starts out of
      // it, whatever it was left in before.
      out += alternate_.enable;
      out += alternate_.exit;
    }
    // A known base: a cleared terminal, and every cell counted as changed.
    out += "\x1b[0m\x1b[H\x1b[2J";
    started_ = true;
    known_ = false;
    pen_ = -1;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    terminalRows_ = terminalRows;
    terminalColumns_ = terminalColumns;
    rows_ = screen.rows();
    columns_ = screen.columns();
    last_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), Cell{});
  }
  const bool everything = !known_;
  known_ = true;
  const std::size_t cellsStart = out.size();
  const int cursorVisibleBefore = cursorVisible_;

  const int rows = std::min(screen.rows(), terminalRows);
  const int columns = std::min(columns_, terminalColumns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = screen.at(column, row);
      Cell& last = last_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                         static_cast<std::size_t>(column - 1)];
      if (!everything && cell == last) continue;
      GoTo(out, screen, row, column);
      AppendCell(out, pen_, inAlternate_, cell);
      last = cell;
      if (column == terminalColumns) {
        // After the terminal's last column the cursor's place depends on
        // the terminal's wrap rules: it is not known.
        cursorRow_ = 0;
        cursorColumn_ = 0;
      } else {
        cursorColumn_ = column + 1;
      }
    }
  }

  // The terminal leaves the alternate set with each frame: whatever is
  // written to it next (a bell, the shell's prompt) is plain text.
  out += AlternateSwitch(inAlternate_, false);
  inAlternate_ = false;

  if (out.size() != cellsStart && cursorVisibleBefore != 0) {
    // The cursor hides while it jumps from change to change.
    out.insert(cellsStart, "\x1b[?25l");
    cursorVisible_ = 0;
  }

  const bool cursorOnTerminal = screen.cursorRow <= terminalRows && screen.cursorColumn <= terminalColumns;
  const int visible = !screen.cursorShape.hidden() && cursorOnTerminal ? 1 : 0;
  if (visible) {
    out += CursorMove(cursorRow_, cursorColumn_, screen.cursorRow, screen.cursorColumn);
    cursorRow_ = screen.cursorRow;
    cursorColumn_ = screen.cursorColumn;
  }
  if (visible != cursorVisible_) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = visible;
  }
  return out;
}

}  // namespace quorvel

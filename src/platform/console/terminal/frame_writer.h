#pragma once
// Renders the screen buffer for a terminal as the difference to the frame it
// rendered before: ECMA-48 cursor moves, SGR colours and UTF-8 glyphs, or,
// for a terminal that is not UTF-8, the cells' ASCII glyphs (ascii_glyphs.h)
// with the frame's lines in the terminal's alternate character set. It never
// uses the alternate screen, so the final screen stays in the terminal.
// What it sends is kept short, as a terminal on a slow line shows every byte:
// colours change by the parameters that differ, the cursor moves by the
// shortest sequence, the alternate character set is entered once for a run
// of lines and left only for a cell that is not one, and a short stretch of
// unchanged cells is sent again where that is shorter than a move.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/screen_buffer.h"
#include "platform/console/terminal/ascii_glyphs.h"
#include "platform/console/terminal/terminal_charset.h"

namespace quorvel {

// The SGR sequence of a PC attribute from a full reset, for a terminal whose
// state is not known: "\x1b[0;<fg>;<bg>[;5]m". With 16 or more colours a
// bright foreground is SGR 90-97; with fewer it is bold + 30-37.
std::string AttributeSgr(std::uint8_t attribute, int colours);

// The shortest SGR sequence that turns a terminal that shows attribute
// `from` (-1: not known) into one that shows `to`: only the parameters that
// differ (22 and 25 end bold and blink), or the full reset form where that is
// shorter. Empty when nothing changes.
std::string SgrChange(int from, std::uint8_t to, int colours);

// The shortest sequence that moves the cursor from (fromRow, fromColumn) to
// (row, column); fromRow 0 means that the cursor's place is not known.
std::string CursorMove(int fromRow, int fromColumn, int row, int column);

// The ANSI colour index (0-7) of a PC colour (0-7): the PC counts blue, green,
// red from bit 0, ANSI red, green, blue.
int PcToAnsiColour(int pcColour);

class FrameWriter {
 public:
  // `colours`: the terminal's colour count (terminfo "colors"). A writer for
  // a UTF-8 terminal.
  explicit FrameWriter(int colours) : FrameWriter(colours, TerminalCharset::Utf8, {}) {}
  // `alternate` is used only with TerminalCharset::Ascii.
  FrameWriter(int colours, TerminalCharset charset, AlternateCharset alternate)
      : colours_(colours), charset_(charset), alternate_(std::move(alternate)) {}

  // The bytes that bring a terminal of the given size from the last frame to
  // `screen`. The first frame, and the first after Invalidate() or a change
  // of the terminal's size or the screen's, clears the terminal and paints
  // every cell.
  // Rows and columns beyond the terminal's are not sent. A hidden cursor is
  // left where the drawing ended; it is placed when it shows again.
  std::string Render(const ScreenBuffer& screen, int terminalRows, int terminalColumns);

  // The next frame repaints everything and sets the cursor's visibility
  // again (the terminal's contents and modes are unknown).
  void Invalidate() {
    known_ = false;
    cursorVisible_ = -1;
  }
  bool started() const { return started_; }

 private:
  // Brings the cursor to (row, column) before the cell there is sent.
  void GoTo(std::string& out, const ScreenBuffer& screen, int row, int column);
  // Sends one cell at the cursor, with the colour change and the change of
  // character set it needs; `pen` and `inAlternate` follow the terminal.
  void AppendCell(std::string& out, int& pen, bool& inAlternate, const Cell& cell) const;
  // Whether the cell goes out in the alternate character set.
  bool DrawnInAlternate(const Cell& cell) const;
  // The sequence that enters or leaves the alternate character set; empty
  // when the terminal is in that set already.
  const std::string& AlternateSwitch(bool inAlternate, bool wanted) const;

  int colours_;
  TerminalCharset charset_;
  AlternateCharset alternate_;
  bool started_ = false;
  bool known_ = false;
  int rows_ = 0;     // the size of the screen in last_
  int columns_ = 0;
  int terminalRows_ = 0;
  int terminalColumns_ = 0;
  std::vector<Cell> last_;
  // What the terminal is known to be at: row 0 = the cursor's place unknown.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int pen_ = -1;             // the attribute of the current SGR state, -1 unknown
  bool inAlternate_ = false;  // between the end of one frame and the next it is always false
  int cursorVisible_ = -1;   // -1 unknown
};

}  // namespace quorvel

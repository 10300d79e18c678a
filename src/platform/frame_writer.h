#pragma once
// Renders the screen buffer for a terminal as the difference to the frame it
// rendered before: ECMA-48 cursor moves, SGR colours and UTF-8 glyphs. It
// never uses the alternate screen, so the final screen stays in the terminal.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_buffer.h"

namespace quorvel {

// The SGR sequence of a PC attribute, always from a full reset so that no
// state of an earlier run can leak: "\x1b[0;<fg>;<bg>[;5]m". With 16 or more
// colours a bright foreground is SGR 90-97; with fewer it is bold + 30-37.
std::string AttributeSgr(std::uint8_t attribute, int colours);

// The ANSI colour index (0-7) of a PC colour (0-7): the PC counts blue, green,
// red from bit 0, ANSI red, green, blue.
int PcToAnsiColour(int pcColour);

class FrameWriter {
 public:
  // `colours`: the terminal's colour count (terminfo "colors").
  explicit FrameWriter(int colours) : colours_(colours) {}

  // The bytes that bring a terminal of the given size from the last frame to
  // `screen`. The first frame, and the first after Invalidate() or a change
  // of the terminal's size, clears the terminal and paints every cell.
  // Rows and columns beyond the terminal's are not sent.
  std::string Render(const ScreenBuffer& screen, int terminalRows, int terminalColumns);

  // The next frame repaints everything (the terminal's contents are unknown).
  void Invalidate() { known_ = false; }
  bool started() const { return started_; }

 private:
  void MoveCursor(std::string& out, int row, int column);

  int colours_;
  bool started_ = false;
  bool known_ = false;
  int rows_ = 0;
  int terminalRows_ = 0;
  int terminalColumns_ = 0;
  std::vector<Cell> last_;
  // What the terminal is known to be at: 0 = unknown.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int pen_ = -1;             // the attribute of the current SGR state, -1 unknown
  int cursorVisible_ = -1;   // -1 unknown
};

}  // namespace quorvel

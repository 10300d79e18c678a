/*
 * Replays the bytes that FrameWriter::Render makes from a ScreenBuffer into a small terminal
 * model, then compares the model with the buffer cell by cell. Render sends only what differs from
 * the frames before it, so a writer and its terminal must see the same frames in the same order.
 * Expected glyphs come from Cp437ToUnicode and expected colours from AttributeSgr, so those
 * comparisons prove placement and completeness, while ColourMapping pins the colour bytes
 * themselves. The remaining checks look at the raw bytes: how a frame starts, how long it is, and
 * when it must be empty.
 */
#include "platform/frame_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace quorvel {
namespace {

// Just enough of a terminal to replay what the writer sends: cursor moves,
// erase, SGR, cursor visibility and UTF-8 text. Anything else fails the test,
// so no stray control byte can pass unseen.
class MiniTerminal {
 public:
  // The pen "?" equals no SGR parameter string, so a cell that was never erased or written fails
  // ExpectShows even where its glyph happens to match.
  MiniTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), glyphs_(static_cast<std::size_t>(rows * columns), U'?'),
        pens_(static_cast<std::size_t>(rows * columns), "?") {}

  // Pen, cursor and cells carry over from one call to the next, as on a real terminal. A fatal
  // assertion leaves only the function it stands in, so after a failure inside Csi or Put this
  // loop goes on with the next byte.
  void Replay(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
        // The final byte of a CSI sequence lies in 0x40 to 0x7E, and digits, ';' and '?' lie below
        // that. For ESC [ 5;1H the scan stops at H, and Csi gets "5;1" and 'H'.
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_GE(c, 0x20) << "a raw control byte reached the terminal";
      ASSERT_NE(c, 0x7F) << "a raw DEL reached the terminal";
      // The lead byte gives the length, and the mask keeps its payload bits. For E2 86 90 the
      // length is 3, 0xE2 & 0x0F is 2, and the two following bytes add six bits each: 2, 0x86,
      // 0x2190, the left arrow.
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t ch = length == 1 ? c : (c & (0x7F >> length));
      for (std::size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      // A C1 control arrives as two UTF-8 bytes that both pass the raw byte checks above, so it
      // can only be caught after decoding.
      ASSERT_FALSE(ch >= 0x80 && ch < 0xA0) << "a C1 control reached the terminal";
      Put(ch);
      i += length;
    }
  }

  char32_t Glyph(int column, int row) const { return glyphs_[Index(column, row)]; }
  const std::string& Pen(int column, int row) const { return pens_[Index(column, row)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  // Rows named by cursor moves since the set was last cleared. Text does not add to it, so clear
  // it before a frame to learn which rows that frame addressed.
  std::set<int> rowsMovedTo;

 private:
  // Columns and rows count from 1. On 80 columns, column 3 of row 9 is 8 * 80 + 2 = 642. There is
  // no range check here; Put makes one before it calls this.
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  // There is no automatic wrap: a glyph in the last column leaves column_ one past the edge, and
  // the next glyph fails until a cursor move comes. The writer therefore has to address each new
  // row itself.
  void Put(char32_t ch) {
    ASSERT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_) << "text off the terminal";
    glyphs_[Index(column_, row_)] = ch;
    pens_[Index(column_, row_)] = pen_;
    ++column_;
  }
  void Csi(const std::string& parameters, char final) {
    switch (final) {
      case 'H': {
        // CSI H without parameters means row 1, column 1. With parameters both numbers must be
        // there, row first.
        int r = 1, c = 1;
        if (!parameters.empty()) {
          ASSERT_EQ(std::sscanf(parameters.c_str(), "%d;%d", &r, &c), 2);
        }
        row_ = r;
        column_ = c;
        rowsMovedTo.insert(r);
        return;
      }
      case 'J':
        ASSERT_EQ(parameters, "2");
        std::fill(glyphs_.begin(), glyphs_.end(), U' ');
        // "default" matches no attribute's parameters either, so after an erase the writer must
        // still paint the blank cells with their own attribute. The erase leaves the cursor and
        // the current pen alone.
        std::fill(pens_.begin(), pens_.end(), "default");
        return;
      case 'm':
        // The new parameters replace the old pen instead of adding to it. That fits because the
        // attribute sequences begin with 0, which resets what was set before.
        pen_ = parameters;
        return;
      case 'h':
      case 'l':
        ASSERT_EQ(parameters, "?25");
        cursorVisible_ = final == 'h';
        return;
      default:
        FAIL() << "unexpected sequence CSI " << parameters << final;
    }
  }

  int rows_, columns_;
  std::vector<char32_t> glyphs_;
  std::vector<std::string> pens_;
  std::string pen_ = "default";
  int row_ = 1, column_ = 1;
  // Starts visible, so a hidden cursor in a test can only come from a ?25l that the writer sent.
  bool cursorVisible_ = true;
};

// The SGR parameters of an attribute, as the writer sends them (without
// the leading ESC [ and the final m).
std::string Parameters(std::uint8_t attr, int colours) {
  const std::string sgr = AttributeSgr(attr, colours);
  // Drops two characters in front and one behind: "\x1b[0;37;40m" has 10 characters, and the 7
  // from index 2 are "0;37;40".
  return sgr.substr(2, sgr.size() - 3);
}

// Compares only the first `rows` rows, so the buffer may be taller than the terminal. It stops at
// the first wrong cell and does not look at the cursor.
void ExpectShows(const MiniTerminal& terminal, const ScreenBuffer& screen, int rows, int colours) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= ScreenBuffer::Columns; ++column) {
      const Cell cell = screen.at(column, row);
      ASSERT_EQ(terminal.Glyph(column, row), Cp437ToUnicode(cell.ch)) << column << "," << row;
      ASSERT_EQ(terminal.Pen(column, row), Parameters(cell.attr, colours)) << column << "," << row;
    }
  }
}

TEST(FrameWriter, ColourMapping) {
  // The low four bits are the foreground, the next three the background and the top bit is blink.
  // 0xCA splits into blink, background 4 and foreground 10, which gives 5, 41 and 92. With eight
  // colours the bright foreground becomes 1;32, bold plus the base colour.
  const struct {
    std::uint8_t attr;
    const char* sixteen;
    const char* eight;
  } cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},      // light grey on black
      {0x01, "\x1b[0;34;40m", "\x1b[0;34;40m"},      // PC blue is ANSI 4
      {0x04, "\x1b[0;31;40m", "\x1b[0;31;40m"},      // PC red is ANSI 1
      {0x03, "\x1b[0;36;40m", "\x1b[0;36;40m"},      // cyan
      {0x06, "\x1b[0;33;40m", "\x1b[0;33;40m"},      // brown
      {0x05, "\x1b[0;35;40m", "\x1b[0;35;40m"},      // magenta
      {0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m"},    // dark grey
      {0x09, "\x1b[0;94;40m", "\x1b[0;1;34;40m"},    // light blue
      {0x0C, "\x1b[0;91;40m", "\x1b[0;1;31;40m"},    // light red
      {0x0E, "\x1b[0;93;40m", "\x1b[0;1;33;40m"},    // yellow
      {0x0F, "\x1b[0;97;40m", "\x1b[0;1;37;40m"},    // white
      {0x1B, "\x1b[0;96;44m", "\x1b[0;1;36;44m"},    // light cyan on blue
      {0x1C, "\x1b[0;91;44m", "\x1b[0;1;31;44m"},    // light red on blue
      {0x4F, "\x1b[0;97;41m", "\x1b[0;1;37;41m"},    // white on red
      {0x61, "\x1b[0;34;43m", "\x1b[0;34;43m"},      // blue on brown
      {0x70, "\x1b[0;30;47m", "\x1b[0;30;47m"},      // black on light grey
      {0x8E, "\x1b[0;93;40;5m", "\x1b[0;1;33;40;5m"},  // blinking yellow
      {0xCA, "\x1b[0;92;41;5m", "\x1b[0;1;32;41;5m"},  // blinking light green on red
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AttributeSgr(c.attr, 256), c.sixteen) << int(c.attr);
    // 16 and 256 colours must give the same bytes; only 8 falls back to bold.
    EXPECT_EQ(AttributeSgr(c.attr, 16), c.sixteen) << int(c.attr);
    EXPECT_EQ(AttributeSgr(c.attr, 8), c.eight) << int(c.attr);
  }
}

TEST(FrameWriter, FirstFrameClearsAndPaintsEveryCell) {
  ScreenBuffer screen(25);
  // Opposite corners are set, so a shift by one row or column cannot go unnoticed.
  screen.at(1, 1) = Cell{'H', 0x1F};
  screen.at(80, 25) = Cell{196, 0x07};
  FrameWriter writer(256);
  const std::string bytes = writer.Render(screen, 25, 80);
  // rfind with position 0 can match only at the start, so this is a prefix test. The reset comes
  // before the erase because many terminals erase with the current background colour.
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts from a cleared terminal";
  EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  MiniTerminal terminal(25, 80);
  terminal.Replay(bytes);
  ExpectShows(terminal, screen, 25, 256);
  EXPECT_EQ(writer.Render(screen, 25, 80), "") << "an unchanged screen sends nothing";
}

TEST(FrameWriter, ChangingTwoRowsSendsAboutTwoRows) {
  ScreenBuffer screen(25);
  // Rows hold the letters 'b' to 'z', one letter each, so a row painted in the wrong place shows.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) screen.at(column, row) = Cell{static_cast<std::uint8_t>('a' + row), 0x17};
  FrameWriter writer(256);
  MiniTerminal terminal(25, 80);
  terminal.Replay(writer.Render(screen, 25, 80));

  for (int column = 1; column <= 80; ++column) {
    screen.at(column, 5) = Cell{'X', 0x1E};
    screen.at(column, 9) = Cell{205, 0x1B};
  }
  // The cursor rests in one of the changed rows. Its final move then adds no third row to
  // rowsMovedTo.
  screen.cursorRow = 9;
  screen.cursorColumn = 3;
  terminal.rowsMovedTo.clear();
  const std::string bytes = writer.Render(screen, 25, 80);
  // 80 one-byte glyphs and 80 three-byte glyphs, two SGRs, a few moves.
  EXPECT_LT(bytes.size(), 80u + 240u + 80u);
  terminal.Replay(bytes);
  EXPECT_EQ(terminal.rowsMovedTo, (std::set<int>{5, 9}));
  ExpectShows(terminal, screen, 25, 256);
  EXPECT_EQ(terminal.row(), 9);
  EXPECT_EQ(terminal.column(), 3);
}

TEST(FrameWriter, ControlBytesInCellsNeverReachTheTerminalRaw) {
  ScreenBuffer screen(25);
  // Lays the 256 byte values out 80 to a row: byte 255 lands in column 16 of row 4.
  for (int i = 0; i < 256; ++i) screen.at(1 + i % 80, 1 + i / 80) = Cell{static_cast<std::uint8_t>(i), 0x07};
  FrameWriter writer(8);
  MiniTerminal terminal(25, 80);
  terminal.Replay(writer.Render(screen, 25, 80));
  ExpectShows(terminal, screen, 25, 8);
  // ExpectShows takes its glyphs from Cp437ToUnicode, so this one literal ties the table to a
  // known character.
  EXPECT_EQ(terminal.Glyph(28, 1), U'←');  // byte 27, ESC
}

TEST(FrameWriter, RandomChangesKeepTheTerminalEqualToTheBuffer) {
  // The fixed seed brings a failing frame back on the next run.
  std::mt19937 random(7);
  for (int colours : {8, 256}) {
    ScreenBuffer screen(25);
    FrameWriter writer(colours);
    MiniTerminal terminal(25, 80);
    // One writer and one terminal live through all 200 frames, so a cell that one frame forgets
    // stays wrong and is found. A frame may also have no cell changes at all, when `changes` is 0.
    for (int frame = 0; frame < 200; ++frame) {
      const int changes = static_cast<int>(random() % 40);
      for (int k = 0; k < changes; ++k) {
        screen.at(1 + static_cast<int>(random() % 80), 1 + static_cast<int>(random() % 25)) =
            Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
      }
      screen.cursorColumn = 1 + static_cast<int>(random() % 80);
      screen.cursorRow = 1 + static_cast<int>(random() % 25);
      screen.cursorShape = random() % 2 ? NormalCursor : HiddenCursor;
      terminal.Replay(writer.Render(screen, 25, 80));
      ExpectShows(terminal, screen, 25, colours);
      // The position must be right for a hidden cursor too, not only for a visible one.
      ASSERT_EQ(terminal.row(), screen.cursorRow);
      ASSERT_EQ(terminal.column(), screen.cursorColumn);
      ASSERT_EQ(terminal.cursorVisible(), !screen.cursorShape.hidden());
    }
  }
}

TEST(FrameWriter, NewTerminalSizeRepaintsAndRowsBeyondItAreNotSent) {
  ScreenBuffer screen(50);
  for (int row = 1; row <= 50; ++row) screen.at(1, row) = Cell{'r', 0x07};
  screen.cursorRow = 40;
  FrameWriter writer(256);
  MiniTerminal small(25, 80);
  small.Replay(writer.Render(screen, 25, 80));
  ExpectShows(small, screen, 25, 256);
  EXPECT_FALSE(small.cursorVisible()) << "the cursor lies below the terminal";
  // The set is sorted, so its last element is the lowest row on the screen that was addressed.
  EXPECT_LE(*small.rowsMovedTo.rbegin(), 25);

  const std::string bytes = writer.Render(screen, 50, 80);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  // A fresh terminal knows nothing of the first frame, so it matches only if the new size made the
  // writer send all 50 rows again.
  MiniTerminal large(50, 80);
  large.Replay(bytes);
  ExpectShows(large, screen, 50, 256);
  EXPECT_TRUE(large.cursorVisible());

  // Without this call the same screen at the same size would render to an empty string.
  writer.Invalidate();
  EXPECT_NE(writer.Render(screen, 50, 80).find("\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace quorvel

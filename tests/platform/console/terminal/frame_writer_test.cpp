#include "platform/console/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/terminal/ascii_glyphs.h"

namespace quorvel {
namespace {

// Just enough of a terminal to replay what the writer sends: cursor moves,
// erase, SGR, cursor visibility, UTF-8 text, and the VT100 line-drawing set
// (designated to G0 by ESC ( 0, or to G1 by ESC ) 0 and shifted in by SO).
// Anything else fails the test, so no stray control byte can pass unseen.
// SGR is kept as its meaning (bold, colours, blink), so that a change sent
// as a difference must come out as the full form would. After text in the
// last column the cursor's place differs between terminals: the replay then
// fails on anything but an absolute move.
class MiniTerminal {
 public:
  struct Pen {
    bool bold = false;
    int foreground = 39;  // 39 and 49: the terminal's default colours
    int background = 49;
    bool blink = false;
    bool operator==(const Pen&) const = default;
  };

  MiniTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), glyphs_(static_cast<std::size_t>(rows * columns), U'?'),
        pens_(static_cast<std::size_t>(rows * columns), Pen{true, -1, -1, true}) {}

  void Replay(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
        ASSERT_TRUE(bytes[i + 2] == '0' || bytes[i + 2] == 'B') << "an unknown character set";
        (bytes[i + 1] == '(' ? g0Lines_ : g1Lines_) = bytes[i + 2] == '0';
        i += 3;
        continue;
      }
      if (c == 0x0E || c == 0x0F) {
        shifted_ = c == 0x0E;
        ++i;
        continue;
      }
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_GE(c, 0x20) << "a raw control byte reached the terminal";
      ASSERT_NE(c, 0x7F) << "a raw DEL reached the terminal";
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t ch = length == 1 ? c : (c & (0x7F >> length));
      for (std::size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      ASSERT_FALSE(ch >= 0x80 && ch < 0xA0) << "a C1 control reached the terminal";
      if (shifted_ ? g1Lines_ : g0Lines_) ch = LineGlyph(ch);
      Put(ch);
      i += length;
    }
  }

  // The pen that an SGR sequence leaves on a reset terminal.
  static Pen PenAfter(const std::string& sgr) {
    MiniTerminal terminal(1, 1);
    terminal.Replay(sgr);
    return terminal.pen_;
  }

  char32_t Glyph(int column, int row) const { return glyphs_[Index(column, row)]; }
  const Pen& PenAt(int column, int row) const { return pens_[Index(column, row)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  // Whether text now goes out in the line-drawing set.
  bool drawingLines() const { return shifted_ ? g1Lines_ : g0Lines_; }
  std::set<int> rowsMovedTo;

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  // A character in the VT100 line-drawing set: the writer sends only the
  // lines there.
  static char32_t LineGlyph(char32_t ch) {
    static const std::map<char32_t, char32_t> Lines = {
        {'j', U'┘'}, {'k', U'┐'}, {'l', U'┌'}, {'m', U'└'}, {'n', U'┼'}, {'q', U'─'},
        {'t', U'├'}, {'u', U'┤'}, {'v', U'┴'}, {'w', U'┬'}, {'x', U'│'},
    };
    const auto line = Lines.find(ch);
    EXPECT_NE(line, Lines.end()) << "a character that is no line in the line-drawing set: " << static_cast<int>(ch);
    return line == Lines.end() ? U'!' : line->second;
  }
  void Put(char32_t ch) {
    ASSERT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_) << "text off the terminal";
    glyphs_[Index(column_, row_)] = ch;
    pens_[Index(column_, row_)] = pen_;
    if (column_ == columns_) {
      row_ = column_ = 0;  // wraps, or waits to wrap: not known
    } else {
      ++column_;
    }
  }
  void MoveTo(int row, int column) {
    ASSERT_TRUE(row >= 1 && row <= rows_ && column >= 1 && column <= columns_)
        << "a move to " << row << "," << column << " is off the terminal";
    row_ = row;
    column_ = column;
    rowsMovedTo.insert(row);
  }
  void Sgr(int parameter) {
    if (parameter == 0) {
      pen_ = Pen{};
    } else if (parameter == 1 || parameter == 22) {
      pen_.bold = parameter == 1;
    } else if (parameter == 5 || parameter == 25) {
      pen_.blink = parameter == 5;
    } else if ((parameter >= 30 && parameter <= 37) || (parameter >= 90 && parameter <= 97)) {
      pen_.foreground = parameter;
    } else if (parameter >= 40 && parameter <= 47) {
      pen_.background = parameter;
    } else {
      FAIL() << "unexpected SGR parameter " << parameter;
    }
  }
  void Csi(const std::string& text, char final) {
    if (final == 'h' || final == 'l') {
      ASSERT_EQ(text, "?25");
      cursorVisible_ = final == 'h';
      return;
    }
    // Parameters as ECMA-48 reads them: an empty one is 0, the default.
    std::vector<int> parameters(1, 0);
    for (char c : text) {
      if (c == ';') {
        parameters.push_back(0);
      } else {
        ASSERT_TRUE(c >= '0' && c <= '9') << "CSI " << text << final;
        parameters.back() = parameters.back() * 10 + (c - '0');
      }
    }
    const int first = std::max(parameters[0], 1);
    if (final == 'A' || final == 'B' || final == 'C' || final == 'D' || final == 'G') {
      ASSERT_EQ(parameters.size(), 1u) << "CSI " << text << final;
      ASSERT_NE(row_, 0) << "a move relative to an unknown place: CSI " << text << final;
    }
    switch (final) {
      case 'H':
        ASSERT_LE(parameters.size(), 2u);
        MoveTo(first, parameters.size() == 2 ? std::max(parameters[1], 1) : 1);
        return;
      case 'A': MoveTo(row_ - first, column_); return;
      case 'B': MoveTo(row_ + first, column_); return;
      case 'C': MoveTo(row_, column_ + first); return;
      case 'D': MoveTo(row_, column_ - first); return;
      case 'G': MoveTo(row_, first); return;
      case 'J':
        ASSERT_EQ(text, "2");
        std::fill(glyphs_.begin(), glyphs_.end(), U' ');
        std::fill(pens_.begin(), pens_.end(), pen_);
        return;
      case 'm':
        for (int parameter : parameters) Sgr(parameter);
        return;
      default:
        FAIL() << "unexpected sequence CSI " << text << final;
    }
  }

  int rows_, columns_;
  std::vector<char32_t> glyphs_;
  std::vector<Pen> pens_;
  Pen pen_;
  int row_ = 1, column_ = 1;
  bool cursorVisible_ = true;
  bool g0Lines_ = false, g1Lines_ = false, shifted_ = false;
};

// The alternate character sets of three terminfo entries: xterm's (ESC ( 0),
// vt100's (SO, after ESC ) 0), and one with neither acsc nor smacs.
AlternateCharset XtermLines() {
  return ParseAlternateCharset("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", nullptr);
}
AlternateCharset Vt100Lines() {
  return ParseAlternateCharset("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f",
                               "\x1b(B\x1b)0");
}
AlternateCharset NoLines() { return ParseAlternateCharset(nullptr, nullptr, nullptr, nullptr); }

// What the terminal must show for a cell: its UTF-8 glyph, or on a terminal
// that is not UTF-8 its ASCII form, with the lines in the line-drawing set
// where the terminal has one.
char32_t Utf8Shown(const Cell& cell) { return Cp437ToUnicode(cell.ch); }

char32_t AsciiShown(const Cell& cell, bool withLines) {
  if (cell.ch >= 0x20 && cell.ch < 0x7F) return cell.ch;
  if (cell.data) return U'?';
  switch (cell.ch) {
    case 0: return U' ';
    case 16: return U'>';
    case 17: return U'<';
    case 251: return U'v';
    case 167: return U'o';
    case 196: return withLines ? U'─' : U'-';
    case 179: return withLines ? U'│' : U'|';
    case 218: case 191: case 192: case 217: case 195: case 180: case 193: case 194: case 197:
      return withLines ? Cp437ToUnicode(cell.ch) : U'+';
    default: return U'?';
  }
}

using ShownGlyph = std::function<char32_t(const Cell&)>;

ShownGlyph AsciiWith(bool lines) {
  return [lines](const Cell& cell) { return AsciiShown(cell, lines); };
}

std::size_t BytesAbove7F(const std::string& bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }));
}

// Checks every cell of the terminal against the buffer: the glyph, and the
// colours of the attribute's full SGR form (pinned by ColourMapping).
void ExpectShows(const MiniTerminal& terminal, const ScreenBuffer& screen, int rows, int colours,
                 int columns = ScreenBuffer::StandardColumns, const ShownGlyph& shown = Utf8Shown) {
  std::array<MiniTerminal::Pen, 256> pens;
  for (int attr = 0; attr < 256; ++attr) pens[attr] = MiniTerminal::PenAfter(AttributeSgr(static_cast<std::uint8_t>(attr), colours));
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = screen.at(column, row);
      ASSERT_EQ(terminal.Glyph(column, row), shown(cell)) << column << "," << row << " byte " << int(cell.ch)
                                                          << (cell.data ? " (data)" : "");
      ASSERT_TRUE(terminal.PenAt(column, row) == pens[cell.attr])
          << column << "," << row << " attribute " << int(cell.attr);
    }
  }
}

TEST(FrameWriter, ColourMapping) {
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
    EXPECT_EQ(AttributeSgr(c.attr, 16), c.sixteen) << int(c.attr);
    EXPECT_EQ(AttributeSgr(c.attr, 8), c.eight) << int(c.attr);
  }
}

TEST(FrameWriter, FirstFrameClearsAndPaintsEveryCell) {
  ScreenBuffer screen(25);
  screen.at(1, 1) = Cell{'H', 0x1F};
  screen.at(80, 25) = Cell{196, 0x07};
  FrameWriter writer(256);
  const std::string bytes = writer.Render(screen, 25, 80);
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts from a cleared terminal";
  EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  MiniTerminal terminal(25, 80);
  terminal.Replay(bytes);
  ExpectShows(terminal, screen, 25, 256);
  EXPECT_EQ(writer.Render(screen, 25, 80), "") << "an unchanged screen sends nothing";
}

TEST(FrameWriter, ChangingTwoRowsSendsAboutTwoRows) {
  ScreenBuffer screen(25);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) screen.at(column, row) = Cell{static_cast<std::uint8_t>('a' + row), 0x17};
  FrameWriter writer(256);
  MiniTerminal terminal(25, 80);
  terminal.Replay(writer.Render(screen, 25, 80));

  for (int column = 1; column <= 80; ++column) {
    screen.at(column, 5) = Cell{'X', 0x1E};
    screen.at(column, 9) = Cell{205, 0x1B};
  }
  screen.cursorRow = 9;
  screen.cursorColumn = 3;
  terminal.rowsMovedTo.clear();
  const std::string bytes = writer.Render(screen, 25, 80);
  // 80 one-byte glyphs and 80 three-byte glyphs; two moves, two colour
  // changes, and the cursor hidden, placed and shown take the rest.
  EXPECT_LE(bytes.size(), 80u + 240u + 40u);
  terminal.Replay(bytes);
  EXPECT_EQ(terminal.rowsMovedTo, (std::set<int>{5, 9}));
  ExpectShows(terminal, screen, 25, 256);
  EXPECT_EQ(terminal.row(), 9);
  EXPECT_EQ(terminal.column(), 3);
}

TEST(FrameWriter, ControlBytesInCellsNeverReachTheTerminalRaw) {
  ScreenBuffer screen(25);
  for (int i = 0; i < 256; ++i) screen.at(1 + i % 80, 1 + i / 80) = Cell{static_cast<std::uint8_t>(i), 0x07};
  FrameWriter writer(8);
  MiniTerminal terminal(25, 80);
  terminal.Replay(writer.Render(screen, 25, 80));
  ExpectShows(terminal, screen, 25, 8);
  EXPECT_EQ(terminal.Glyph(28, 1), U'←');  // byte 27, ESC
}

// Every byte, as the program's own glyph (rows 1 to 4) and as a byte of
// RA's data (rows 5 to 8).
ScreenBuffer EveryByteOwnAndAsData() {
  ScreenBuffer screen(25);
  for (int i = 0; i < 256; ++i) {
    screen.at(1 + i % 80, 1 + i / 80) = Cell{static_cast<std::uint8_t>(i), 0x07, false};
    screen.at(1 + i % 80, 5 + i / 80) = Cell{static_cast<std::uint8_t>(i), 0x07, true};
  }
  return screen;
}

TEST(FrameWriter, AsciiTerminalsGetNoByteAbove7F) {
  const struct {
    const char* what;
    AlternateCharset lines;
    bool drawsLines;
  } cases[] = {
      {"xterm's line-drawing set", XtermLines(), true},
      {"vt100's line-drawing set", Vt100Lines(), true},
      {"no line-drawing set", NoLines(), false},
  };
  const ScreenBuffer screen = EveryByteOwnAndAsData();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameWriter writer(8, TerminalCharset::Ascii, c.lines);
    const std::string bytes = writer.Render(screen, 25, 80);
    EXPECT_EQ(BytesAbove7F(bytes), 0u);
    MiniTerminal terminal(25, 80);
    terminal.Replay(bytes);
    EXPECT_FALSE(terminal.drawingLines()) << "the frame ends in the normal character set";
    ExpectShows(terminal, screen, 25, 8, 80, AsciiWith(c.drawsLines));
    EXPECT_EQ(terminal.Glyph(197 % 80 + 1, 5 + 197 / 80), U'?') << "a data byte 197 is no line";
  }
}

TEST(FrameWriter, Utf8TerminalsShowDataAsTheProgramsOwnGlyphs) {
  ScreenBuffer own = EveryByteOwnAndAsData();
  ScreenBuffer data = own;
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 80; ++column) {
      own.at(column, row + 4).data = false;
      data.at(column, row).data = true;
    }
  }
  FrameWriter plain(256);
  FrameWriter withLines(256, TerminalCharset::Utf8, XtermLines());
  const std::string bytes = plain.Render(own, 25, 80);
  EXPECT_EQ(withLines.Render(data, 25, 80), bytes) << "byte for byte as without the marks and the set";
  MiniTerminal terminal(25, 80);
  terminal.Replay(bytes);
  ExpectShows(terminal, data, 25, 256);
}

// A row of lines with letters among them, and one more line after a gap
// that a move crosses, each a change after a blank frame.
TEST(FrameWriter, AsciiTerminalsDrawLinesInTheirAlternateSetOrAsPlainCharacters) {
  const char* xtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const struct {
    const char* what;
    AlternateCharset lines;
    const char* firstFrameStart;
    const char* change;
  } cases[] = {
      {"xterm: ESC ( 0 and ESC ( B, once for each run of lines", XtermLines(), "\x1b(B\x1b[0m\x1b[H\x1b[2J",
       "\x1b[5H\x1b(0lqqk\x1b(Ba\x1b(0x\x1b(Bb\x1b(0tnu\x1b[9Cq\x1b(B"},
      {"vt100: SO and SI, the set made ready first", Vt100Lines(), "\x1b(B\x1b)0\x0f\x1b[0m\x1b[H\x1b[2J",
       "\x1b[5H\x0elqqk\x0f" "a\x0ex\x0f" "b\x0etnu\x1b[9Cq\x0f"},
      {"padding is not sent", ParseAlternateCharset(xtermAcsc, "\x1b(0$<2>", "\x1b(B$<4/>", "\x1b)0$<1.5*>"),
       "\x1b)0\x1b(B\x1b[0m\x1b[H\x1b[2J", "\x1b[5H\x1b(0lqqk\x1b(Ba\x1b(0x\x1b(Bb\x1b(0tnu\x1b[9Cq\x1b(B"},
      {"the terminal's own characters for the lines; those acsc lacks as plain ones",
       ParseAlternateCharset("qQxXlLkK", "\x1b(0", "\x1b(B", nullptr), "\x1b(B\x1b[0m\x1b[H\x1b[2J",
       "\x1b[5H\x1b(0LQQK\x1b(Ba\x1b(0X\x1b(Bb+++\x1b[9C\x1b(0Q\x1b(B"},
      {"no acsc", NoLines(), "\x1b[0m\x1b[H\x1b[2J", "\x1b[5H+--+a|b+++\x1b[9C-"},
      {"acsc without smacs", ParseAlternateCharset(xtermAcsc, nullptr, "\x1b(B", nullptr), "\x1b[0m\x1b[H\x1b[2J",
       "\x1b[5H+--+a|b+++\x1b[9C-"},
      {"acsc of 8-bit characters (code page 437's own)",
       ParseAlternateCharset("j\331k\277l\332m\300n\305q\304t\303u\264v\301w\302x\263", "\x1b[11m", "\x1b[10m", nullptr),
       "\x1b[0m\x1b[H\x1b[2J", "\x1b[5H+--+a|b+++\x1b[9C-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBuffer screen(25);
    screen.cursorShape = HiddenCursor;
    FrameWriter writer(8, TerminalCharset::Ascii, c.lines);
    const std::string first = writer.Render(screen, 25, 80);
    EXPECT_EQ(first.rfind(c.firstFrameStart, 0), 0u) << first.substr(0, 20);
    const std::uint8_t row[] = {218, 196, 196, 191, 'a', 179, 'b', 195, 197, 180};
    for (std::size_t i = 0; i < std::size(row); ++i) screen.at(1 + static_cast<int>(i), 5).ch = row[i];
    screen.at(20, 5).ch = 196;
    EXPECT_EQ(writer.Render(screen, 25, 80), c.change);
  }
}

// Two changes on row 5 with one unchanged cell between them: sent again,
// that cell takes the terminal into or out of the line-drawing set where
// the second change needs it so, which costs less than a move and a switch.
TEST(FrameWriter, AsciiTerminalsSendAShortGapAgainInTheSetItNeeds) {
  const struct {
    const char* what;
    std::uint8_t before[3];
    std::uint8_t after[3];
    const char* expected;
  } cases[] = {
      {"into the set", {'a', 196, 'a'}, {'b', 196, 179}, "\x1b[5Hb\x1b(0qx\x1b(B"},
      {"out of the set", {'a', 'b', 'a'}, {196, 'b', 'c'}, "\x1b[5H\x1b(0q\x1b(Bbc"},
      {"within the set", {196, 196, 196}, {179, 196, 179}, "\x1b[5H\x1b(0xqx\x1b(B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBuffer screen(25);
    screen.cursorShape = HiddenCursor;
    for (int i = 0; i < 3; ++i) screen.at(1 + i, 5).ch = c.before[i];
    FrameWriter writer(8, TerminalCharset::Ascii, XtermLines());
    MiniTerminal terminal(25, 80);
    terminal.Replay(writer.Render(screen, 25, 80));
    for (int i = 0; i < 3; ++i) screen.at(1 + i, 5).ch = c.after[i];
    const std::string bytes = writer.Render(screen, 25, 80);
    EXPECT_EQ(bytes, c.expected);
    terminal.Replay(bytes);
    ExpectShows(terminal, screen, 25, 8, 80, AsciiWith(true));
  }
}

TEST(FrameWriter, RandomChangesKeepTheTerminalEqualToTheBuffer) {
  // Changes all over the screen, and changes crowded into a small block,
  // where short gaps, moves along a row and up or down a column abound; on a
  // terminal of the screen's size and on a smaller one.
  // On an ASCII terminal the lines and the stand-ins come often, so that
  // runs of lines begin and end everywhere: beside moves, colour changes and
  // cells sent again.
  const struct {
    int colours, terminalRows, terminalColumns, blockRows, blockColumns;
    TerminalCharset charset = TerminalCharset::Utf8;
    AlternateCharset (*lines)() = NoLines;
    bool drawsLines = false;
  } runs[] = {
      {8, 25, 80, 25, 80},  {256, 25, 80, 25, 80}, {8, 25, 80, 4, 9},
      {256, 25, 80, 4, 9}, {256, 24, 60, 25, 80}, {8, 24, 60, 6, 12},
      {8, 25, 80, 4, 9, TerminalCharset::Ascii, XtermLines, true},
      {256, 25, 80, 25, 80, TerminalCharset::Ascii, Vt100Lines, true},
      {256, 24, 60, 6, 12, TerminalCharset::Ascii, XtermLines, true},
      {8, 25, 80, 4, 9, TerminalCharset::Ascii, NoLines, false},
  };
  constexpr std::uint8_t Frequent[] = {196, 179, 218, 191, 195, 197, 16, 17, 'a', ' '};
  std::mt19937 random(7);
  for (const auto& run : runs) {
    const bool ascii = run.charset == TerminalCharset::Ascii;
    SCOPED_TRACE(testing::Message() << run.colours << " colours, terminal " << run.terminalRows << "x"
                                    << run.terminalColumns << ", block " << run.blockRows << "x" << run.blockColumns
                                    << (ascii ? ", ASCII" : ", UTF-8") << (run.drawsLines ? " with lines" : ""));
    ScreenBuffer screen(25);
    FrameWriter writer(run.colours, run.charset, run.lines());
    const ShownGlyph shown = ascii ? AsciiWith(run.drawsLines) : ShownGlyph(Utf8Shown);
    MiniTerminal terminal(run.terminalRows, run.terminalColumns);
    const int top = 1 + static_cast<int>(random() % static_cast<unsigned>(26 - run.blockRows));
    const int left = 1 + static_cast<int>(random() % static_cast<unsigned>(81 - run.blockColumns));
    for (int frame = 0; frame < 200; ++frame) {
      const int changes = static_cast<int>(random() % 40);
      for (int k = 0; k < changes; ++k) {
        // Mostly a new attribute, sometimes a new glyph alone.
        Cell& cell = screen.at(left + static_cast<int>(random() % static_cast<unsigned>(run.blockColumns)),
                               top + static_cast<int>(random() % static_cast<unsigned>(run.blockRows)));
        cell.ch = ascii && random() % 2 == 0 ? Frequent[random() % std::size(Frequent)]
                                             : static_cast<std::uint8_t>(random());
        cell.data = random() % 4 == 0;
        if (random() % 4 != 0) cell.attr = static_cast<std::uint8_t>(random());
      }
      screen.cursorColumn = 1 + static_cast<int>(random() % 80);
      screen.cursorRow = 1 + static_cast<int>(random() % 25);
      screen.cursorShape = random() % 2 ? NormalCursor : HiddenCursor;
      const std::string bytes = writer.Render(screen, run.terminalRows, run.terminalColumns);
      if (ascii) {
        ASSERT_EQ(BytesAbove7F(bytes), 0u);
      }
      terminal.Replay(bytes);
      ASSERT_FALSE(terminal.drawingLines()) << "a frame ends in the normal character set";
      ExpectShows(terminal, screen, std::min(25, run.terminalRows), run.colours, run.terminalColumns, shown);
      const bool onTerminal = screen.cursorRow <= run.terminalRows && screen.cursorColumn <= run.terminalColumns;
      ASSERT_EQ(terminal.cursorVisible(), !screen.cursorShape.hidden() && onTerminal);
      if (terminal.cursorVisible()) {
        ASSERT_EQ(terminal.row(), screen.cursorRow);
        ASSERT_EQ(terminal.column(), screen.cursorColumn);
      }
    }
  }
}

TEST(FrameWriter, CursorMovesTakeTheShortestForm) {
  const struct {
    int fromRow, fromColumn, row, column;
    const char* expected;
  } cases[] = {
      {3, 5, 3, 5, ""},
      {0, 0, 7, 5, "\x1b[7;5H"},
      {0, 5, 7, 5, "\x1b[7;5H"},  // an unknown place: absolute, though in the same column
      {5, 7, 12, 1, "\x1b[12H"},
      {1, 9, 1, 1, "\x1b[H"},
      {3, 10, 3, 11, "\x1b[C"},
      {3, 20, 3, 12, "\x1b[8D"},
      {3, 20, 3, 2, "\x1b[2G"},
      {3, 40, 9, 40, "\x1b[6B"},
      {9, 40, 8, 40, "\x1b[A"},
      {9, 40, 8, 41, "\x1b[8;41H"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CursorMove(c.fromRow, c.fromColumn, c.row, c.column), c.expected)
        << c.fromRow << "," << c.fromColumn << " to " << c.row << "," << c.column;
  }
}

// One change after a frame of 'a' in one attribute (but for one yellow cell
// at 41,14), with the cursor hidden: exactly the bytes that the change needs.
TEST(FrameWriter, SendsOnlyWhatChanged) {
  const struct {
    const char* what;
    int colours;
    std::uint8_t base;
    std::function<void(ScreenBuffer&)> change;
    const char* expected;
  } cases[] = {
      {"a foreground", 256, 0x17, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x1E; }, "\x1b[12;40H\x1b[93ma"},
      {"a background", 256, 0x17, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x47; }, "\x1b[12;40H\x1b[41ma"},
      {"bright to dim on 8 colours", 8, 0x1F, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x17; }, "\x1b[12;40H\x1b[22ma"},
      {"dim to bright on 8 colours", 8, 0x17, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x1F; }, "\x1b[12;40H\x1b[1ma"},
      {"bright to bright on 8 colours", 8, 0x1F, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x1E; }, "\x1b[12;40H\x1b[33ma"},
      {"blink off", 256, 0x97, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x17; }, "\x1b[12;40H\x1b[25ma"},
      {"blink on", 8, 0x17, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x97; }, "\x1b[12;40H\x1b[5ma"},
      {"all of it, where the reset is shorter", 8, 0x9F, [](ScreenBuffer& s) { s.at(40, 12).attr = 0x40; },
       "\x1b[12;40H\x1b[0;30;41ma"},
      {"a glyph, at the start of a row", 256, 0x17, [](ScreenBuffer& s) { s.at(1, 12).ch = 'b'; }, "\x1b[12Hb"},
      {"the next column: no move", 256, 0x17,
       [](ScreenBuffer& s) { s.at(40, 12).ch = s.at(41, 12).ch = 'b'; }, "\x1b[12;40Hbb"},
      {"a short gap: sent again", 256, 0x17,
       [](ScreenBuffer& s) { s.at(40, 12).ch = s.at(43, 12).ch = 'b'; }, "\x1b[12;40Hbaab"},
      {"a long gap: moved over", 256, 0x17,
       [](ScreenBuffer& s) { s.at(10, 12).ch = s.at(30, 12).ch = 'b'; }, "\x1b[12;10Hb\x1b[30Gb"},
      {"a gap of another colour: moved over", 256, 0x17,
       [](ScreenBuffer& s) { s.at(40, 14).ch = s.at(42, 14).ch = 'b'; }, "\x1b[14;40Hb\x1b[Cb"},
      {"a gap in the colour of the change: sent again", 256, 0x17,
       [](ScreenBuffer& s) {
         s.at(40, 14).ch = 'b';
         s.at(42, 14) = Cell{'b', 0x1E};  // the colour of the cell before it
       },
       "\x1b[14;40Hb\x1b[93mab"},
      {"down a row in the cursor's column", 256, 0x17,
       [](ScreenBuffer& s) { s.at(40, 12).ch = s.at(41, 13).ch = 'b'; }, "\x1b[12;40Hb\x1b[Bb"},
      {"after the last column: an absolute move", 256, 0x17,
       [](ScreenBuffer& s) { s.at(80, 12).ch = s.at(1, 13).ch = 'b'; }, "\x1b[12;80Hb\x1b[13Hb"},
      {"a hidden cursor that moves: nothing", 256, 0x17,
       [](ScreenBuffer& s) {
         s.cursorRow = 20;
         s.cursorColumn = 30;
       },
       ""},
      {"a cursor that shows: placed", 256, 0x17,
       [](ScreenBuffer& s) {
         s.at(40, 12).ch = 'b';
         s.cursorShape = NormalCursor;
         s.cursorRow = 12;
         s.cursorColumn = 38;
       },
       "\x1b[12;40Hb\x1b[3D\x1b[?25h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBuffer screen(25);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) screen.at(column, row) = Cell{'a', c.base};
    screen.at(41, 14).attr = 0x1E;  // sent again, it would cost two colour changes
    screen.cursorShape = HiddenCursor;
    FrameWriter writer(c.colours);
    MiniTerminal terminal(25, 80);
    terminal.Replay(writer.Render(screen, 25, 80));
    c.change(screen);
    const std::string bytes = writer.Render(screen, 25, 80);
    EXPECT_EQ(bytes, c.expected);
    terminal.Replay(bytes);
    ExpectShows(terminal, screen, 25, c.colours);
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
  EXPECT_LE(*small.rowsMovedTo.rbegin(), 25);

  const std::string bytes = writer.Render(screen, 50, 80);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  MiniTerminal large(50, 80);
  large.Replay(bytes);
  ExpectShows(large, screen, 50, 256);
  EXPECT_TRUE(large.cursorVisible());

  writer.Invalidate();
  EXPECT_NE(writer.Render(screen, 50, 80).find("\x1b[2J"), std::string::npos);
}

// After the terminal was given back for a while (a suspension), it may show
// anything, and its cursor: the next frame paints every cell and hides the
// cursor again if the screen's is hidden.
TEST(FrameWriter, AfterInvalidateTheCursorIsHiddenAgain) {
  ScreenBuffer screen(25);
  screen.at(1, 1) = Cell{'x', 0x1E};
  screen.cursorShape = HiddenCursor;
  FrameWriter writer(256);
  MiniTerminal terminal(25, 80);
  terminal.Replay(writer.Render(screen, 25, 80));
  ASSERT_FALSE(terminal.cursorVisible());
  terminal.Replay("\x1b[0m\x1b[?25h\x1b[25;1H$ fg");  // what the program and the shell wrote meanwhile
  ASSERT_TRUE(terminal.cursorVisible());
  writer.Invalidate();
  terminal.Replay(writer.Render(screen, 25, 80));
  ExpectShows(terminal, screen, 25, 256);
  EXPECT_FALSE(terminal.cursorVisible());
}

// A screen wider than 80 columns is painted whole once; after that only its
// changes go out, as on 80 columns. A new width of the screen repaints.
TEST(FrameWriter, AWideScreenSendsOnlyItsChangesAndANewWidthRepaints) {
  ScreenBuffer screen(43, 132);
  for (int row = 1; row <= 43; ++row) {
    for (int column = 1; column <= 132; ++column) {
      screen.at(column, row) = Cell{static_cast<std::uint8_t>('a' + (column + row) % 26), 0x17};
    }
  }
  screen.cursorShape = HiddenCursor;
  FrameWriter writer(256);
  MiniTerminal terminal(43, 132);
  terminal.Replay(writer.Render(screen, 43, 132));
  ExpectShows(terminal, screen, 43, 256, 132);

  screen.at(100, 20) = Cell{'#', 0x1E};
  screen.at(132, 43).ch = '#';
  const std::string bytes = writer.Render(screen, 43, 132);
  EXPECT_EQ(bytes, "\x1b[20;100H\x1b[93m#\x1b[43;132H\x1b[37m#");
  terminal.Replay(bytes);
  ExpectShows(terminal, screen, 43, 256, 132);

  screen.Resize(43, 80);
  const std::string narrower = writer.Render(screen, 43, 132);
  EXPECT_NE(narrower.find("\x1b[2J"), std::string::npos);
  terminal.Replay(narrower);
  ExpectShows(terminal, screen, 43, 256, 80);
  for (int column = 81; column <= 132; ++column) EXPECT_EQ(terminal.Glyph(column, 20), U' ') << column;
  EXPECT_EQ(writer.Render(screen, 43, 132), "") << "an unchanged screen sends nothing";
}

}  // namespace
}  // namespace quorvel

/*
 * Checks how a screen cell becomes one ASCII character, and how the terminfo strings that make
 * line drawing possible are parsed. The parsed AlternateCharset goes into AsciiGlyphOf with each
 * Cell, and the result pairs a character with a flag for the line-drawing set. A cell's data mark
 * lets only printable ASCII through, so data cannot pass for a line or a marker. Without a usable
 * set, the program's lines fall back to plain characters such as '-' and '|'.
 */
#include "platform/console/terminal/ascii_glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// The first string holds pairs: the VT100 name of a line, then the character this terminal wants
// for it, here the same one. Next come the strings that enter and leave the set, and last the one
// that makes it ready beforehand, null for none.
AlternateCharset XtermLines() {
  return ParseAlternateCharset("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", nullptr);
}

TEST(AsciiGlyphs, TheProgramsGlyphsAndRasDataBytes) {
  const struct {
    std::uint8_t byte;
    bool data;
    // The flag is true where the character has to be sent inside the line-drawing set: byte 196 is
    // 'q' there, but a plain '-' without the set.
    AsciiGlyph withLines;
    AsciiGlyph withoutLines;
  } cases[] = {
      {'A', false, {'A', false}, {'A', false}},
      {'A', true, {'A', false}, {'A', false}},
      {' ', true, {' ', false}, {' ', false}},
      {'~', true, {'~', false}, {'~', false}},
      {196, false, {'q', true}, {'-', false}},  // ─
      {179, false, {'x', true}, {'|', false}},  // │
      {218, false, {'l', true}, {'+', false}},  // ┌
      {191, false, {'k', true}, {'+', false}},  // ┐
      {192, false, {'m', true}, {'+', false}},  // └
      {217, false, {'j', true}, {'+', false}},  // ┘
      {195, false, {'t', true}, {'+', false}},  // ├
      {180, false, {'u', true}, {'+', false}},  // ┤
      {193, false, {'v', true}, {'+', false}},  // ┴
      {194, false, {'w', true}, {'+', false}},  // ┬
      {197, false, {'n', true}, {'+', false}},  // ┼
      {16, false, {'>', false}, {'>', false}},   // ►
      {17, false, {'<', false}, {'<', false}},   // ◄
      {251, false, {'v', false}, {'v', false}},  // √
      {167, false, {'o', false}, {'o', false}},  // º
      {0, false, {' ', false}, {' ', false}},
      // Glyphs the program has no stand-in for, and double lines.
      {1, false, {'?', false}, {'?', false}},
      {127, false, {'?', false}, {'?', false}},
      {205, false, {'?', false}, {'?', false}},
      {255, false, {'?', false}, {'?', false}},
      // RA's data: never a line, a marker or a blank.
      {196, true, {'?', false}, {'?', false}},
      {179, true, {'?', false}, {'?', false}},
      {16, true, {'?', false}, {'?', false}},
      {251, true, {'?', false}, {'?', false}},
      {0, true, {'?', false}, {'?', false}},
  };
  const AlternateCharset lines = XtermLines();
  // A default-constructed set has no line characters, so it stands for a terminal that cannot draw
  // lines.
  const AlternateCharset none;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << int(c.byte) << (c.data ? " (data)" : ""));
    const Cell cell{c.byte, 7, c.data};
    EXPECT_EQ(AsciiGlyphOf(cell, lines), c.withLines);
    EXPECT_EQ(AsciiGlyphOf(cell, none), c.withoutLines);
  }
}

TEST(AsciiGlyphs, EveryDataByteThatIsNotPrintableAsciiIsAQuestionMark) {
  const AlternateCharset lines = XtermLines();
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    // 0x7F is left out because DEL, though ASCII, is a control character.
    const bool printable = byte >= 0x20 && byte < 0x7F;
    const AsciiGlyph data = AsciiGlyphOf(Cell{static_cast<std::uint8_t>(byte), 7, true}, lines);
    // The extra parentheses stop the macro from splitting the braced value at its comma.
    EXPECT_EQ(data, (AsciiGlyph{printable ? static_cast<char>(byte) : '?', false}));
    // The program's own glyphs are printable ASCII too, in either set.
    const AsciiGlyph own = AsciiGlyphOf(Cell{static_cast<std::uint8_t>(byte), 7, false}, lines);
    EXPECT_TRUE(own.ch >= 0x20 && own.ch < 0x7F) << int(own.ch);
  }
}

TEST(AsciiGlyphs, TheAlternateCharsetFromTerminfo) {
  const char* xtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const struct {
    const char* what;
    AlternateCharset charset;
    bool usable;
    // For a set that is not usable all three are expected empty, even where terminfo did supply a
    // string, as in "no rmacs".
    std::string enable, enter, exit;
    // 0 means that the set has no character for ─. One refused line does not spoil the rest:
    // "q\x10x|" loses 'q' to the control character, yet stays usable through 'x'.
    char horizontal;  // what the set draws ─ with
  } cases[] = {
      {"xterm", XtermLines(), true, "", "\x1b(0", "\x1b(B", 'q'},
      {"vt100", ParseAlternateCharset("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f", "\x1b(B\x1b)0"),
       true, "\x1b(B\x1b)0", "\x0e", "\x0f", 'q'},
      {"padding dropped", ParseAlternateCharset(xtermAcsc, "\x1b(0$<2>", "$<5*>\x1b(B", "\x1b)0$<1.5/>"), true, "\x1b)0",
       "\x1b(0", "\x1b(B", 'q'},
      {"a '$<' that is no padding stays", ParseAlternateCharset(xtermAcsc, "\x1b$<x>", "\x1b(B", nullptr), true, "",
       "\x1b$<x>", "\x1b(B", 'q'},
      {"another character for a line", ParseAlternateCharset("q-x|", "\x1b(0", "\x1b(B", nullptr), true, "", "\x1b(0",
       "\x1b(B", '-'},
      {"no acsc", ParseAlternateCharset(nullptr, "\x1b(0", "\x1b(B", nullptr), false, "", "", "", 0},
      {"no smacs", ParseAlternateCharset(xtermAcsc, nullptr, "\x1b(B", nullptr), false, "", "", "", 0},
      {"no rmacs", ParseAlternateCharset(xtermAcsc, "\x1b(0", nullptr, nullptr), false, "", "", "", 0},
      {"an 8-bit smacs", ParseAlternateCharset(xtermAcsc, "\x9b" "11m", "\x1b(B", nullptr), false, "", "", "", 0},
      {"an 8-bit line character", ParseAlternateCharset("q\xc4x\xb3", "\x1b[11m", "\x1b[10m", nullptr), false, "", "", "",
       0},
      {"a control character for a line", ParseAlternateCharset("q\x10x|", "\x1b(0", "\x1b(B", nullptr), true, "",
       "\x1b(0", "\x1b(B", 0},
      {"no line among the pairs", ParseAlternateCharset("``aaff", "\x1b(0", "\x1b(B", nullptr), false, "", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.charset.usable(), c.usable);
    EXPECT_EQ(c.charset.enable, c.enable);
    EXPECT_EQ(c.charset.enter, c.enter);
    EXPECT_EQ(c.charset.exit, c.exit);
    EXPECT_EQ(c.charset.lineCharacters['q'], c.horizontal);
  }
}

}  // namespace
}  // namespace quorvel

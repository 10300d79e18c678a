// The screenshot tool's SVG writer: colour stretches, glyph placement and the
// escaping that keeps any screen text well-formed XML.

#include "svg_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::screenshot {
namespace {

ScreenCells Blank(int columns, int rows) {
  ScreenCells screen;
  screen.columns = columns;
  screen.rows = rows;
  screen.cells.resize(static_cast<std::size_t>(columns * rows));
  return screen;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(SvgScreen, StretchesOfOneColourBecomeOneRectangleAndOneText) {
  ScreenCells screen = Blank(6, 2);
  // Row 1: "ab" yellow on blue, a blank, "c" yellow, "d" white on black.
  const char32_t glyphs[] = {U'a', U'b', U' ', U'c', U'd', U' '};
  for (int column = 1; column <= 6; ++column) {
    ScreenCell& cell = screen.at(column, 1);
    cell.glyph = glyphs[column - 1];
    cell.foreground = column <= 4 ? 11 : 15;
    cell.background = column <= 3 ? 4 : 0;
  }
  // Row 2: a light grey box corner in the last cell.
  screen.at(6, 2).glyph = U'┘';
  const std::string svg = ScreenToSvg(screen, "t");

  EXPECT_NE(svg.find("width=\"54\" height=\"36\" viewBox=\"0 0 54 36\""), std::string::npos) << svg;
  // One black ground, one blue stretch of three cells; black cells add none.
  EXPECT_EQ(Count(svg, "<rect"), 2u) << svg;
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"27\" height=\"18\" fill=\"#0000AA\"/>"), std::string::npos);
  // The blank inside a stretch of one colour stays in it; a change of colour
  // starts a new text; the trailing blank is not written.
  EXPECT_NE(svg.find("<text x=\"0\" y=\"14\" textLength=\"36\" fill=\"#FFFF55\">ab c</text>"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<text x=\"36\" y=\"14\" textLength=\"9\" fill=\"#FFFFFF\">d</text>"), std::string::npos);
  EXPECT_NE(svg.find("<text x=\"45\" y=\"32\" textLength=\"9\" fill=\"#AAAAAA\">┘</text>"), std::string::npos);
  EXPECT_EQ(Count(svg, "<text"), 3u);
}

TEST(SvgScreen, MarkupCharactersAreEscapedAndControlCharactersBlanked) {
  ScreenCells screen = Blank(5, 1);
  const char32_t glyphs[] = {U'&', U'<', U'>', U'\x1b', U'"'};
  for (int column = 1; column <= 5; ++column) screen.at(column, 1).glyph = glyphs[column - 1];
  const std::string svg = ScreenToSvg(screen, "a <b> & c");
  EXPECT_NE(svg.find(">&amp;&lt;&gt; \"</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<title>a &lt;b&gt; &amp; c</title>"), std::string::npos);
  EXPECT_EQ(svg.find('\x1b'), std::string::npos);
}

TEST(SvgScreen, TheSixteenColoursAreThePcPalette) {
  const char* expected[] = {"#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
                            "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"};
  for (int index = 0; index < 16; ++index) EXPECT_STREQ(PcColour(index), expected[index]) << index;
}

}  // namespace
}  // namespace quorvel::screenshot

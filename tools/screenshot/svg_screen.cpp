#include "svg_screen.h"

#include <array>

#include "platform/console/cp437.h"

namespace quorvel::screenshot {

namespace {

// ANSI order; index 3 is the PC's brown, not a dark yellow.
constexpr std::array<const char*, 16> Palette = {
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"};

void AppendEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: break;
  }
  // XML 1.0 allows no control characters but tab and line ends; a cell
  // never shows one, so it is drawn as a blank.
  if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0) || glyph > 0x10FFFF || (glyph >= 0xD800 && glyph < 0xE000) ||
      glyph == 0xFFFE || glyph == 0xFFFF) {
    out += ' ';
    return;
  }
  AppendUtf8(out, glyph);
}

void AppendBackgrounds(std::string& out, const ScreenCells& screen, int row) {
  int column = 1;
  while (column <= screen.columns) {
    const int colour = screen.at(column, row).background;
    int end = column;
    while (end + 1 <= screen.columns && screen.at(end + 1, row).background == colour) ++end;
    if (colour != 0) {  // the whole picture starts black
      out += "<rect x=\"" + std::to_string((column - 1) * CellWidth) + "\" y=\"" +
             std::to_string((row - 1) * CellHeight) + "\" width=\"" + std::to_string((end - column + 1) * CellWidth) +
             "\" height=\"" + std::to_string(CellHeight) + "\" fill=\"" + PcColour(colour) + "\"/>\n";
    }
    column = end + 1;
  }
}

void AppendTexts(std::string& out, const ScreenCells& screen, int row) {
  int column = 1;
  while (column <= screen.columns) {
    if (screen.at(column, row).glyph == U' ') {
      ++column;
      continue;
    }
    // A stretch of one foreground colour, from a glyph to the last glyph
    // before a blank that the next glyph does not share the colour with.
    const int colour = screen.at(column, row).foreground;
    int end = column;
    for (int next = column + 1; next <= screen.columns; ++next) {
      const ScreenCell& cell = screen.at(next, row);
      if (cell.glyph == U' ') continue;
      if (cell.foreground != colour) break;
      end = next;
    }
    out += "<text x=\"" + std::to_string((column - 1) * CellWidth) + "\" y=\"" +
           std::to_string((row - 1) * CellHeight + 14) + "\" textLength=\"" +
           std::to_string((end - column + 1) * CellWidth) + "\" fill=\"" + PcColour(colour) + "\">";
    for (int c = column; c <= end; ++c) AppendEscaped(out, screen.at(c, row).glyph);
    out += "</text>\n";
    column = end + 1;
  }
}

}  // namespace

const char* PcColour(int index) { return Palette[static_cast<std::size_t>(index & 15)]; }

std::string ScreenToSvg(const ScreenCells& screen, const std::string& title) {
  const int width = screen.columns * CellWidth;
  const int height = screen.rows * CellHeight;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">\n";
  out += "<title>";
  for (const char c : title) AppendEscaped(out, static_cast<unsigned char>(c));
  out += "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(PcColour(0)) + "\"/>\n";
  for (int row = 1; row <= screen.rows; ++row) AppendBackgrounds(out, screen, row);
  // Spaces inside a stretch keep their width, and textLength holds each
  // stretch to its cells so that the columns line up in any monospace font.
  out +=
      "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" font-size=\"15\" "
      "xml:space=\"preserve\">\n";
  for (int row = 1; row <= screen.rows; ++row) AppendTexts(out, screen, row);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace quorvel::screenshot

#include "platform/console/terminal/ascii_glyphs.h"

#include <cstdint>
#include <string_view>

namespace quorvel {

namespace {

// A line glyph of code page 437: the VT100 letter that draws it in the
// alternate character set, and its plain ASCII form.
struct LineGlyph {
  std::uint8_t cp437;
  char vt100;
  char ascii;
};

constexpr LineGlyph LineGlyphs[] = {
    {196, 'q', '-'},  // ─
    {179, 'x', '|'},  // │
    {218, 'l', '+'},  // ┌
    {191, 'k', '+'},  // ┐
    {192, 'm', '+'},  // └
    {217, 'j', '+'},  // ┘
    {195, 't', '+'},  // ├
    {180, 'u', '+'},  // ┤
    {194, 'w', '+'},  // ┬
    {193, 'v', '+'},  // ┴
    {197, 'n', '+'},  // ┼
};

struct StandIn {
  std::uint8_t cp437;
  char ascii;
};

constexpr StandIn StandIns[] = {
    {16, '>'},   // ►, the active pane's marker
    {17, '<'},   // ◄
    {251, 'v'},  // √, a flag that is set
    {167, 'o'},  // º, in "Nº"
};

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

bool IsLineLetter(char letter) {
  for (const LineGlyph& line : LineGlyphs) {
    if (line.vt100 == letter) return true;
  }
  return false;
}

// A terminfo string without its padding ("$<5>", "$<2*/>"), which tells a
// slow terminal to wait and is not sent; empty when the entry has none.
std::string WithoutPadding(const char* capability) {
  std::string out;
  if (capability == nullptr) return out;
  const std::string_view text(capability);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "$<") == 0) {
      const std::size_t end = text.find('>', i + 2);
      if (end != std::string_view::npos &&
          text.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

bool SevenBit(const std::string& sequence) {
  for (char c : sequence) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

AlternateCharset ParseAlternateCharset(const char* acsc, const char* smacs, const char* rmacs,
                                       const char* enacs) {
  AlternateCharset charset;
  charset.enter = WithoutPadding(smacs);
  charset.exit = WithoutPadding(rmacs);
  charset.enable = WithoutPadding(enacs);
  if (!charset.usable() || !SevenBit(charset.enter) || !SevenBit(charset.exit) || !SevenBit(charset.enable) ||
      acsc == nullptr) {
    return AlternateCharset{};
  }
  // acsc is a list of pairs: the VT100 letter, then the terminal's character.
  const std::string_view pairs(acsc);
  bool anyLine = false;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(pairs[i]);
    const auto drawn = static_cast<unsigned char>(pairs[i + 1]);
    if (letter < charset.lineCharacters.size() && Printable(drawn) && drawn != ' ') {
      charset.lineCharacters[letter] = static_cast<char>(drawn);
      anyLine = anyLine || IsLineLetter(static_cast<char>(letter));
    }
  }
  // A set that draws none of the program's lines is never entered.
  return anyLine ? charset : AlternateCharset{};
}

AsciiGlyph AsciiGlyphOf(const Cell& cell, const AlternateCharset& charset) {
  if (Printable(cell.ch)) return {static_cast<char>(cell.ch), false};
  if (cell.data) return {'?', false};
  if (cell.ch == 0) return {' ', false};
  for (const LineGlyph& line : LineGlyphs) {
    if (line.cp437 != cell.ch) continue;
    const char drawn = charset.lineCharacters[static_cast<unsigned char>(line.vt100)];
    if (charset.usable() && drawn != 0) return {drawn, true};
    return {line.ascii, false};
  }
  for (const StandIn& standIn : StandIns) {
    if (standIn.cp437 == cell.ch) return {standIn.ascii, false};
  }
  return {'?', false};
}

}  // namespace quorvel

/*
 * Pins the code page 437 table in both directions and the UTF-8 encoder. Known bytes are checked
 * against literal glyphs, then all 256 bytes go to Unicode and back, which exposes an entry that
 * is missing or doubled.
 */
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Cp437, KnownGlyphs) {
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},        {1, U'☺'},  {2, U'☻'},  {3, U'♥'},   {7, U'•'},   {8, U'◘'},  {10, U'◙'},
      {13, U'♪'},       {16, U'►'}, {17, U'◄'}, {26, U'→'},  {27, U'←'},  {31, U'▼'}, {32, U' '},
      {65, U'A'},       {126, U'~'}, {127, U'⌂'}, {128, U'Ç'}, {130, U'é'}, {155, U'¢'}, {158, U'₧'},
      {167, U'º'},      {176, U'░'}, {179, U'│'}, {186, U'║'}, {191, U'┐'}, {196, U'─'}, {201, U'╔'},
      {205, U'═'},      {219, U'█'}, {224, U'α'}, {225, U'ß'}, {227, U'π'}, {236, U'∞'}, {248, U'°'},
      {254, U'■'},      {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    // Without the int cast the stream would print the byte as a character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

TEST(Cp437, EveryByteBut0RoundTripsAndNoGlyphIsAControlCode) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // C0, DEL and C1 would drive the terminal instead of showing a glyph.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
    // Bytes 0 and 32 both show a space, so the way back can yield only one of them: 32.
    if (byte == 0) {
      EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(32));
    } else {
      EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(byte)) << "byte " << byte;
    }
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  // Byte 1 shows ☺, so the control character U+0001 itself has no byte.
  EXPECT_EQ(UnicodeToCp437(U'\u0001'), std::nullopt);
}

// One case for each encoded length, from one byte to four: U+00E9 gives C3 A9.
TEST(Cp437, Utf8Encoding) {
  const struct {
    char32_t ch;
    const char* utf8;
  } cases[] = {{U'A', "A"}, {U'é', "\xC3\xA9"}, {U'─', "\xE2\x94\x80"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.ch);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
}  // namespace quorvel

#pragma once

// Output read from a pseudo-terminal comes in pieces that may end inside a
// UTF-8 character. libvterm decodes each piece on its own and shows a split
// character as two replacement glyphs, so a reader holds such a tail back
// until the rest of the character has come.

#include <cstddef>
#include <string_view>

namespace quorvel::screenshot {

// How many bytes at the end of `bytes` begin a UTF-8 character that is not
// complete yet: 0 to 3.
inline std::size_t IncompleteUtf8Tail(std::string_view bytes) {
  const std::size_t look = bytes.size() < 3 ? bytes.size() : 3;
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    if (byte < 0xC0) return 0;            // plain ASCII ends the piece whole
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace quorvel::screenshot

/*
 * Walks a line byte by byte and builds a copy in which printable ASCII and accepted UTF-8
 * sequences pass through while other bytes become \xNN. Bytes from 0x80 up reach the sequence
 * check only for a UTF-8 terminal. A result of 0 escapes one byte and the walk resumes at the
 * next, so damaged text is shown, not skipped.
 */
#include "platform/console/terminal/terminal_safe_text.h"

#include <cstdint>

namespace quorvel {

namespace {

void AppendEscaped(std::string& out, std::uint8_t byte) {
  constexpr char Hex[] = "0123456789ABCDEF";
  out += "\\x";
  out += Hex[byte >> 4];
  out += Hex[byte & 0x0F];
}

// The length of the well-formed UTF-8 sequence at the start of `text` that
// encodes a character other than a C1 control, or 0.
std::size_t PrintableSequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  // 0x80-0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so none
  // of them counts as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a truncated sequence.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  // E0 80 9B decodes to 0x1B, an Esc in disguise, and falls as overlong; C2 9B decodes to 0x9B and
  // falls as C1.
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  const bool c1 = value >= 0x80 && value <= 0x9F;
  if (overlong || surrogate || c1 || value > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string EscapedForTerminal(std::string_view line, TerminalCharset charset) {
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    const auto byte = static_cast<std::uint8_t>(line[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const bool utf8 = charset == TerminalCharset::Utf8;
    const std::size_t length = byte >= 0x80 && utf8 ? PrintableSequenceLength(line.substr(i)) : 0;
    // After C2 9B is refused, C2 is escaped alone and 9B follows as a stray continuation byte:
    // \xC2\x9B.
    if (length == 0) {
      AppendEscaped(out, byte);
      ++i;
      continue;
    }
    out.append(line.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace quorvel

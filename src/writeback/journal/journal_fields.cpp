/*
 * Turns values into journal text and back without touching a file. On the way out a line's words
 * are built by Number and Escaped, and Line closes it with a CRC-32 in the form Hex8 gives. On the
 * way in Fields cuts a line at its blanks and the parsing functions take one field each, returning
 * nothing for a malformed one. No state is kept between calls.
 */
#include "writeback/journal/journal_fields.h"

#include "platform/hex_digit.h"
#include "platform/crc32.h"
#include "writeback/journal/save_journal.h"

namespace quorvel::journal_fields {

namespace {

// The blank lies below '!', so it is escaped too and a name stays one field: "A B%" becomes
// "A%20B%25". Taking the byte as unsigned puts 0x80 and up above '~'.
bool NeedsEscape(unsigned char c) { return c < '!' || c > '~' || c == '%'; }

}  // namespace

std::string FirstLine() { return std::string(FirstLinePrefix) + std::to_string(JournalVersion); }

std::string Number(std::uint32_t value) { return std::to_string(value); }

std::string Hex8(std::uint32_t value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text(ChecksumDigits, '0');
  // Fills from the last digit backwards, so leading zeros stay: 0x1A2B gives "00001A2B".
  for (std::size_t i = ChecksumDigits; i-- > 0; value >>= 4) text[i] = Hex[value & 15];
  return text;
}

std::string Line(std::string_view text) {
  // The checksum covers the text alone, not its own lead or the line end.
  return std::string(text) + std::string(ChecksumLead) + Hex8(Crc32(text)) + "\n";
}

std::string Escaped(std::string_view value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      text.push_back(c);
      continue;
    }
    text.push_back('%');
    text.push_back(Hex[byte >> 4]);
    text.push_back(Hex[byte & 15]);
  }
  return text;
}

std::optional<std::string> Unescaped(std::string_view field) {
  std::string value;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      value.push_back(field[i]);
      continue;
    }
    // Both digits must lie within the field: "%4" ends here, "%41" goes on.
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = HexDigit(field[i + 1]);
    const int low = HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    value.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return value;
}

std::optional<std::uint32_t> ParsedNumber(std::string_view field) {
  // Six digits cannot overflow 32 bits, but they exceed MaxArea, so a range check is left to the
  // caller.
  if (field.empty() || field.size() > 6) return std::nullopt;
  if (field.size() > 1 && field.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

std::optional<std::uint64_t> ParsedDecimal(std::string_view field, std::size_t digits,
                                           std::uint64_t most) {
  if (field.empty() || field.size() > digits) return std::nullopt;
  if (field.size() > 1 && field.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Compared only after the loop, so `digits` must be at most 19 for the value not to wrap first.
  if (value > most) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> ParsedHex8(std::string_view field) {
  if (field.size() != ChecksumDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    const int digit = HexDigit(c);
    // Lower case is refused, leaving each value one spelling.
    if (digit < 0 || (c >= 'a' && c <= 'f')) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool IsSavedAt(std::string_view text) {
  if (text.size() != 19) return false;
  constexpr std::string_view Shape = "dddd-dd-dd dd:dd:dd";
  for (std::size_t i = 0; i < Shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (Shape[i] == 'd' ? !digit : text[i] != Shape[i]) return false;
  }
  // Relies on the shape check above: both characters are digits by now.
  auto part = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return part(5) >= 1 && part(5) <= 12 && part(8) >= 1 && part(8) <= 31 && part(11) <= 23 &&
         part(14) <= 59 && part(17) <= 60;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    // At the last field `space` is npos, and substr cuts the huge count to the rest. The views
    // point into the caller's line, which must outlive them.
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return fields;
}

}  // namespace quorvel::journal_fields

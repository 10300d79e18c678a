#pragma once
// The pieces a journal line is made of and read back from, for its writer
// and its reader alike: the checksum every line ends in, names with their
// %XX escapes, numbers without leading zeros, the saved-at time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::journal_fields {

inline constexpr std::uint32_t MaxArea = 0xFFFF;
inline constexpr std::string_view FirstLinePrefix = "QUORVEL.JNL version ";
inline constexpr std::string_view ChecksumLead = " crc=";
inline constexpr std::size_t ChecksumDigits = 8;

// "QUORVEL.JNL version N" of this program's version.
std::string FirstLine();
std::string Number(std::uint32_t value);
// Eight hexadecimal digits in upper case.
std::string Hex8(std::uint32_t value);
// A line as it stands in the file: its text, its checksum, the line end.
std::string Line(std::string_view text);
// Every byte outside '!' to '~', and '%' itself, as %XX.
std::string Escaped(std::string_view value);
// Undoes Escaped; nothing for a malformed %XX.
std::optional<std::string> Unescaped(std::string_view field);
// A decimal number as the journal writes it: digits only, no leading zero.
std::optional<std::uint32_t> ParsedNumber(std::string_view field);
// A decimal number of up to `digits` digits, no leading zero, at most `most`.
std::optional<std::uint64_t> ParsedDecimal(std::string_view field, std::size_t digits, std::uint64_t most);
// Eight hexadecimal digits in upper case, as Hex8 writes them.
std::optional<std::uint32_t> ParsedHex8(std::string_view field);
// "YYYY-MM-DD HH:MM:SS" with each part in its range.
bool IsSavedAt(std::string_view text);
// Split at single spaces; two spaces in a row, or one at either end, give
// an empty field, which no line has.
std::vector<std::string_view> Fields(std::string_view line);

}  // namespace quorvel::journal_fields

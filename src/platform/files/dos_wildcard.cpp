/*
 * Tests a host name against a DOS search pattern by bringing both to the same fixed 11 characters
 * and comparing them position by position. Names go through a strict check and may yield no form
 * at all, while a pattern is never refused, only cut or padded. Nothing is kept between calls.
 */
#include "platform/files/dos_wildcard.h"

#include <cstddef>

#include "platform/ascii_case.h"

namespace quorvel {

namespace {

// Characters DOS never accepts in a file name (besides the dot that parts
// name from extension).
bool RefusedInName(char c) {
  // Where char is signed, bytes from 128 up would be negative and fall under the blank test;
  // unsigned, they pass as ordinary characters.
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 32 || byte == 127) return true;
  switch (c) {
    case '"': case '*': case '+': case ',': case '/': case ':': case ';': case '<':
    case '=': case '>': case '?': case '[': case '\\': case ']': case '|': case '.':
      return true;
    default:
      return false;
  }
}

// One field of a pattern: "*" fills the rest with "?"; a longer pattern field
// is cut to the field, as DOS does.
void FillPatternField(std::string_view part, char* field, std::size_t width) {
  std::size_t i = 0;
  for (char c : part) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      break;
    }
    field[i++] = AsciiUpper(c);
  }
  while (i < width) field[i++] = ' ';
}

}  // namespace

std::optional<FcbName> EightDotThree(std::string_view name) {
  // The first dot parts the name, so a second one lands in the extension and is refused there, as
  // in "A.B.C".
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return std::nullopt;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) {
    return std::nullopt;
  }
  for (char c : base) {
    if (RefusedInName(c)) return std::nullopt;
  }
  for (char c : extension) {
    if (RefusedInName(c)) return std::nullopt;
  }
  FcbName fcb;
  fcb.fill(' ');
  for (std::size_t i = 0; i < base.size(); ++i) fcb[i] = AsciiUpper(base[i]);
  for (std::size_t i = 0; i < extension.size(); ++i) fcb[8 + i] = AsciiUpper(extension[i]);
  return fcb;
}

FcbName PatternFcb(std::string_view pattern) {
  const std::size_t dot = pattern.find('.');
  const std::string_view base = pattern.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  FcbName fcb;
  // A pattern without a dot gets a blank extension: "*" finds only names without one, "*.*" finds
  // both kinds.
  FillPatternField(base, fcb.data(), 8);
  FillPatternField(extension, fcb.data() + 8, 3);
  return fcb;
}

bool FcbMatches(const FcbName& pattern, const FcbName& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

bool WildcardMatches(std::string_view pattern, std::string_view name) {
  const std::optional<FcbName> fcb = EightDotThree(name);
  return fcb.has_value() && FcbMatches(PatternFcb(pattern), *fcb);
}

}  // namespace quorvel

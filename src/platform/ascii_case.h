#pragma once
// Upper-casing as DOS does it for names and answers: the letters a to z
// only; every other byte, code-page-437 letters included, stays as it is.
// Lower-casing the same way, for the names made beside lower-case ones.

#include <string>
#include <string_view>

namespace quorvel {

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

inline std::string AsciiLowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

}  // namespace quorvel

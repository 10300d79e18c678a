#pragma once
// The value of one hexadecimal digit, for the journal's escapes and the
// counts a sysop may type in hex.

namespace quorvel {

// 0 to 15, or -1 for a byte that is not a hex digit.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace quorvel

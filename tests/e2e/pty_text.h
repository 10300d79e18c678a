#pragma once
// Screen text of a pty session in UTF-8, to compare with code-page-437 texts.

#include <cstdint>
#include <string>

#include "e2e/pty_terminal.h"
#include "platform/console/cp437.h"

namespace quorvel::testing {

// `length` cells from (column, row) in UTF-8.
inline std::string Cells(const PtyTerminal& terminal, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) AppendUtf8(text, terminal.Glyph(column + i, row));
  return text;
}

// A CP437 text as the terminal shows it.
inline std::string Shown(const std::string& cp437) {
  std::string text;
  for (char c : cp437) AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return text;
}

}  // namespace quorvel::testing

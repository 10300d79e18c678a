/*
 * Lays out one row of key hints in two passes: the first adds up the width of the right-hand
 * group, the second draws each hint at its side's running column.
 */
#include "screen/key_hints.h"

#include <string>

namespace quorvel {

namespace {

constexpr std::uint8_t KeyAttr = 15;
constexpr std::uint8_t HintAttr = 7;
constexpr std::string_view KeyEnd = ": ";
constexpr int Gap = 2;

// Must equal what DrawHint writes, or the columns drift.
int Width(const KeyHint& hint) {
  return static_cast<int>(hint.keys.size() + KeyEnd.size() + hint.text.size());
}

void DrawHint(TextConsole& console, const KeyHint& hint, int column, int row) {
  console.MoveTo(column, row);
  console.CurrentAttr = KeyAttr;
  console.WriteText(std::string(hint.keys) + std::string(KeyEnd));
  console.CurrentAttr = HintAttr;
  console.WriteText(hint.text);
}

}  // namespace

void DrawKeyHints(TextConsole& console, std::span<const KeyHint> hints) {
  const int row = console.LastRow() + 1;
  const int columns = console.Columns();
  console.MoveTo(1, row);
  console.CurrentAttr = HintAttr;
  console.ClearToLineEnd();

  int rightWidth = 0;
  for (const KeyHint& hint : hints) {
    if (hint.atRight) rightWidth += (rightWidth == 0 ? 0 : Gap) + Width(hint);
  }
  int left = 2;
  // On 80 columns a group 10 wide starts at 70 and ends at 79.
  int right = columns - rightWidth;
  for (const KeyHint& hint : hints) {
    // A reference, so that drawing a hint advances only its own side.
    int& column = hint.atRight ? right : left;
    DrawHint(console, hint, column, row);
    column += Width(hint) + Gap;
  }
}

}  // namespace quorvel

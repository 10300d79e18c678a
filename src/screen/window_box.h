#pragma once
// One row of a window's box, from its left to its right border column, and
// the place of a box that stands in the middle of the screen.

#include <cstdint>
#include <string>

namespace quorvel {

inline std::string BoxRow(int leftColumn, int rightColumn, std::uint8_t left, char inside,
                          std::uint8_t right) {
  std::string row(static_cast<std::size_t>(rightColumn - leftColumn + 1), inside);
  row.front() = static_cast<char>(left);
  row.back() = static_cast<char>(right);
  return row;
}

// The left border column of a box `width` columns wide, centred on a screen
// of `screenColumns`; of an odd remainder the extra column goes to the
// right. 22 for the 38 columns of the help box on 80.
inline int CentredLeftColumn(int screenColumns, int width) { return (screenColumns - width) / 2 + 1; }

}  // namespace quorvel

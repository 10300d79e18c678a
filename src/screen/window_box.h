#pragma once
// One row of a window's box, from its left to its right border column.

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

}  // namespace quorvel

#pragma once
// The program's video memory: 80 columns of code-page-437 bytes with their
// attributes, the cursor and its shape. Columns and rows count from 1.
// Each cell also knows whether its byte is one of the program's own glyphs
// or a byte of RA's data: a terminal that is not UTF-8 shows the two apart.

#include <cstdint>
#include <vector>

namespace quorvel {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  // Written by TextConsole::WriteData: a name, path or other text from RA's
  // files, never a line or marker that the program draws.
  bool data = false;
  bool operator==(const Cell&) const = default;
};

struct CursorShape {
  std::uint8_t start = 5;
  std::uint8_t end = 6;
  bool operator==(const CursorShape&) const = default;
  // The BIOS hides the cursor when the start line lies below the end line.
  bool hidden() const { return start > end; }
};

inline constexpr CursorShape NormalCursor{5, 6};
inline constexpr CursorShape HiddenCursor{1, 0};

class ScreenBuffer {
 public:
  static constexpr int Columns = 80;

  explicit ScreenBuffer(int rows = 25) { Resize(rows); }

  int rows() const { return rows_; }
  // Keeps the rows that still fit; new rows are blank in attribute 7.
  void Resize(int rows);

  Cell& at(int column, int row) { return cells_[Index(column, row)]; }
  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }

  int cursorColumn = 1;
  int cursorRow = 1;
  CursorShape cursorShape = NormalCursor;

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>(row - 1) * Columns + static_cast<std::size_t>(column - 1);
  }
  int rows_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace quorvel

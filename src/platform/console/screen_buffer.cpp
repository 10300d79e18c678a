/*
 * Rebuilds the row-by-row cell grid at a new size; the constructor also comes through here, from a
 * 0 by 0 grid with nothing to copy.
 */
#include "platform/console/screen_buffer.h"

#include <algorithm>

namespace quorvel {

void ScreenBuffer::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  // The first cell of row `row` (from 0) in a grid `width` columns wide.
  auto rowStart = [](std::vector<Cell>& grid, int row, int width) {
    return grid.begin() + static_cast<std::ptrdiff_t>(row) * width;
  };
  const int keptColumns = std::min(columns, columns_);
  // Copied row by row because a new width shifts the indices: going from 80 to 100 columns, row 2
  // starts at 100 instead of 80.
  for (int row = 0; row < std::min(rows, rows_); ++row) {
    std::copy_n(rowStart(cells_, row, columns_), keptColumns, rowStart(cells, row, columns));
  }
  cells_.swap(cells);
  rows_ = rows;
  columns_ = columns;
  // Clamps against the new size, so rows_ and columns_ must already be set.
  cursorRow = std::min(cursorRow, rows_);
  cursorColumn = std::min(cursorColumn, columns_);
}

}  // namespace quorvel

#include "platform/console/screen_buffer.h"

#include <algorithm>

namespace quorvel {

void ScreenBuffer::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  const int keptRows = std::min(rows, rows_);
  const std::size_t keptColumns = static_cast<std::size_t>(std::min(columns, columns_));
  for (int row = 0; row < keptRows; ++row) {
    const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_));
    std::copy_n(from, keptColumns, cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns)));
  }
  cells_.swap(cells);
  rows_ = rows;
  columns_ = columns;
  cursorRow = std::min(cursorRow, rows_);
  cursorColumn = std::min(cursorColumn, columns_);
}

}  // namespace quorvel

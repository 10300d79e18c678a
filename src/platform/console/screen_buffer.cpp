#include "platform/console/screen_buffer.h"

#include <algorithm>

namespace quorvel {

void ScreenBuffer::Resize(int rows) {
  if (rows == rows_) return;
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * Columns);
  std::size_t keep = static_cast<std::size_t>(std::min(rows, rows_)) * Columns;
  std::copy_n(cells_.begin(), keep, cells.begin());
  cells_.swap(cells);
  rows_ = rows;
  cursorRow = std::min(cursorRow, rows_);
}

}  // namespace quorvel

#include "screen/preview_window.h"

#include <algorithm>
#include <string_view>

#include "platform/console/pc_keys.h"
#include "screen/detail_window.h"
#include "screen/window_box.h"

namespace quorvel {

namespace {

// Below so many rows the window would leave too little to read: the
// question stands alone.
constexpr int FewestScreenRows = 12;
// The window's lowest border stands so many rows above LastRow, over the
// main screen's list rows, clear of the prompt row.
constexpr int BottomRowsFree = 3;
// From the left border: the title's first column, the rows' first column.
constexpr int TitleOffset = 5;
constexpr int TextOffset = 2;

}  // namespace

PreviewWindow::PreviewWindow(std::string title, std::vector<PreviewRow> rows)
    : title_(std::move(title)), rows_(std::move(rows)) {}

int PreviewWindow::InnerRows(TextConsole& console) const {
  const int lastRow = console.LastRow();
  if (lastRow + 1 < FewestScreenRows) return 0;
  const int most = (lastRow - BottomRowsFree) - DetailTopRow - 1;
  return static_cast<int>(std::min<std::size_t>(rows_.size(), static_cast<std::size_t>(most)));
}

std::size_t PreviewWindow::LastTop(int inner) const {
  const auto shown = static_cast<std::size_t>(inner);
  return rows_.size() > shown ? rows_.size() - shown : 0;
}

void PreviewWindow::Draw(TextConsole& console) {
  const int inner = InnerRows(console);
  if (inner == 0) return;
  top_ = std::min(top_, LastTop(inner));
  const int left = CentredLeftColumn(console.Columns(), DetailWindowWidth);
  const int right = left + DetailWindowWidth - 1;
  const int bottom = DetailTopRow + inner + 1;
  // Nothing is written past the inside of the window: the rows stand from
  // the column after the left border's blank to the right border.
  const int insideColumns = right - left - TextOffset;
  const auto room = static_cast<std::size_t>(insideColumns);

  auto boxRow = [&](int row, std::uint8_t leftChar, char inside, std::uint8_t rightChar) {
    console.MoveTo(left, row);
    console.CurrentAttr = DetailFrameAttr;
    console.WriteText(BoxRow(left, right, leftChar, inside, rightChar));
  };
  const char line = static_cast<char>(196);
  boxRow(DetailTopRow, 218, line, 191);
  console.MoveTo(left + TitleOffset, DetailTopRow);
  const int titleColumns = right - left - TitleOffset;  // up to the corner
  console.WriteText(std::string_view(title_).substr(0, static_cast<std::size_t>(titleColumns)));
  for (int i = 0; i < inner; ++i) {
    const int row = DetailTopRow + 1 + i;
    boxRow(row, 179, ' ', 179);
    const PreviewRow& shown = rows_[top_ + static_cast<std::size_t>(i)];
    const std::string_view text = std::string_view(shown.text).substr(0, room);
    console.MoveTo(left + TextOffset, row);
    console.WriteText(text);
    console.CurrentAttr = DetailValueAttr;
    console.WriteData(std::string_view(shown.data).substr(0, room - text.size()));
  }
  boxRow(bottom, 192, line, 217);
}

bool PreviewWindow::Scroll(TextConsole& console, std::uint8_t scan) {
  const int inner = InnerRows(console);
  const std::size_t last = LastTop(inner);
  const std::size_t page = inner > 1 ? static_cast<std::size_t>(inner - 1) : 1;
  std::size_t next = top_;
  switch (scan) {
    case ScanUp: next = top_ > 0 ? top_ - 1 : 0; break;
    case ScanDown: next = std::min(top_ + 1, last); break;
    case ScanPgUp: next = top_ > page ? top_ - page : 0; break;
    case ScanPgDn: next = std::min(top_ + page, last); break;
    case ScanHome: next = 0; break;
    case ScanEnd: next = last; break;
    default: return false;
  }
  // Without a window these keys do nothing.
  if (inner > 0) top_ = next;
  return true;
}

}  // namespace quorvel

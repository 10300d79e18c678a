#pragma once
// A window of rows to read before a question is answered: what a save will
// do, above the question that asks for it. It is 74 columns wide and stands
// where the detail window stands, in its colours, with its title over the
// top border. Its top border is on row 3; it is as tall as its rows need and
// ends on row LastRow - 3 at the lowest; its rows scroll together. A screen
// of fewer than 12 rows shows no window, only the question.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/text_console.h"

namespace quorvel {

// One row: the program's own text, then bytes of RA's files (a name), shown
// as their glyphs in the colour of the values.
struct PreviewRow {
  std::string text;
  std::string data;
};

class PreviewWindow {
 public:
  PreviewWindow(std::string title, std::vector<PreviewRow> rows);

  // The rows inside the window on the screen as it is now: 0 when the
  // screen is too low for a window.
  int InnerRows(TextConsole& console) const;
  // Draws the window at the screen's present size, from the first row shown,
  // which is first brought within reach of the rows if the screen has grown.
  void Draw(TextConsole& console);
  // Up and Down move the rows shown by one, PgUp and PgDn by the inner
  // rows less one, Home and End to either end: true for these scan codes,
  // which do nothing where the screen shows no window, false for any other.
  // The window is drawn anew by the caller.
  bool Scroll(TextConsole& console, std::uint8_t scan);

  // The index of the first row shown.
  std::size_t Top() const { return top_; }
  const std::string& Title() const { return title_; }
  const std::vector<PreviewRow>& Rows() const { return rows_; }

 private:
  std::size_t LastTop(int inner) const;

  std::string title_;
  std::vector<PreviewRow> rows_;
  std::size_t top_ = 0;
};

}  // namespace quorvel

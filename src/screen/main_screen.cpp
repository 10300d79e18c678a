#include "screen/main_screen.h"

#include <algorithm>


namespace quorvel {

namespace {

// Code-page-437 frame and marker characters.
constexpr char Horizontal = static_cast<char>(196);
constexpr char Vertical = static_cast<char>(179);
constexpr char TopLeft = static_cast<char>(218);
constexpr char TopRight = static_cast<char>(191);
constexpr char BottomLeft = static_cast<char>(192);
constexpr char BottomRight = static_cast<char>(217);
constexpr char LeftTee = static_cast<char>(195);
constexpr char RightTee = static_cast<char>(180);
constexpr char BottomTee = static_cast<char>(193);
constexpr char PointRight = static_cast<char>(16);
constexpr char PointLeft = static_cast<char>(17);

constexpr std::uint8_t TitleAttr = 30;
constexpr std::uint8_t FrameAttr = 27;
constexpr std::uint8_t BlinkingAttr = 155;
constexpr std::uint8_t LabelAttr = 31;
constexpr std::uint8_t ValueAttr = 30;

// A name holds 40 characters; a pane wider than its fields and such a name
// leaves its further columns blank.
constexpr int MostNameWidth = 40;
constexpr std::string_view OldTitle = " Old Area Listing ";
constexpr std::string_view NewTitle = " New Area Listing ";
constexpr int TitleLength = static_cast<int>(OldTitle.size());
static_assert(NewTitle.size() == OldTitle.size());
constexpr int MarkerLength = 4;  // " >>>" before the active pane's title, "<<< " after it
constexpr std::string_view FullTitle = "  Quorvel for RA 2.5 Filebase";

// One of the two panes: `width` columns from its left border at `first` to
// its right one.
struct Pane {
  int first;
  int width;
  // The screen column of the pane's own column n, its left border being 1.
  int at(int n) const { return first + n - 1; }
};

// The left pane (the old list) takes the first half of the columns, rounded
// down, the right pane (the new list) the rest: 40 and 40 on 80 columns.
struct Panes {
  explicit Panes(int columns) : left{1, columns / 2}, right{columns / 2 + 1, columns - columns / 2} {}
  Pane left;
  Pane right;
};

// One frame row across the screen: the left pane's border characters and
// inside, then the right pane's.
std::string FrameRow(const Panes& panes, char left, char inside, char middleLeft, char middleRight, char right) {
  std::string row;
  const int width = panes.left.width + panes.right.width;
  row.reserve(static_cast<std::size_t>(width));
  row += left;
  row.append(static_cast<std::size_t>(panes.left.width) - 2, inside);
  row += middleLeft;
  row += middleRight;
  row.append(static_cast<std::size_t>(panes.right.width) - 2, inside);
  row += right;
  return row;
}

void DrawFrame(TextConsole& console, const Panes& panes, int lastRow) {
  console.CurrentAttr = FrameAttr;
  console.MoveTo(1, 2);
  console.WriteText(FrameRow(panes, TopLeft, Horizontal, TopRight, TopLeft, TopRight));
  const std::string listRow = FrameRow(panes, Vertical, ' ', Vertical, Vertical, Vertical);
  for (int row = 3; row <= lastRow - 3; ++row) {
    console.MoveTo(1, row);
    console.WriteText(listRow);
  }
  console.MoveTo(1, lastRow - 2);
  console.WriteText(FrameRow(panes, LeftTee, Horizontal, BottomTee, BottomTee, RightTee));
  console.MoveTo(1, lastRow - 1);
  console.WriteText(FrameRow(panes, Vertical, ' ', ' ', ' ', Vertical));
  console.MoveTo(1, lastRow);
  console.WriteText(FrameRow(panes, BottomLeft, Horizontal, Horizontal, Horizontal, BottomRight));
}

// A pane's title starts at its column (width - 18) / 2: columns 11 to 28 of
// a 40-column pane. The active pane's markers stand just before and after it.
void DrawCaption(TextConsole& console, const Pane& pane, std::string_view title, bool active) {
  const int titleColumn = pane.at((pane.width - TitleLength) / 2);
  console.MoveTo(titleColumn, 2);
  console.CurrentAttr = active ? BlinkingAttr : FrameAttr;
  console.WriteText(title);
  if (!active) return;
  console.MoveTo(titleColumn - MarkerLength, 2);
  console.WriteText(std::string(" ") + PointRight + PointRight + PointRight);
  console.MoveTo(titleColumn + TitleLength, 2);
  console.WriteText(std::string() + PointLeft + PointLeft + PointLeft + ' ');
}

// The attributes of one list row: slot number, area number, name.
struct RowAttrs {
  std::uint8_t number;
  std::uint8_t record;
  std::uint8_t name;
};

RowAttrs AttrsFor(bool cursorRow, std::uint8_t mark, bool leftPane) {
  const std::uint8_t start = cursorRow ? 15 : 31;
  std::uint8_t number = start;
  bool keepsColour = false;
  if (mark == MarkSelected) {
    number = static_cast<std::uint8_t>((start & 0xF8) | 6);
    keepsColour = true;
  } else if (mark == MarkTaken && leftPane) {
    number = static_cast<std::uint8_t>((start & 0xF0) | 8);
    keepsColour = true;
  }
  const auto record = static_cast<std::uint8_t>(number & ~0x08);
  const auto name = keepsColour ? number : static_cast<std::uint8_t>((number & 0xF8) | 3);
  return {number, record, name};
}

std::string Fitted(std::string name, int width) {
  name.resize(static_cast<std::size_t>(width), ' ');
  return name;
}

// The name a list row shows: the record's, or the stand-in of an empty entry
// or of the concluding dummy.
std::string ShownName(const AreaRecord& record, std::uint16_t slot) {
  if (slot == SlotEmpty) return "[EMPTY]";
  if (slot == SlotLastDummy) return "[LAST (DUMMY)]";
  return AreaName(record);
}

void DrawDetailLine(TextConsole& console, int lastRow, int columns, const AreaRecord& record) {
  auto label = [&](std::string_view text) {
    console.CurrentAttr = LabelAttr;
    console.WriteText(text);
  };
  auto value = [&](std::uint16_t number) {
    console.CurrentAttr = ValueAttr;
    console.WriteNumber(number);
  };
  console.MoveTo(2, lastRow - 1);
  label("Group ");
  value(AreaGroup(record));
  console.WriteText("  ");
  label("Sec. List ");
  value(ListSecurity(record));
  label(" D/L ");
  value(DownloadSecurity(record));
  label(" U/L ");
  value(UploadSecurity(record));
  console.WriteText("  ");
  label("Path ");
  console.CurrentAttr = ValueAttr;
  // The path may fill the row up to the column before the border.
  console.WriteData(ShortenedPath(AreaPath(record), columns - console.CursorColumn()));
}

// The fields of a list row, from the pane's left border (1): the index at
// 2, then in the left pane the area number, and the name in the rest of the
// pane, 40 characters at most.
constexpr int LeftNameColumn = 12;
constexpr int RightNameColumn = 7;

void DrawPane(TextConsole& console, const AreaLists& editor, int lastRow, int columns,
              bool leftPane) {
  const AreaList& list = leftPane ? editor.OldList : editor.NewList;
  const bool active = (editor.ActivePane == 1) == leftPane;
  const Panes panes(columns);
  const Pane& pane = leftPane ? panes.left : panes.right;
  const int nameWidth = std::min(pane.width - (leftPane ? LeftNameColumn : RightNameColumn), MostNameWidth);
  for (int i = 0; i <= lastRow - 6; ++i) {
    const int n = list.Top + i;
    if (n > list.Count) continue;
    const std::uint16_t slot = list.Slots[static_cast<std::size_t>(n)];
    const bool cursorRow = n == list.Cursor;
    const RowAttrs attrs = AttrsFor(cursorRow, list.Marks[static_cast<std::size_t>(n)], leftPane);

    const AreaRecord& record = editor.Areas.RecordOf(slot);
    console.MoveTo(pane.at(2), 3 + i);
    console.CurrentAttr = attrs.number;
    console.WriteNumber(static_cast<std::uint32_t>(n), 4);
    console.WriteChar(' ');
    if (leftPane) {
      console.CurrentAttr = attrs.record;
      console.WriteNumber(editor.Areas.AreaNumberOf(slot).value, 4);
      console.WriteChar(' ');
    }
    console.CurrentAttr = attrs.name;
    console.WriteData(Fitted(ShownName(record, slot), nameWidth));

    if (active && cursorRow) DrawDetailLine(console, lastRow, columns, record);
  }
}

// The title bar across the row, and on a wide screen the RA home at its
// right end.
void DrawTitle(TextConsole& console, int columns, std::string_view homePath) {
  console.CurrentAttr = TitleAttr;
  console.MoveTo(1, 1);
  console.WriteText(Fitted(std::string(FullTitle), columns));
  const int room = columns - 1 - static_cast<int>(FullTitle.size()) - 2;
  if (columns <= ScreenBuffer::StandardColumns || homePath.empty() || room < MinimumTitlePath) return;
  std::string shown(homePath);
  for (char& c : shown) {
    if (c < ' ' || c > '~') c = '?';
  }
  shown = ShortenedPath(shown, room);
  console.MoveTo(columns - static_cast<int>(shown.size()), 1);
  console.WriteText(shown);
}

}  // namespace

std::string ShortenedPath(std::string_view path, int room) {
  if (static_cast<int>(path.size()) <= room) return std::string(path);
  const std::size_t tail = static_cast<std::size_t>(std::max(room - 10, 0));
  return std::string(path.substr(0, 7)) + "..." + std::string(path.substr(path.size() - tail));
}

void DrawMainScreen(TextConsole& console, const AreaLists& editor, std::span<const KeyHint> hints,
                    std::string_view homePath) {
  const int lastRow = console.LastRow();
  const int columns = console.Columns();
  const Panes panes(columns);

  console.CurrentAttr = 7;
  console.ClearScreen();

  DrawTitle(console, columns, homePath);
  DrawFrame(console, panes, lastRow);
  DrawCaption(console, panes.left, OldTitle, editor.ActivePane == 1);
  DrawCaption(console, panes.right, NewTitle, editor.ActivePane == 2);
  DrawKeyHints(console, hints);
  DrawPane(console, editor, lastRow, columns, true);
  DrawPane(console, editor, lastRow, columns, false);
}

}  // namespace quorvel

#include "screen/main_screen.h"

#include <algorithm>

#include "areas/slot_record.h"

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
constexpr std::uint8_t KeyAttr = 15;
constexpr std::uint8_t HintAttr = 7;
constexpr std::uint8_t LabelAttr = 31;
constexpr std::uint8_t ValueAttr = 30;

constexpr int PaneWidth = 38;
constexpr int LeftNameWidth = 28;
constexpr int RightNameWidth = 33;

// One 80-column frame row: the left pane's border characters and inside,
// then the right pane's.
std::string FrameRow(char left, char inside, char middleLeft, char middleRight, char right) {
  std::string row;
  row.reserve(80);
  row += left;
  row.append(PaneWidth, inside);
  row += middleLeft;
  row += middleRight;
  row.append(PaneWidth, inside);
  row += right;
  return row;
}

void DrawFrame(TextConsole& console, int lastRow) {
  console.CurrentAttr = FrameAttr;
  console.MoveTo(1, 2);
  console.WriteText(FrameRow(TopLeft, Horizontal, TopRight, TopLeft, TopRight));
  const std::string listRow = FrameRow(Vertical, ' ', Vertical, Vertical, Vertical);
  for (int row = 3; row <= lastRow - 3; ++row) {
    console.MoveTo(1, row);
    console.WriteText(listRow);
  }
  console.MoveTo(1, lastRow - 2);
  console.WriteText(FrameRow(LeftTee, Horizontal, BottomTee, BottomTee, RightTee));
  console.MoveTo(1, lastRow - 1);
  console.WriteText(FrameRow(Vertical, ' ', ' ', ' ', Vertical));
  console.MoveTo(1, lastRow);
  console.WriteText(FrameRow(BottomLeft, Horizontal, Horizontal, Horizontal, BottomRight));
}

void DrawCaptions(TextConsole& console, std::uint8_t activePane) {
  console.MoveTo(11, 2);
  console.CurrentAttr = activePane == 1 ? BlinkingAttr : FrameAttr;
  console.WriteText(" Old Area Listing ");
  console.MoveTo(51, 2);
  console.CurrentAttr = activePane == 2 ? BlinkingAttr : FrameAttr;
  console.WriteText(" New Area Listing ");

  const int offset = activePane == 1 ? 0 : 40;
  console.CurrentAttr = BlinkingAttr;
  console.MoveTo(offset + 7, 2);
  console.WriteText(std::string(" ") + PointRight + PointRight + PointRight);
  console.MoveTo(offset + 29, 2);
  console.WriteText(std::string() + PointLeft + PointLeft + PointLeft + ' ');
}

}  // namespace

void DrawKeyHints(TextConsole& console) {
  const int lastRow = console.LastRow();
  console.MoveTo(1, lastRow + 1);
  console.CurrentAttr = HintAttr;
  console.ClearToLineEnd();
  console.MoveTo(2, lastRow + 1);
  console.CurrentAttr = KeyAttr;
  console.WriteText("F1: ");
  console.CurrentAttr = HintAttr;
  console.WriteText("Long Help");
  console.MoveTo(64, lastRow + 1);
  console.CurrentAttr = KeyAttr;
  console.WriteText("F10: ");
  console.CurrentAttr = HintAttr;
  console.WriteText("Save & Quit");
}

namespace {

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

void DrawDetailLine(TextConsole& console, int lastRow, const AreaRecord& record) {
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
  // The path may fill the row up to column 79, never the border at 80.
  console.WriteData(ShortenedPath(AreaPath(record), 80 - console.CursorColumn()));
}

void DrawPane(TextConsole& console, const AreaLists& editor, RaFiles& ra, int lastRow,
              bool leftPane) {
  const AreaList& list = leftPane ? editor.OldList : editor.NewList;
  const bool active = (editor.ActivePane == 1) == leftPane;
  for (int i = 0; i <= lastRow - 6; ++i) {
    const int n = list.Top + i;
    if (n > list.Count) continue;
    const std::uint16_t slot = list.Slots[static_cast<std::size_t>(n)];
    const bool cursorRow = n == list.Cursor;
    const RowAttrs attrs = AttrsFor(cursorRow, list.Marks[static_cast<std::size_t>(n)], leftPane);

    const AreaRecord record = ReadAreaRecord(ra, slot);
    console.MoveTo(leftPane ? 2 : 42, 3 + i);
    console.CurrentAttr = attrs.number;
    console.WriteNumber(static_cast<std::uint32_t>(n), 4);
    console.WriteChar(' ');
    if (leftPane) {
      console.CurrentAttr = attrs.record;
      console.WriteNumber(SlotAreaNumber(ra, slot, record).value, 4);
      console.WriteChar(' ');
    }
    console.CurrentAttr = attrs.name;
    console.WriteData(Fitted(ShownName(record, slot), leftPane ? LeftNameWidth : RightNameWidth));

    if (active && cursorRow) DrawDetailLine(console, lastRow, record);
  }
}

}  // namespace

std::string ShortenedPath(std::string_view path, int room) {
  if (static_cast<int>(path.size()) <= room) return std::string(path);
  const std::size_t tail = static_cast<std::size_t>(std::max(room - 10, 0));
  return std::string(path.substr(0, 7)) + "..." + std::string(path.substr(path.size() - tail));
}

void DrawMainScreen(TextConsole& console, const AreaLists& editor, RaFiles& ra) {
  const int lastRow = console.LastRow();

  console.CurrentAttr = 7;
  console.ClearScreen();

  console.CurrentAttr = TitleAttr;
  console.MoveTo(1, 1);
  console.WriteText(Fitted("  Quorvel for RA 2.5 Filebase", 80));

  DrawFrame(console, lastRow);
  DrawCaptions(console, editor.ActivePane);
  DrawKeyHints(console);
  DrawPane(console, editor, ra, lastRow, true);
  DrawPane(console, editor, ra, lastRow, false);
}

}  // namespace quorvel

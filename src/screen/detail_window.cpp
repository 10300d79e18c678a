#include "screen/detail_window.h"

#include <string>

#include "screen/window_box.h"

#include "lists/slot_record.h"
#include "screen/help_window.h"

namespace quorvel {

namespace {

constexpr std::uint8_t FrameAttr = 48;  // black on cyan
constexpr std::uint8_t ValueAttr = 63;  // white on cyan
constexpr int LeftColumn = 4;
constexpr int RightColumn = 77;
constexpr int TopRow = 3;
constexpr int BottomRow = 21;
constexpr int LabelColumn = 6;
constexpr int ValueColumn = 14;

std::string Groups(const AreaRecord& record) {
  if (AllGroups(record)) return "ALL";
  std::string text = std::to_string(AreaGroup(record));
  for (int i = 1; i <= 3; ++i) {
    text += ' ';
    text += std::to_string(AltGroup(record, i));
  }
  return text;
}

}  // namespace

void ShowDetailWindow(const EditorState& editor, RaFiles& ra) {
  TextConsole& console = editor.Console;
  const AreaList& list = ActiveList(editor);
  std::uint16_t slot = 0;
  if (list.Cursor <= list.Count) slot = list.Slots[list.Cursor];
  if (slot == 0) {
    console.WriteChar(7);
    return;
  }
  const AreaRecord record = ReadAreaRecord(ra, slot);

  // The window has a fixed place; on a terminal too short for it, the rows
  // below the screen are left out instead of being written wherever the
  // cursor happens to stand.
  const int bottomRow = console.LastRow() + 1;
  auto writeAt = [&](int column, int row, std::uint8_t attr, const std::string& text) {
    if (row > bottomRow) return;
    console.MoveTo(column, row);
    console.CurrentAttr = attr;
    console.WriteText(text);
  };

  const char line = static_cast<char>(196);
  writeAt(LeftColumn, TopRow, FrameAttr, BoxRow(LeftColumn, RightColumn, 218, line, 191));
  for (int row = TopRow + 1; row < BottomRow; ++row) {
    writeAt(LeftColumn, row, FrameAttr, BoxRow(LeftColumn, RightColumn, 179, ' ', 179));
  }
  writeAt(LeftColumn, BottomRow, FrameAttr, BoxRow(LeftColumn, RightColumn, 192, line, 217));

  writeAt(LabelColumn, TopRow, FrameAttr, std::string(" N") + static_cast<char>(167) + " ");
  writeAt(LabelColumn, 4, FrameAttr, "Name  :");
  writeAt(LabelColumn, 5, FrameAttr, "Path  :");
  writeAt(LabelColumn, 6, FrameAttr, "Groups:");
  writeAt(LabelColumn, 7, FrameAttr, "---more to be implemented---");

  std::string heading;
  if (slot == SlotEmpty) {
    heading = "none ";
  } else if (slot == SlotLastDummy) {
    heading = "concluding (dummy) ";
  } else {
    heading = std::to_string(SlotAreaNumber(ra, slot, record).value) + " ";
  }
  writeAt(LabelColumn + 4, TopRow, ValueAttr, heading);
  writeAt(ValueColumn, 4, ValueAttr, AreaName(record));
  writeAt(ValueColumn, 5, ValueAttr, AreaPath(record));
  writeAt(ValueColumn, 6, ValueAttr, Groups(record));

  WaitForKey(console);
}

}  // namespace quorvel

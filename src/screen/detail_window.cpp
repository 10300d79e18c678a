#include "screen/detail_window.h"

#include <array>
#include <string>
#include <string_view>

#include "screen/window_box.h"

#include "screen/help_window.h"

namespace quorvel {

namespace {

constexpr std::uint8_t FrameAttr = DetailFrameAttr;
constexpr std::uint8_t ValueAttr = DetailValueAttr;
// The window's columns as it stands on 80 columns; on a wider screen all of
// it moves right, to stand in the middle.
constexpr int LeftColumn = 4;
constexpr int WindowWidth = DetailWindowWidth;
constexpr int RightColumn = LeftColumn + WindowWidth - 1;
constexpr int TopRow = DetailTopRow;
constexpr int BottomRow = 21;
constexpr int LabelColumn = 6;
constexpr int ValueColumn = 14;
// Nothing is written past the inside of the window.
constexpr int LastInsideColumn = RightColumn - 1;

constexpr std::uint8_t SetMark = 251;  // check mark
constexpr char UnsetMark = '-';

// The bits of Attrib by name, bit 0 first, in two columns of four rows.
constexpr std::array<const char*, 8> AttribNames{
    "new-files scan",  "upload dupe scan",
    "long descriptions", "CD-ROM area",
    "all files free",  "downloads not in the file database",
    "passworded uploads", "scan uploads"};
constexpr int AttribRow = 7;
constexpr std::array<int, 2> AttribColumns{ValueColumn, 41};
constexpr int Attrib2Row = 11;

// Three fields a row, each a label of 10 characters, a colon, a blank and
// the value.
constexpr int NumbersRow = 12;
constexpr std::array<int, 3> NumberColumns{LabelColumn, 26, 51};
constexpr int NumberValueOffset = 12;

// Each security word on two rows: the level with its Flags, then NotFlags.
constexpr int SecurityRow = 15;
constexpr int FlagLabelColumn = 26;
constexpr int FlagGroupsColumn = 36;

std::string Groups(const AreaRecord& record) {
  if (AllGroups(record)) return "ALL";
  std::string text = std::to_string(AreaGroup(record));
  for (int i = 1; i <= 3; ++i) {
    text += ' ';
    text += std::to_string(AltGroup(record, i));
  }
  return text;
}

// A flag set as RA shows one: for each group A to D its letter, then for
// the flags 1 to 8 the flag's digit when it is set, else "-". "A1-3----- ..."
std::string FlagSetText(const FlagSet& flags) {
  std::string text;
  for (std::size_t group = 0; group < flags.size(); ++group) {
    if (group > 0) text += ' ';
    text += static_cast<char>('A' + group);
    for (int flag = 1; flag <= 8; ++flag) {
      text += (flags[group] >> (flag - 1) & 1) != 0 ? static_cast<char>('0' + flag) : '-';
    }
  }
  return text;
}

class DetailWriter {
 public:
  explicit DetailWriter(TextConsole& console)
      : console_(console),
        bottomRow_(console.LastRow() + 1),
        shift_(CentredLeftColumn(console.Columns(), WindowWidth) - LeftColumn) {}

  // Columns are given as on 80 columns. The window has fixed rows; on a
  // terminal too short for it, the rows below the screen are left out
  // instead of being written wherever the cursor happens to stand.
  void Text(int column, int row, std::uint8_t attr, std::string_view text) {
    if (row > bottomRow_) return;
    console_.MoveTo(column + shift_, row);
    console_.CurrentAttr = attr;
    console_.WriteText(text);
  }

  // Bytes from FILES.RA: every one a glyph, and none past the window's inside.
  void Data(int column, int row, std::string_view bytes) {
    if (row > bottomRow_) return;
    console_.MoveTo(column + shift_, row);
    console_.CurrentAttr = ValueAttr;
    const int room = LastInsideColumn - column + 1;
    console_.WriteData(bytes.substr(0, static_cast<std::size_t>(room)));
  }

  // A label of the number block, then its value.
  void Field(int column, int row, std::string_view label, const std::string& value) {
    std::string padded(label);
    padded.resize(NumberValueOffset - 2, ' ');
    Text(column, row, FrameAttr, padded + ":");
    Text(column + NumberValueOffset, row, ValueAttr, value);
  }

  // A mark and a name, in the value colour when set.
  void Mark(int column, int row, bool set, std::string_view name) {
    std::string text(1, set ? static_cast<char>(SetMark) : UnsetMark);
    text += ' ';
    text += name;
    Text(column, row, set ? ValueAttr : FrameAttr, text);
  }

 private:
  TextConsole& console_;
  int bottomRow_;
  int shift_;  // columns right of the window's place on 80 columns
};

void DrawRecordDetails(DetailWriter& out, const AreaRecord& record) {
  out.Text(LabelColumn, AttribRow, FrameAttr, "Attrib:");
  const std::uint8_t attrib = AreaAttrib(record);
  for (std::size_t bit = 0; bit < AttribNames.size(); ++bit) {
    out.Mark(AttribColumns[bit % 2], AttribRow + static_cast<int>(bit / 2), (attrib >> bit & 1) != 0,
             AttribNames[bit]);
  }
  out.Text(LabelColumn, Attrib2Row, FrameAttr, "Attr 2:");
  out.Mark(ValueColumn, Attrib2Row, AllGroups(record), "all groups");

  const std::array<std::pair<const char*, std::string>, 9> numbers{{
      {"KillDaysDL", std::to_string(KillDaysDL(record))},
      {"KillDaysFD", std::to_string(KillDaysFD(record))},
      // The password itself is never shown.
      {"Password", HasPassword(record) ? "set" : "none"},
      {"MoveArea", std::to_string(MoveArea(record))},
      {"Age", std::to_string(AreaAge(record))},
      {"ConvertExt", std::to_string(ConvertExt(record))},
      {"DefCost", std::to_string(DefCost(record))},
      {"UploadArea", std::to_string(UploadArea(record))},
      {"Device", std::to_string(AreaDevice(record))},
  }};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    out.Field(NumberColumns[i % 3], NumbersRow + static_cast<int>(i / 3), numbers[i].first,
              numbers[i].second);
  }

  const struct {
    const char* label;
    std::uint16_t level;
    std::size_t flags;
  } securities[] = {
      {"Sec. U/L", UploadSecurity(record), area_field::UploadFlags},
      {"Sec. D/L", DownloadSecurity(record), area_field::DownloadFlags},
      {"Sec. List", ListSecurity(record), area_field::ListFlags},
  };
  int row = SecurityRow;
  for (const auto& security : securities) {
    out.Field(LabelColumn, row, security.label, std::to_string(security.level));
    out.Text(FlagLabelColumn, row, FrameAttr, "Flags   :");
    out.Text(FlagGroupsColumn, row, ValueAttr, FlagSetText(ReadFlagSet(record, security.flags)));
    out.Text(FlagLabelColumn, row + 1, FrameAttr, "NotFlags:");
    out.Text(FlagGroupsColumn, row + 1, ValueAttr, FlagSetText(ReadFlagSet(record, security.flags, true)));
    row += 2;
  }
}

}  // namespace

bool DrawDetailWindow(TextConsole& console, const AreaLists& editor) {
  const AreaList& list = ActiveList(editor);
  std::uint16_t slot = 0;
  if (list.Cursor <= list.Count) slot = list.Slots[list.Cursor];
  if (slot == 0) return false;
  const AreaRecord& record = editor.Areas.RecordOf(slot);

  DetailWriter out(console);
  auto writeAt = [&](int column, int row, std::uint8_t attr, const std::string& text) {
    out.Text(column, row, attr, text);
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

  std::string heading;
  if (slot == SlotEmpty) {
    heading = "none ";
  } else if (slot == SlotLastDummy) {
    heading = "concluding (dummy) ";
  } else {
    heading = std::to_string(editor.Areas.AreaNumberOf(slot).value) + " ";
  }
  writeAt(LabelColumn + 4, TopRow, ValueAttr, heading);
  out.Data(ValueColumn, 4, AreaName(record));
  out.Data(ValueColumn, 5, AreaPath(record));
  writeAt(ValueColumn, 6, ValueAttr, Groups(record));

  DrawRecordDetails(out, record);
  return true;
}

void ShowDetailWindow(TextConsole& console, const AreaLists& editor) {
  if (!DrawDetailWindow(console, editor)) {
    console.WriteChar(7);
    return;
  }
  WaitForKey(console);
}

}  // namespace quorvel

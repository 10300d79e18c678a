#pragma once
// A small RA home for the editor's tests: FILES.RA written here record by
// record, a program state over the in-memory console with FilesFile open and
// both lists created as start-up leaves them, and compact ways to set and
// read the lists.

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "ra/area_record.h"
#include "ra/little_endian.h"
#include "support/in_process_program.h"

namespace quorvel::testing {

// The fields of one FILES.RA record that the screens show. A record with an
// empty name is not in use.
struct WantedArea {
  std::string name;
  std::string path;
  std::uint16_t group = 0;
  std::uint16_t listSecurity = 0;
  std::uint16_t downloadSecurity = 0;
  std::uint16_t uploadSecurity = 0;
  std::uint8_t flags = 0;
  std::uint16_t altGroups[3] = {0, 0, 0};
  // Further bytes set at their offsets, last: the fields only the detail
  // window shows.
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> bytes;
  // Written as AreaNum (bytes 2 and 3 zero) when not 0; else the bytes
  // there are as uninterpreted as the rest.
  std::uint16_t areaNumber = 0;
};

inline AreaRecord MakeRecord(const WantedArea& wanted) {
  AreaRecord record;
  // Bytes the program does not interpret are anything but zero.
  record.fill(0xA5);
  record[area_field::Name] = static_cast<std::uint8_t>(wanted.name.size());
  std::copy(wanted.name.begin(), wanted.name.end(), record.begin() + area_field::Name + 1);
  record[area_field::Path] = static_cast<std::uint8_t>(wanted.path.size());
  std::copy(wanted.path.begin(), wanted.path.end(), record.begin() + area_field::Path + 1);
  WriteWord(record, area_field::Group, wanted.group);
  record[area_field::Flags] = wanted.flags;
  WriteWord(record, area_field::UploadSecurity, wanted.uploadSecurity);
  WriteWord(record, area_field::DownloadSecurity, wanted.downloadSecurity);
  WriteWord(record, area_field::ListSecurity, wanted.listSecurity);
  for (int i = 0; i < 3; ++i) WriteWord(record, area_field::AltGroups + 2 * i, wanted.altGroups[i]);
  for (const auto& [offset, bytes] : wanted.bytes) std::copy(bytes.begin(), bytes.end(), record.begin() + offset);
  if (wanted.areaNumber != 0) {
    WriteWord(record, area_field::AreaNum, wanted.areaNumber);
    WriteWord(record, area_field::AreaNum + 2, 0);
  }
  return record;
}

// Record n of the default home: "Area n", with small distinct numbers.
inline WantedArea DefaultArea(unsigned n) {
  WantedArea wanted;
  wanted.name = "Area " + std::to_string(n);
  wanted.path = "C:\\FILES\\AREA" + std::to_string(n) + "\\";
  wanted.group = static_cast<std::uint16_t>(n % 7 + 1);
  wanted.listSecurity = static_cast<std::uint16_t>(10 * n);
  wanted.downloadSecurity = static_cast<std::uint16_t>(20 + n);
  wanted.uploadSecurity = static_cast<std::uint16_t>(30 + n);
  return wanted;
}

// 120 records, of which 3 and 4 are not in use: OldList holds 1, 2, 5 ... 120,
// so that an entry's index and its record number differ.
inline std::vector<WantedArea> DefaultAreas() {
  std::vector<WantedArea> areas;
  for (unsigned n = 1; n <= 120; ++n) areas.push_back(n == 3 || n == 4 ? WantedArea{} : DefaultArea(n));
  return areas;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> FilesRaBytes(const std::vector<WantedArea>& areas) {
  std::vector<std::uint8_t> bytes;
  for (const WantedArea& wanted : areas) {
    const AreaRecord record = MakeRecord(wanted);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

inline InProcessOptions OptionsFor(const TempDirectory& dir, int rows) {
  InProcessOptions options;
  options.rows = rows;
  options.variables["RA"] = dir.path().string();
  return options;
}

class EditorFixture {
 public:
  explicit EditorFixture(const std::vector<WantedArea>& areas = DefaultAreas(), int rows = 25)
      : program(OptionsFor(dir, rows)) {
    WriteFile(dir.path() / "FILES.RA", FilesRaBytes(areas));
    std::vector<std::uint8_t> config(6331, 0);
    WriteFile(dir.path() / "CONFIG.RA", config);
    Open(areas);
  }

  ProgramState& state() { return program.state; }
  MemoryConsoleDevice& device() { return program.device; }
  std::filesystem::path filesRa() const { return dir.path() / "FILES.RA"; }

  // NewList from its entries without the dummy, which is appended; marks as
  // a string of '.', 'S' and 'T' for the indices from 1.
  void SetNewList(const std::vector<std::uint16_t>& entries, const std::string& marks = "",
                  std::uint16_t cursor = 1, std::uint16_t top = 1) {
    AreaList& list = program.state.NewList;
    std::fill(list.Slots.begin(), list.Slots.end(), 0);
    std::fill(list.Marks.begin(), list.Marks.end(), MarkNone);
    std::size_t i = 1;
    for (std::uint16_t slot : entries) list.Slots[i++] = slot;
    list.Slots[i] = SlotLastDummy;
    list.Count = static_cast<std::uint16_t>(i);
    SetMarks(list, marks);
    list.Cursor = cursor;
    list.Top = top;
  }

  static void SetMarks(AreaList& list, const std::string& marks) {
    for (std::size_t i = 0; i < marks.size(); ++i) list.Marks[i + 1] = MarkFrom(marks[i]);
  }

  static std::uint8_t MarkFrom(char c) {
    return c == 'S' ? MarkSelected : c == 'T' ? MarkTaken : MarkNone;
  }

  // The marks of indices 1 to Count as '.', 'S' and 'T'.
  static std::string Marks(const AreaList& list) {
    std::string text;
    for (std::size_t i = 1; i <= list.Count; ++i) {
      text += list.Marks[i] == MarkSelected ? 'S' : list.Marks[i] == MarkTaken ? 'T' : '.';
    }
    return text;
  }

  // The entries 1 to Count, the dummy included.
  static std::vector<std::uint16_t> Entries(const AreaList& list) {
    return std::vector<std::uint16_t>(list.Slots.begin() + 1, list.Slots.begin() + list.Count + 1);
  }

  TempDirectory dir;
  InProcessProgram program;

 private:
  // As start-up leaves things: FilesFile open, OldList of the records in use,
  // NewList holding only its dummy, the left pane active.
  void Open(const std::vector<WantedArea>& areas) {
    ProgramState& state = program.state;
    CreateAreaList(state.OldList);
    CreateAreaList(state.NewList);
    state.Areas.Clear();
    for (std::size_t n = 1; n <= areas.size(); ++n) {
      if (areas[n - 1].name.empty()) continue;
      state.OldList.Slots[++state.OldList.Count] = static_cast<std::uint16_t>(n);
      state.Areas.Add(RecordNumber(static_cast<std::uint16_t>(n)), MakeRecord(areas[n - 1]));
      if (areas[n - 1].areaNumber != 0) state.Areas.NumbersAreas = true;
    }
    state.NewList.Count = 1;
    state.NewList.Slots[1] = SlotLastDummy;
    state.ActivePane = 1;
    state.RaHome = dir.path().string() + "\\";
    state.Files.OpenRecordFile(state.FilesFile, (dir.path() / "FILES.RA").string(), AreaRecordSize);
  }
};

inline constexpr std::uint16_t E = SlotEmpty;
inline constexpr std::uint16_t D = SlotLastDummy;

}  // namespace quorvel::testing

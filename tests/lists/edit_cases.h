#pragma once
// A table row of the editing keys' tests: a start state of both lists, the
// keys typed into the command loop (followed by Esc and y), and the lists,
// marks, Cursors, Tops, active pane and bells afterwards.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "lists/editor_fixture.h"
#include "lists/editor_keys.h"

namespace quorvel::testing {

// OldList of the default home: index i holds record i for i <= 2, else i + 2.
inline constexpr std::uint16_t OldCount = 118;
// LastRow of the fixture's 25-row screen.
inline constexpr int ModelLastRow = 24;

struct EditCase {
  const char* name;
  // Start state.
  std::string oldMarks = {};
  std::uint16_t oldCursor = 1, oldTop = 1;
  std::vector<std::uint16_t> newEntries = {};  // without the dummy
  std::string newMarks = {};
  std::uint16_t newCursor = 1, newTop = 1;
  std::uint8_t pane = 1;
  std::vector<Key> keys = {};
  // Expected afterwards.
  std::string wantOldMarks = {};  // the rest of OldList is unmarked
  std::uint16_t wantOldCursor = 0, wantOldTop = 0;
  std::vector<std::uint16_t> wantNew = {};  // with the dummy
  std::string wantNewMarks = {};
  std::uint16_t wantNewCursor = 0, wantNewTop = 0;
  std::uint8_t wantPane = 0;
  int wantBells = -1;
  int rows = 25;  // the screen's height
};

inline void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<std::uint16_t> Repeat(std::uint16_t slot, int count) {
  return std::vector<std::uint16_t>(static_cast<std::size_t>(count), slot);
}

// The records of OldList entries `first` to `last`.
inline std::vector<std::uint16_t> OldRecords(int first, int last) {
  std::vector<std::uint16_t> records;
  for (int i = first; i <= last; ++i) records.push_back(static_cast<std::uint16_t>(i <= 2 ? i : i + 2));
  return records;
}

inline std::vector<std::uint16_t> WithDummy(std::vector<std::uint16_t> entries) {
  entries.push_back(D);
  return entries;
}

inline std::string Padded(std::string marks, std::size_t size) {
  marks.resize(size, '.');
  return marks;
}

// Runs the case on the default home at its screen height.
inline void ExpectEditCase(const EditCase& c) {
  EditorFixture f(DefaultAreas(), c.rows);
  ProgramState& state = f.state();
  EditorFixture::SetMarks(state.OldList, c.oldMarks);
  state.OldList.Cursor = c.oldCursor;
  state.OldList.Top = c.oldTop;
  f.SetNewList(c.newEntries, c.newMarks, c.newCursor, c.newTop);
  state.ActivePane = c.pane;
  TypeKeys(f.device(), c.keys);
  TypeKeys(f.device(), {Esc, Plain('y')});

  CommandLoop(state);

  EXPECT_EQ(f.device().keysLeft(), 0u);
  EXPECT_EQ(EditorFixture::Marks(state.OldList), Padded(c.wantOldMarks, OldCount));
  EXPECT_EQ(state.OldList.Cursor, c.wantOldCursor);
  EXPECT_EQ(state.OldList.Top, c.wantOldTop);
  EXPECT_EQ(EditorFixture::Entries(state.NewList), c.wantNew);
  EXPECT_EQ(EditorFixture::Marks(state.NewList), c.wantNewMarks);
  EXPECT_EQ(state.NewList.Cursor, c.wantNewCursor);
  EXPECT_EQ(state.NewList.Top, c.wantNewTop);
  EXPECT_EQ(state.ActivePane, c.wantPane);
  EXPECT_EQ(f.device().bells(), c.wantBells);
  EXPECT_EQ(state.OldList.Count, OldCount);
}

}  // namespace quorvel::testing

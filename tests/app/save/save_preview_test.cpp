// F10's preview, in-process on small demo RA systems: the window " This save "
// above the question, its rows for the orders that change each thing a save
// changes, its frame, title and colours, its scrolling at every height, a
// new terminal size while it stands, and the answers that leave it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "lists/editor_keys.h"
#include "screen/screen_checks.h"
#include "support/in_process_program.h"
#include "support/small_demo.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t FrameAttr = 48, ValueAttr = 63;
constexpr int WindowWidth = 74;
constexpr int InnerWidth = WindowWidth - 3;  // between the left border's blank and the right border

std::string Line(int count) { return std::string(static_cast<std::size_t>(count), static_cast<char>(196)); }

using Configure = std::function<void(demo::DemoOptions&, const fs::path& home)>;

struct Session {
  explicit Session(demo::DemoOptions options, int rows = 25, const Configure& configure = {})
      : options_(std::move(options)) {
    if (configure) configure(options_, home());
    demo::WriteDemoRaSystem(home(), options_);
    InProcessOptions start;
    start.rows = rows;
    start.variables["RA"] = home().string();
    program = std::make_unique<InProcessProgram>(start);
  }
  fs::path home() const { return dir.path() / "RA"; }
  std::string Name(unsigned record) const { return demo::DemoAreaName(record, options_.seed); }

  TempDirectory dir;
  demo::DemoOptions options_;
  std::unique_ptr<InProcessProgram> program;
};

int LeftColumn(const InProcessProgram& p) { return (p.console.screen().columns() - WindowWidth) / 2 + 1; }

// The window's rows as the screen shows them, each without its trailing
// blanks; none when no window stands on row 3.
std::vector<std::string> WindowRows(const InProcessProgram& p) {
  std::vector<std::string> rows;
  const int left = LeftColumn(p);
  if (p.Char(left, 3) != 218 || p.Attr(left, 3) != FrameAttr) return rows;
  for (int row = 4; row <= p.console.screen().rows() && p.Char(left, row) != 192; ++row) {
    std::string text = p.Text(left + 2, row, InnerWidth);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

// "     5 ->      4  <name>"
std::string AreaRow(const std::string& from, const std::string& to, const std::string& name) {
  std::string row = std::string(6 - from.size(), ' ') + from + " -> " + std::string(6 - to.size(), ' ') + to;
  return row + "  " + name;
}

// The rows of the window for orders that change each thing a save changes.
TEST(SavePreview, TheWindowSaysWhatTheSaveChanges) {
  const struct {
    const char* what;
    Configure configure;
    std::vector<Key> keys;
    std::function<std::vector<std::string>(const Session&)> rows;
  } cases[] = {
      {"a swap of two areas", [](demo::DemoOptions& o, const fs::path&) { o.unusedRecords = {}; },
       {Down, Space, Enter, Home, Space, Enter, Plus, Enter},
       [](const Session& s) {
         return std::vector<std::string>{"4 area(s) keep their numbers, 2 get new numbers, 0 are left out", "",
                                         AreaRow("1", "2", s.Name(1)), AreaRow("2", "1", s.Name(2))};
       }},
      {"+ Enter closes up an unused record", {}, {Plus, Enter},
       [](const Session& s) {
         return std::vector<std::string>{"3 area(s) keep their numbers, 2 get new numbers, 0 are left out", "",
                                         AreaRow("5", "4", s.Name(5)), AreaRow("6", "5", s.Name(6))};
       }},
      {"an UploadArea names an area left out",
       [](demo::DemoOptions& o, const fs::path&) {
         o.unusedRecords = {};
         o.uploadAreas = {{1, 6}, {2, 3}};
       },
       {Space, Space, Space, Space, Space, Enter},
       [](const Session& s) {
         return std::vector<std::string>{"5 area(s) keep their numbers, 0 get new numbers, 1 are left out",
                                         "1 UploadArea field(s) become 0", "", AreaRow("6", "-", s.Name(6))};
       }},
      {"users move or lose their area",
       [](demo::DemoOptions& o, const fs::path& home) {
         o.unusedRecords = {};
         o.usersDirectory = home / "MSGBASE";
         o.msgBasePath = o.usersDirectory.string();
         // Area 1 moves to 2, area 2 is left out, area 6 moves to 1.
         o.userFileAreas = {1, 2, 6, 0, 2, 3};
       },
       {End, Space, Enter, Home, Space, Down, Space, Space, Space, Enter},
       [](const Session& s) {
         return std::vector<std::string>{"3 area(s) keep their numbers, 2 get new numbers, 1 are left out",
                                         "2 of 6 user(s) move to another file area, 2 to none (0)", "",
                                         AreaRow("1", "2", s.Name(1)), AreaRow("2", "-", s.Name(2)),
                                         AreaRow("6", "1", s.Name(6))};
       }},
      {"the FailedScanArea and a MoveArea follow their areas",
       [](demo::DemoOptions& o, const fs::path&) {
         o.failedScanArea = 5;
         o.moveAreas = {{1, 6}, {2, 3}};
       },
       {Plus, Enter},
       [](const Session& s) {
         return std::vector<std::string>{"3 area(s) keep their numbers, 2 get new numbers, 0 are left out",
                                         "FailedScanArea 5 becomes 4", "1 MoveArea field(s) follow their areas", "",
                                         AreaRow("5", "4", s.Name(5)), AreaRow("6", "5", s.Name(6))};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(SmallDemo(), 25, c.configure);
    InProcessProgram& p = *s.program;
    const auto before = SnapshotTree(s.dir.path());
    TypeKeys(p.device, c.keys);
    TypeKeys(p.device, {F10});
    std::vector<std::string> shown;
    p.device.Pause([&] { shown = WindowRows(p); });
    TypeKeys(p.device, {Plain('n'), Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(shown, c.rows(s));
    EXPECT_EQ(SnapshotTree(s.dir.path()), before);
  }
}

// Cell for cell: the frame and the title in the detail window's frame
// colour, the program's text in it too and RA's names in the value colour;
// the window as tall as its rows, the main screen around it, and the
// question with the file base below it.
TEST(SavePreview, FrameTitleAndColoursCellForCell) {
  for (const int columns : {80, 132}) {
    SCOPED_TRACE(columns);
    Session s(SmallDemo());
    InProcessProgram& p = *s.program;
    p.device.setColumns(columns);
    TypeKeys(p.device, {Plus, Enter, F10});
    bool seen = false;
    p.device.Pause([&] {
      seen = true;
      const int left = LeftColumn(p);
      EXPECT_EQ(left, columns == 80 ? 4 : 30);
      ExpectRuns(p, 3, left, {{Cp(218) + Line(4) + " This save " + Line(57) + Cp(191), FrameAttr}});
      auto padded = [](std::string text, int width) {
        text.resize(static_cast<std::size_t>(width), ' ');
        return text;
      };
      ExpectRuns(p, 4, left,
                 {{Cp(179) + " " + padded("3 area(s) keep their numbers, 2 get new numbers, 0 are left out", 71) +
                       Cp(179),
                   FrameAttr}});
      ExpectRuns(p, 5, left, {{Cp(179) + std::string(72, ' ') + Cp(179), FrameAttr}});
      for (const unsigned record : {5u, 6u}) {
        const int row = record == 5 ? 6 : 7;
        const std::string name = s.Name(record);
        ExpectRuns(p, row, left,
                   {{Cp(179) + " " + AreaRow(std::to_string(record), std::to_string(record - 1), ""), FrameAttr},
                    {name, ValueAttr},
                    {std::string(71 - 18 - name.size(), ' ') + Cp(179), FrameAttr}});
      }
      ExpectRuns(p, 8, left, {{Cp(192) + Line(72) + Cp(217), FrameAttr}});
      // The main screen around it.
      for (const int row : {4, 8}) {
        EXPECT_NE(p.Attr(left - 1, row), FrameAttr) << row;
        EXPECT_NE(p.Attr(left + WindowWidth, row), FrameAttr) << row;
      }
      EXPECT_NE(p.Attr(left, 9), FrameAttr);
      EXPECT_NE(p.TrimmedRow(1).find("Quorvel for RA 2.5 Filebase"), std::string::npos);
      // The question on the prompt row, the cursor after it, the file base
      // on the bottom row.
      const std::string question = "Save the new order of 5 areas ? (y/N)";
      ExpectRuns(p, 23, 2, {{question, 0x1C}});
      EXPECT_EQ(p.CursorRow(), 23);
      EXPECT_EQ(p.CursorColumn(), 2 + static_cast<int>(question.size()) + 1);
      EXPECT_EQ(p.TrimmedRow(25), " File base: " + (s.home() / "FILEBASE").string());
    });
    TypeKeys(p.device, {Esc, Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_TRUE(seen);
  }
}

// A demo of 60 records, of which every seventh from 4 is not in use: "+"
// and Enter close them up, and 48 of its 51 areas get new numbers.
struct LongPreview {
  LongPreview() {
    options.records = 60;
    options.txtBytes = 100;
    const std::set<unsigned> unused = demo::DemoUnusedRecords(options);
    rows = {"3 area(s) keep their numbers, 48 get new numbers, 0 are left out", ""};
    unsigned position = 0;
    for (unsigned record = 1; record <= options.records; ++record) {
      if (unused.contains(record)) continue;
      if (++position == record) continue;
      rows.push_back(AreaRow(std::to_string(record), std::to_string(position), demo::DemoAreaName(record, options.seed)));
    }
  }
  // The rows that the window shows from row `top` on, at `inner` rows.
  std::vector<std::string> From(std::size_t top, std::size_t inner) const {
    return {rows.begin() + static_cast<std::ptrdiff_t>(top), rows.begin() + static_cast<std::ptrdiff_t>(top + inner)};
  }
  demo::DemoOptions options;
  std::vector<std::string> rows;
};

// All rows scroll together: Up and Down by one, PgUp and PgDn by the
// window's inner rows less one, Home and End to either end, never past
// them. The window reaches down to row LastRow - 3.
TEST(SavePreview, ScrollsAt25And43Rows) {
  const LongPreview preview;
  ASSERT_EQ(preview.rows.size(), 50u);
  const struct {
    int rows;
    std::size_t inner;
    std::vector<std::pair<Key, std::size_t>> steps;  // a key, then the first row shown
  } heights[] = {
      {25, 17, {{Down, 1}, {Down, 2}, {Up, 1}, {Up, 0}, {Up, 0}, {PgDn, 16}, {PgDn, 32}, {PgDn, 33},
                {Down, 33}, {PgUp, 17}, {Home, 0}, {End, 33}, {PgUp, 17}, {PgUp, 1}, {PgUp, 0}}},
      {43, 35, {{PgDn, 15}, {Down, 15}, {Up, 14}, {Home, 0}, {PgUp, 0}, {End, 15}, {PgUp, 0}, {Down, 1}}},
  };
  for (const auto& height : heights) {
    SCOPED_TRACE(height.rows);
    Session s(preview.options, height.rows);
    InProcessProgram& p = *s.program;
    TypeKeys(p.device, {Plus, Enter, F10});
    auto expectShown = [&p, &preview, &height](std::size_t top, const char* after) {
      EXPECT_EQ(WindowRows(p), preview.From(top, height.inner)) << after;
      EXPECT_EQ(p.Char(4, 3 + static_cast<int>(height.inner) + 1), 192) << after;
      EXPECT_EQ(3 + static_cast<int>(height.inner) + 1, height.rows - 4) << after;  // LastRow - 3
      EXPECT_EQ(p.Text(2, height.rows - 2, 38), "Save the new order of 51 areas ? (y/N)") << after;
      EXPECT_EQ(p.CursorRow(), height.rows - 2) << after;
    };
    p.device.Pause([&] { expectShown(0, "F10"); });
    for (const auto& [key, top] : height.steps) {
      TypeKeys(p.device, {key});
      p.device.Pause([&, top = top, scan = key.scan] { expectShown(top, ("scan code " + std::to_string(scan)).c_str()); });
    }
    TypeKeys(p.device, {Esc, Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(p.device.keysLeft(), 0u);
  }
}

// On 12 rows the window has room for four rows, PgDn moves by three; on
// fewer there is no window, only the question, and the keys that would
// scroll it do nothing.
TEST(SavePreview, TwelveRowsAtTheLeastForAWindow) {
  const LongPreview preview;
  {
    Session s(preview.options, 12);
    InProcessProgram& p = *s.program;
    TypeKeys(p.device, {Plus, Enter, F10});
    std::vector<std::string> first, paged;
    p.device.Pause([&] { first = WindowRows(p); });
    TypeKeys(p.device, {PgDn});
    p.device.Pause([&] {
      paged = WindowRows(p);
      EXPECT_EQ(p.Char(4, 8), 192);  // LastRow - 3
      EXPECT_EQ(p.Text(2, 10, 22), "Save the new order of ");
    });
    TypeKeys(p.device, {Esc, Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(first, preview.From(0, 4));
    EXPECT_EQ(paged, preview.From(3, 4));
  }
  {
    Session s(preview.options, 11);
    InProcessProgram& p = *s.program;
    TypeKeys(p.device, {Plus, Enter});
    auto screen = std::make_shared<std::vector<std::string>>();
    p.device.Pause([&p, screen] {
      for (int row = 1; row <= 8; ++row) screen->push_back(p.Row(row));
    });
    TypeKeys(p.device, {F10, Down, End});
    p.device.Pause([&p, screen] {
      EXPECT_TRUE(WindowRows(p).empty());
      // Above the question the main screen is as it was.
      for (int row = 1; row <= 8; ++row) EXPECT_EQ(p.Row(row), (*screen)[static_cast<std::size_t>(row - 1)]) << row;
      EXPECT_EQ(p.Text(2, 9, 22), "Save the new order of ");  // LastRow - 1
      EXPECT_EQ(p.TrimmedRow(11).rfind(" File base: ", 0), 0u);
    });
    TypeKeys(p.device, {Esc, Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(p.device.keysLeft(), 0u);
  }
}

// A new terminal size while the question stands draws the main screen, the
// window at the rows it had scrolled to and the question anew at that size;
// a screen too low for the window shows the question alone until it grows.
TEST(SavePreview, ANewSizeDrawsTheWindowAndTheQuestionAnew) {
  const LongPreview preview;
  Session s(preview.options);
  InProcessProgram& p = *s.program;
  struct Step {
    Key key;
    int rows, columns;
    std::size_t top, inner;  // inner 0: no window
  };
  const Step steps[] = {
      {Down, 25, 80, 1, 17},        {Down, 25, 80, 2, 17},   {Resize(43, 132), 43, 132, 2, 35},
      {Resize(25, 80), 25, 80, 2, 17}, {End, 25, 80, 33, 17},   {Resize(43), 43, 80, 15, 35},
      {Resize(11), 11, 80, 15, 0},  {Resize(25), 25, 80, 15, 17}, {Home, 25, 80, 0, 17},
  };
  TypeKeys(p.device, {Plus, Enter, F10});
  for (const Step& step : steps) {
    TypeKeys(p.device, {step.key});
    p.device.Pause([&p, &preview, step] {
      SCOPED_TRACE(std::to_string(step.rows) + " rows, top " + std::to_string(step.top));
      ASSERT_EQ(p.console.screen().rows(), step.rows);
      ASSERT_EQ(p.console.screen().columns(), step.columns);
      EXPECT_NE(p.TrimmedRow(1).find("Quorvel for RA 2.5 Filebase"), std::string::npos);
      if (step.inner == 0) {
        EXPECT_TRUE(WindowRows(p).empty());
      } else {
        EXPECT_EQ(WindowRows(p), preview.From(step.top, step.inner));
      }
      EXPECT_EQ(p.Text(2, step.rows - 2, 22), "Save the new order of ");
      EXPECT_EQ(p.CursorRow(), step.rows - 2);
      EXPECT_EQ(p.TrimmedRow(step.rows).rfind(" File base: ", 0), 0u);
    });
  }
  TypeKeys(p.device, {Esc, Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(p.device.keysLeft(), 0u);
}

// n, N, Esc and Enter go back to the editor with the new list kept, the
// window gone; a second F10 shows the window again from its first row, and
// y saves.
TEST(SavePreview, AnAnswerOtherThanYesKeepsTheNewListAndYSaves) {
  for (const Key answer : {Plain('n'), Plain('N'), Esc, Enter}) {
    SCOPED_TRACE(answer.code);
    const LongPreview preview;
    Session s(preview.options);
    InProcessProgram& p = *s.program;
    TypeKeys(p.device, {Plus, Enter, F10, End, answer});
    std::vector<std::uint16_t> slots;
    p.device.Pause([&] {
      EXPECT_TRUE(WindowRows(p).empty());
      EXPECT_EQ(p.TrimmedRow(1), "  Quorvel for RA 2.5 Filebase");
      EXPECT_EQ(p.state.NewList.Count, 52);
      slots.assign(p.state.NewList.Slots.begin() + 1, p.state.NewList.Slots.begin() + 52);
    });
    TypeKeys(p.device, {F10});
    p.device.Pause([&] { EXPECT_EQ(WindowRows(p), preview.From(0, 17)); });
    TypeKeys(p.device, {Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(p.device.keysLeft(), 0u);
    EXPECT_EQ(p.TrimmedRow(1), "Renaming: files.ra -> files.bak ... o.k.");
    EXPECT_EQ(slots.size(), 51u);
    EXPECT_EQ(SnapshotTree(s.home()).at("FILES.RA").size(), 51u * 168);
  }
}

}  // namespace
}  // namespace quorvel::testing

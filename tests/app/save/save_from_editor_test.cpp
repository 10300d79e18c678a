// F10 from the editor, in-process on a small demo RA system: the question
// before areas are dropped, and the saves that cannot begin, which leave
// every file as it was and return to the editor with its lists intact.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "doubles/faulty_host_files.h"
#include "lists/editor_keys.h"
#include "support/file_protection.h"
#include "support/in_process_program.h"
#include "support/small_demo.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int PromptRow = 23;  // the detail line of a 25-row screen
constexpr int HintRow = 25;

// The editor's state that a declined or refused F10 leaves as it was: both
// lists with their marks, tops and cursors, and the active pane.
struct EditorView {
  std::vector<std::uint16_t> slots[2];
  std::vector<std::uint8_t> marks[2];
  std::uint16_t tops[2], cursors[2];
  std::uint8_t pane;
  bool operator==(const EditorView&) const = default;
};

EditorView ViewOf(const ProgramState& state) {
  EditorView view{};
  const AreaList* lists[2] = {&state.OldList, &state.NewList};
  for (int i = 0; i < 2; ++i) {
    const AreaList& list = *lists[i];
    view.slots[i].assign(list.Slots.begin() + 1, list.Slots.begin() + list.Count + 1);
    view.marks[i].assign(list.Marks.begin() + 1, list.Marks.begin() + list.Count + 1);
    view.tops[i] = list.Top;
    view.cursors[i] = list.Cursor;
  }
  view.pane = state.ActivePane;
  return view;
}

// Types `keys` with a look at the editor before and after them: the two
// looks must agree, and the main screen must be back.
void ExpectTheEditorUnchangedBy(InProcessProgram& p, const std::vector<Key>& keys, bool* checked) {
  auto before = std::make_shared<EditorView>();
  p.device.Pause([&p, before] { *before = ViewOf(p.state); });
  TypeKeys(p.device, keys);
  p.device.Pause([&p, before, checked] {
    *checked = true;
    EXPECT_EQ(p.TrimmedRow(1), "  Quorvel for RA 2.5 Filebase");
    EXPECT_TRUE(ViewOf(p.state) == *before);
  });
}

struct Session {
  explicit Session(const std::function<void(demo::DemoOptions&, const fs::path&)>& configure = {}) {
    demo::DemoOptions options = SmallDemo();
    if (configure) configure(options, home());
    demo::WriteDemoRaSystem(home(), options);
  }
  fs::path home() const { return dir.path() / "RA"; }
  fs::path fileBase() const { return home() / "FILEBASE"; }
  InProcessProgram& Start() {
    InProcessOptions options;
    options.variables = variables;
    options.variables["RA"] = home().string();
    program = std::make_unique<InProcessProgram>(options);
    return *program;
  }
  std::string FilesRa() const { return SnapshotTree(home()).at("FILES.RA"); }

  TempDirectory dir;
  std::map<std::string, std::string> variables;
  std::unique_ptr<InProcessProgram> program;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every area of the old list, in order, added to the new one.
const std::vector<Key> AllAreas = {Space, Space, Space, Space, Space, Enter};

TEST(SaveQuestion, F10AsksWithTheCountOfAreasLeftOut) {
  Session s;
  InProcessProgram& p = s.Start();
  // Area 1 and an empty entry: four of the five areas would be dropped.
  TypeKeys(p.device, {Enter, Ins, F10});
  bool asked = false;
  p.device.Pause([&] {
    asked = true;
    const std::string text = "4 area(s) not in the new list will be dropped. Save ? (y/N)";
    EXPECT_EQ(p.Text(2, PromptRow, static_cast<int>(text.size())), text);
    EXPECT_EQ(p.Char(1, PromptRow), 179);
    EXPECT_EQ(p.Char(80, PromptRow), 179);
    EXPECT_EQ(p.Attr(1, PromptRow), 0x1B);
    EXPECT_EQ(p.Attr(2, PromptRow), 0x1C);
    EXPECT_EQ(p.CursorColumn(), 2 + static_cast<int>(text.size()) + 1);
    EXPECT_EQ(p.CursorRow(), PromptRow);
    EXPECT_EQ(p.console.screen().cursorShape, NormalCursor);
    // Where the save would write, on the key hints' row, in their colour.
    const std::string where = " File base: " + s.fileBase().string();
    EXPECT_EQ(p.TrimmedRow(HintRow), where);
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(p.Attr(column, HintRow), 7) << column;
  });
  TypeKeys(p.device, {Esc});
  p.device.Pause([&] {
    // After the answer the key hints are back.
    EXPECT_EQ(p.Text(2, HintRow, 13), "F1: Long Help");
    EXPECT_EQ(p.Text(64, HintRow, 16), "F10: Save & Quit");
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0);
  EXPECT_TRUE(asked);
}

// A new terminal size while the question stands draws the screen anew at
// that size with the question and the file base beneath it; the answer
// brings the editor back at that size.
TEST(SaveQuestion, ANewSizeDrawsTheQuestionAnew) {
  Session s;
  InProcessProgram& p = s.Start();
  TypeKeys(p.device, {Enter, Ins, F10, Resize(30, 100)});
  bool asked = false;
  p.device.Pause([&] {
    asked = true;
    EXPECT_EQ(p.console.screen().rows(), 30);
    EXPECT_EQ(p.console.screen().columns(), 100);
    EXPECT_EQ(p.Text(2, 28, 20), "4 area(s) not in the");
    EXPECT_EQ(p.CursorRow(), 28);
    EXPECT_EQ(p.TrimmedRow(30), " File base: " + s.fileBase().string());
  });
  TypeKeys(p.device, {Esc});
  p.device.Pause([&] {
    EXPECT_EQ(p.console.screen().rows(), 30);
    EXPECT_EQ(p.console.screen().columns(), 100);
    EXPECT_EQ(p.Text(84, 30, 16), "F10: Save & Quit");
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0);
  EXPECT_TRUE(asked);
}

// The question says what the save will do: drop areas, drop them all, or
// keep every one in a new order. Empty entries are not areas.
TEST(SaveQuestion, AsksByWhatTheNewListHolds) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    const char* question;
  } cases[] = {
      {"every area and an empty entry", {Space, Space, Space, Space, Space, Enter, Right, Ins},
       "Save the new order of 5 areas ? (y/N)"},
      {"only empty entries", {Right, Ins, Ins}, "The new list holds no area: all 5 areas will be dropped. Save ? (y/N)"},
      {"nothing at all", {}, "The new list holds no area: all 5 areas will be dropped. Save ? (y/N)"},
      {"one area left out", {Space, Space, Space, Space, Enter}, "1 area(s) not in the new list will be dropped. Save ? (y/N)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    const auto before = SnapshotTree(s.dir.path());
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, c.keys);
    TypeKeys(p.device, {F10});
    bool asked = false;
    p.device.Pause([&] {
      asked = true;
      EXPECT_EQ(p.Text(2, PromptRow, static_cast<int>(std::string(c.question).size())), c.question);
    });
    TypeKeys(p.device, {Plain('n'), Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0);
    EXPECT_TRUE(asked);
    EXPECT_EQ(SnapshotTree(s.dir.path()), before);
  }
}

TEST(SaveQuestion, EveryAnswerButYesGoesBackWithNothingChanged) {
  const struct {
    const char* name;
    Key answer;
  } answers[] = {{"Enter", Enter}, {"n", Plain('n')}, {"N", Plain('N')}, {"Esc", Esc}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    Session s;
    const auto before = SnapshotTree(s.dir.path());
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, {Down, Space, Enter, Right, Down, Space});
    bool back = false;
    // The keys that scroll the preview move nothing in the editor.
    ExpectTheEditorUnchangedBy(p, {F10, Down, End, PgUp, Home, a.answer}, &back);
    TypeKeys(p.device, {Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0);
    EXPECT_TRUE(back);
    EXPECT_EQ(p.device.keysLeft(), 0u);
    EXPECT_EQ(SnapshotTree(s.dir.path()), before);
  }
}

// Keys that are no answer do nothing, an extended key whole: the scan code
// 78 (keypad +) would read as N if it were taken as a key of its own.
TEST(SaveQuestion, OtherKeysAreIgnoredAndYSaves) {
  for (Key yes : {Plain('y'), Plain('Y')}) {
    Session s;
    const std::string oldFilesRa = s.FilesRa();
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, {Enter, F10, Plain('x'), Space, Extended(78), F1, Plain('j'), yes});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(p.device.keysLeft(), 0u);
    EXPECT_EQ(p.TrimmedRow(1), "Renaming: files.ra -> files.bak ... o.k.");
    EXPECT_EQ(SnapshotTree(s.home()).at("FILES.BAK"), oldFilesRa);
    EXPECT_EQ(s.FilesRa(), oldFilesRa.substr(0, 168));
  }
}

TEST(SaveQuestion, WithEveryAreaInTheNewListF10AsksAndYSaves) {
  Session s;
  InProcessProgram& p = s.Start();
  TypeKeys(p.device, AllAreas);
  TypeKeys(p.device, {F10, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_EQ(p.TrimmedRow(10), "6.BAK -> 5.hdr,idx,txt");
  EXPECT_EQ(s.FilesRa().size(), 5u * 168);
}

// A system whose records are all in use, saved in its own order, would be
// written back byte for byte: F10 says so, asks nothing, and the program
// ends as after Esc and y, with no file touched. The same order with one
// empty entry more is a change, and is asked about and saved.
TEST(SaveQuestion, AnUnchangedOrderIsNotSaved) {
  auto allInUse = [](demo::DemoOptions& o, const fs::path&) { o.unusedRecords = {}; };
  {
    Session s(allInUse);
    const auto before = SnapshotTree(s.dir.path());
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, {Plus, Enter, F10});
    bool told = false;
    p.device.Pause([&] {
      told = true;
      const std::string text = "The new order is the old one: nothing to save.";
      EXPECT_EQ(p.Text(2, PromptRow, static_cast<int>(text.size())), text);
      EXPECT_EQ(p.Attr(2, PromptRow), 0x1C);
      // No window of what a save would change.
      EXPECT_EQ(p.TrimmedRow(3).find("This save"), std::string::npos) << p.TrimmedRow(3);
      EXPECT_NE(p.Attr(4, 3), 48);
    });
    TypeKeys(p.device, {Down});  // any key, taken whole
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_TRUE(told);
    EXPECT_EQ(p.device.keysLeft(), 0u);
    bool banner = false;
    for (int row = 1; row <= 25; ++row) banner = banner || p.TrimmedRow(row) == "Interactive Quorvel 1.3";
    EXPECT_TRUE(banner);
    EXPECT_EQ(SnapshotTree(s.dir.path()), before);
  }
  // Users who all stay in their areas change nothing either; one whose area
  // is no area at all would be set to 0, which is a change.
  for (const bool strayUser : {false, true}) {
    SCOPED_TRACE(strayUser ? "a user in no area" : "users in their areas");
    Session s([&](demo::DemoOptions& o, const fs::path& home) {
      o.unusedRecords = {};
      o.usersDirectory = home / "MSGBASE";
      o.msgBasePath = o.usersDirectory.string();
      o.userFileAreas = {1, 3, 0};
      if (strayUser) o.userFileAreas.push_back(99);
    });
    const auto before = SnapshotTree(s.dir.path());
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, {Plus, Enter, F10});
    std::string said;
    p.device.Pause([&] { said = p.TrimmedRow(PromptRow); });
    TypeKeys(p.device, {Esc, Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(said.find("nothing to save") != std::string::npos, !strayUser) << said;
    EXPECT_EQ(said.find("? (y/N)") != std::string::npos, strayUser) << said;
    EXPECT_EQ(SnapshotTree(s.dir.path()), before);
  }
  {
    Session s(allInUse);
    const std::string oldFilesRa = s.FilesRa();
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, {Plus, Enter, Right, Ins, F10, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(p.device.keysLeft(), 0u);
    EXPECT_EQ(SnapshotTree(s.home()).at("FILES.BAK"), oldFilesRa);
    EXPECT_EQ(s.FilesRa().size(), oldFilesRa.size() + 168);
  }
}

// ---------------------------------------------------------------------------
// Saves that cannot begin.

struct Refused {
  const char* name;
  std::function<void(demo::DemoOptions&, const fs::path& home)> configure;
  // Makes the fault; returns why it cannot be made here, or "".
  std::function<std::string(Session&, std::vector<std::shared_ptr<void>>& undo)> prepare;
  const char* shownName;  // how the message's name ends
  const char* reason;
};

template <typename Guard>
std::string Hold(std::vector<std::shared_ptr<void>>& undo, std::shared_ptr<Guard> guard) {
  undo.push_back(guard);
  return guard->why();
}

const Refused RefusedCases[] = {
    {"TheRaHomeCannotBeWritten", {},
     [](Session& s, auto& undo) { return Hold(undo, std::make_shared<UnwritableDirectory>(s.home())); },
     "/RA", "cannot be written (DOS error 5)"},
    {"HdrCannotBeWritten", {},
     [](Session& s, auto& undo) {
       return Hold(undo, std::make_shared<UnwritableDirectory>(s.fileBase() / "HDR"));
     },
     "/FILEBASE/HDR", "cannot be written (DOS error 5)"},
    {"IdxIsOnAReadOnlyMount", {},
     [](Session& s, auto& undo) {
       return Hold(undo, std::make_shared<ReadOnlyBindMount>(s.fileBase() / "IDX"));
     },
     "/FILEBASE/IDX", "cannot be written (DOS error 5)"},
    {"TxtIsMissing", {},
     [](Session& s, auto&) {
       fs::remove_all(s.fileBase() / "TXT");
       return std::string();
     },
     "/FILEBASE/TXT", "does not exist (DOS error 3)"},
    // An old FILES.BAK that the save could not erase would stop it at its
    // first rename; FILESRDX.BAK is replaced in the same way.
    {"FilesBakIsReadOnly", {},
     [](Session& s, auto&) {
       WriteFile(s.home() / "FILES.BAK", "an old FILES.RA");
       fs::permissions(s.home() / "FILES.BAK", fs::perms::owner_read | fs::perms::group_read);
       return std::string();
     },
     "/RA/FILES.BAK", "cannot be replaced (DOS error 5)"},
    {"FilesBakIsADirectory", {},
     [](Session& s, auto&) {
       fs::create_directory(s.home() / "FILES.BAK");
       return std::string();
     },
     "/RA/FILES.BAK", "cannot be replaced (DOS error 5)"},
    {"FilesRdxBakIsReadOnly", {},
     [](Session& s, auto&) {
       WriteFile(s.home() / "FILESRDX.BAK", "an old index");
       fs::permissions(s.home() / "FILESRDX.BAK", fs::perms::owner_read);
       return std::string();
     },
     "/RA/FILESRDX.BAK", "cannot be replaced (DOS error 5)"},
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusedSave : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedSave, ShowsWhyAndReturnsToTheEditorWithNothingChanged) {
  const Refused& c = GetParam();
  Session s(c.configure);
  std::vector<std::shared_ptr<void>> undo;
  const std::string why = c.prepare(s, undo);
  if (!why.empty()) GTEST_SKIP() << why;
  const auto before = SnapshotTree(s.dir.path());
  InProcessProgram& p = s.Start();
  TypeKeys(p.device, AllAreas);
  TypeKeys(p.device, {Right, Up, Space});
  bool shown = false, back = false;
  auto editor = std::make_shared<EditorView>();
  p.device.Pause([&p, editor] { *editor = ViewOf(p.state); });
  TypeKeys(p.device, {F10, Plain('y')});
  p.device.Pause([&] {
    shown = true;
    std::string text = p.Text(2, PromptRow, 78);  // between the side bars
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text.rfind("Cannot save: ", 0), 0u) << text;
    // The DOS error stands where the row has room for it.
    const std::string reason = c.reason;
    const std::string withoutError = reason.substr(0, reason.rfind(" (DOS error "));
    if (!text.ends_with(std::string(c.shownName) + " " + reason)) {
      EXPECT_TRUE(text.ends_with(std::string(c.shownName) + " " + withoutError)) << text;
      EXPECT_GT(text.size() + reason.size() - withoutError.size(), 78u) << text;
    }
    EXPECT_EQ(p.Attr(2, PromptRow), 0x1C);
    EXPECT_EQ(p.TrimmedRow(HintRow), " Nothing has been changed.  Press any key...");
    EXPECT_EQ(p.device.bells(), 1);
  });
  TypeKeys(p.device, {Down});  // any key, taken whole
  p.device.Pause([&p, editor, &back] {
    back = true;
    EXPECT_EQ(p.TrimmedRow(1), "  Quorvel for RA 2.5 Filebase");
    EXPECT_TRUE(ViewOf(p.state) == *editor);
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(back);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_EQ(p.TrimmedRow(22), "Interactive Quorvel 1.3");
  EXPECT_EQ(SnapshotTree(s.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Save, RefusedSave, ::testing::ValuesIn(RefusedCases),
                         [](const ::testing::TestParamInfo<Refused>& param) { return param.param.name; });

// A directory with nothing to copy into it and nothing to rename in it is
// not written at all, so it needs no write access.
TEST(RefusedSave, AnUnwritableDirectoryTheSaveDoesNotWriteIsNoObstacle) {
  for (const char* kind : {"IDX", "TXT"}) {
    SCOPED_TRACE(kind);
    Session s;
    for (const auto& entry : fs::directory_iterator(s.fileBase() / kind)) fs::remove(entry.path());
    UnwritableDirectory unwritable(s.fileBase() / kind);
    if (!unwritable.made()) GTEST_SKIP() << unwritable.why();
    InProcessProgram& p = s.Start();
    // Only an empty entry: every area is dropped, none is copied.
    TypeKeys(p.device, {Ins, F10, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_EQ(s.FilesRa(), std::string(168, '\0'));
    EXPECT_TRUE(fs::is_empty(s.fileBase() / kind));
  }
}

// The lists and every check stand on the FILES.RA that start-up read: one
// that another program has written since is found at F10 before anything
// else, and nothing is asked or changed. The same bytes in a file put in
// its place are no change.
TEST(RefusedSave, AFilesRaChangedSinceTheStartIsFoundFirst) {
  const struct {
    const char* what;
    std::function<void(const fs::path& filesRa)> change;
    bool refused;
  } cases[] = {
      {"a byte of a record changed",
       [](const fs::path& filesRa) {
         std::fstream file(filesRa, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(168 + 10);
         file.put('#');
       },
       true},
      {"a record added",
       [](const fs::path& filesRa) { std::ofstream(filesRa, std::ios::binary | std::ios::app) << std::string(168, 'x'); },
       true},
      {"the same bytes in a new file",
       [](const fs::path& filesRa) {
         const std::string bytes = SnapshotTree(filesRa.parent_path()).at("FILES.RA");
         fs::remove(filesRa);
         std::ofstream(filesRa, std::ios::binary) << bytes;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    InProcessProgram& p = s.Start();
    TypeKeys(p.device, AllAreas);
    p.device.Pause([&] { c.change(s.home() / "FILES.RA"); });
    const auto before = std::make_shared<std::map<std::string, std::string>>();
    p.device.Pause([&] { *before = SnapshotTree(s.dir.path()); });
    TypeKeys(p.device, {F10});
    std::string said;
    p.device.Pause([&] { said = p.TrimmedRow(PromptRow); });
    TypeKeys(p.device, {Esc});
    p.device.Pause([] {});
    TypeKeys(p.device, {Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    const std::string refusal = "Cannot save: FILES.RA was changed since Quorvel started";
    EXPECT_EQ(said.find(refusal) != std::string::npos, c.refused) << said;
    EXPECT_EQ(said.find("? (y/N)") != std::string::npos, !c.refused) << said;
    // The order being built was kept meanwhile, and goes with Esc.
    EXPECT_EQ(before->erase("RA/QUORVEL.ORD"), 1u);
    EXPECT_EQ(SnapshotTree(s.dir.path()), *before);
  }
}

// A save that fails before its first change (here the journal's writing, on
// a disk that takes no more) shows why over the save's screen, takes away
// what it wrote and goes back to the editor with its lists as they were; a
// second F10 then saves.
TEST(RefusedSave, AFailureBeforeTheFirstChangeGoesBackToTheEditor) {
  Session s;
  const auto before = SnapshotTree(s.dir.path());
  const std::string oldFilesRa = s.FilesRa();
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  InProcessOptions options;
  options.variables["RA"] = s.home().string();
  options.host = &faulty;
  InProcessProgram p(options);
  faulty.SetFilter([](HostOperation op, const std::string& path) {
    return op == HostOperation::Write && path.ends_with("/QUORVEL.NEW");
  });
  faulty.FailAt(1, ENOSPC);
  TypeKeys(p.device, AllAreas);
  auto editor = std::make_shared<EditorView>();
  p.device.Pause([&p, editor] { *editor = ViewOf(p.state); });
  TypeKeys(p.device, {F10, Plain('y')});
  bool shown = false;
  p.device.Pause([&] {
    shown = true;
    const std::string row = p.TrimmedRow(PromptRow);
    EXPECT_NE(row.find("Cannot save: write "), std::string::npos) << row;
    EXPECT_NE(row.find("No space left on device"), std::string::npos) << row;
    EXPECT_EQ(p.TrimmedRow(HintRow), " Nothing has been changed.  Press any key...");
    EXPECT_EQ(p.TrimmedRow(1), "");  // the save's screen, no step begun
    // Nothing but the order being built, which the editor keeps.
    auto now = SnapshotTree(s.dir.path());
    EXPECT_EQ(now.erase("RA/QUORVEL.ORD"), 1u);
    EXPECT_EQ(now, before);
  });
  TypeKeys(p.device, {Down});  // any key, taken whole
  bool back = false;
  p.device.Pause([&p, editor, &back] {
    back = true;
    EXPECT_EQ(p.TrimmedRow(1), "  Quorvel for RA 2.5 Filebase");
    EXPECT_TRUE(ViewOf(p.state) == *editor);
  });
  TypeKeys(p.device, {F10, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  faulty.SetFilter({});
  EXPECT_TRUE(shown);
  EXPECT_TRUE(back);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_EQ(SnapshotTree(s.home()).at("FILES.BAK"), oldFilesRa);
  EXPECT_FALSE(fs::exists(s.home() / "QUORVEL.JNL"));
  EXPECT_FALSE(fs::exists(s.home() / "QUORVEL.NEW"));
}

}  // namespace
}  // namespace quorvel::testing

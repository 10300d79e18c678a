// The order being built, kept in QUORVEL.ORD while the sysop edits: when it
// is written, when it goes, what a start does with one, and that nothing
// the file system refuses ever reaches the sysop.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "doubles/faulty_host_files.h"
#include "lists/editor_keys.h"
#include "platform/crc32.h"
#include "support/file_contents.h"
#include "support/in_process_program.h"
#include "support/small_demo.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr int PromptRow = 23;  // the detail line of a 25-row screen

std::uint32_t PermissionBits(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0xFFFFFFFF;
  return info.st_mode & 07777;
}

// "YYYY-MM-DD HH:MM:SS" of `when` in local time.
std::string LocalTime(Clock::time_point when) {
  const std::time_t seconds = Clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The small demo system: OldList holds the records 1, 2, 3, 5 and 6, or
// with `allInUse` the records 1 to 6.
struct OrderHome {
  explicit OrderHome(bool allInUse = false) {
    demo::DemoOptions options = SmallDemo();
    if (allInUse) options.unusedRecords = {};
    demo::WriteDemoRaSystem(home(), options);
  }
  fs::path home() const { return dir.path() / "RA"; }
  fs::path kept() const { return home() / "QUORVEL.ORD"; }

  // "built <size> <CRC-32>" of the FILES.RA there now.
  std::string Built() const {
    const std::string bytes = FileContents(home() / "FILES.RA");
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", Crc32(bytes));
    return "built " + std::to_string(bytes.size()) + " " + crc;
  }
  // QUORVEL.ORD as the program writes it of `entries`, kept at `when`.
  std::string Text(Clock::time_point when, const std::string& entries) const {
    return "QUORVEL.ORD 1\n" + Built() + "\nkept " + LocalTime(when) + "\n" + entries;
  }

  InProcessProgram& Start(HostFiles* host = nullptr) {
    InProcessOptions options;
    options.variables["RA"] = home().string();
    options.host = host;
    program = std::make_unique<InProcessProgram>(options);
    program->state.Clock = [this] { return now; };
    return *program;
  }

  TempDirectory dir;
  Clock::time_point now = Clock::from_time_t(1709327702);
  std::unique_ptr<InProcessProgram> program;
};

TEST(KeptOrder, IsWrittenAfterAKeyThatChangesTheNewListOnceNoKeyIsWaiting) {
  OrderHome h;
  InProcessProgram& p = h.Start();
  bool looked = false;
  TypeKeys(p.device, {Space});  // a mark: the new list is as it was
  p.device.Pause([&] { EXPECT_FALSE(fs::exists(h.kept())); });
  TypeKeys(p.device, {Enter});  // record 1 added
  p.device.Pause([&] {
    EXPECT_EQ(FileContents(h.kept()), h.Text(h.now, "1\n"));
    // The sysop's own: nobody else may read it.
    EXPECT_EQ(PermissionBits(h.kept()), 0600u);
    h.now += std::chrono::minutes(5);
  });
  TypeKeys(p.device, {Right, Ins});
  p.device.Pause([&] {
    looked = true;
    // Ins before the dummy, where the cursor stays after Enter.
    EXPECT_EQ(FileContents(h.kept()), h.Text(h.now, "1\nEMPTY\n"));
    EXPECT_FALSE(fs::exists(h.home() / "QUORVORD.$$$"));
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(looked);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_FALSE(fs::exists(h.kept()));
}

// Beside RA files named in lower case, QUORVEL.ORD and its temporary file
// are named so too; beside upper-case ones, as DOS names them.
TEST(KeptOrder, IsNamedInTheCaseOfTheHomesRaNames) {
  for (const bool lower : {true, false}) {
    OrderHome h;
    if (lower) {
      for (const fs::directory_entry& entry : fs::directory_iterator(h.home())) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::rename(entry.path(), h.home() / name);
      }
    }
    InProcessProgram& p = h.Start();
    std::vector<std::string> names;
    TypeKeys(p.device, {Enter});
    p.device.Pause([&] {
      for (const fs::directory_entry& entry : fs::directory_iterator(h.home())) {
        names.push_back(entry.path().filename().string());
      }
    });
    TypeKeys(p.device, {Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    const std::string kept = lower ? "quorvel.ord" : "QUORVEL.ORD";
    const std::string other = lower ? "QUORVEL.ORD" : "quorvel.ord";
    EXPECT_NE(std::find(names.begin(), names.end(), kept), names.end()) << lower;
    EXPECT_EQ(std::find(names.begin(), names.end(), other), names.end()) << lower;
  }
}

// Ten Ins typed without a pause, each key 400 ms after the one before it:
// the order is written at most once a second while they come, and once more
// after the last, each time whole and the sysop's own from its creation.
TEST(KeptOrder, WhileKeysKeepComingItIsWrittenAtMostOnceASecond) {
  OrderHome h;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  struct Written {
    std::string text;
    std::uint32_t mode;
  };
  std::vector<Written> written;
  // Each write as its temporary file holds it when it is renamed into place.
  faulty.SetFilter([&](HostOperation op, const std::string& path) {
    if (op == HostOperation::RenameReplacing && path.ends_with("/QUORVORD.$$$")) {
      written.push_back({FileContents(path), PermissionBits(path)});
    }
    return false;
  });
  InProcessProgram& p = h.Start(&faulty);
  const Clock::time_point start = h.now;
  TypeKeys(p.device, {Right, Ins, Ins, Ins, Ins, Ins, Ins, Ins, Ins, Ins, Ins});
  p.device.Pause([] {});
  TypeKeys(p.device, {Esc, Plain('y')});
  // The time is that of the key read last.
  const std::size_t typed = p.device.keysLeft();
  p.state.Clock = [&] {
    return start + std::chrono::milliseconds(400) * static_cast<int>(typed - p.device.keysLeft());
  };
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;

  // Keys 3, 6 and 9 come a second or more after the last write; key 11 is
  // the last before the pause.
  const auto empties = [](int n) {
    std::string entries;
    for (int i = 0; i < n; ++i) entries += "EMPTY\n";
    return entries;
  };
  const std::vector<std::string> expected = {
      h.Text(start + std::chrono::milliseconds(1200), empties(2)),
      h.Text(start + std::chrono::milliseconds(2400), empties(5)),
      h.Text(start + std::chrono::milliseconds(3600), empties(8)),
      h.Text(start + std::chrono::milliseconds(4400), empties(10)),
  };
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(written[i].text, expected[i]) << "write " << i + 1;
    EXPECT_EQ(written[i].mode, 0600u) << "write " << i + 1;
  }
}

struct Removal {
  const char* name;
  std::vector<Key> build;  // keys that give an order to keep
  std::vector<Key> end;    // then the way out
  bool allInUse = false;
};

const Removal Removals[] = {
    {"EscAnsweredYes", {Enter}, {Esc, Plain('n'), Esc, Plain('y')}},
    // Every area in its old order, each record in use: the new FILES.RA
    // would be the old one.
    {"F10WithNothingToSave", {Plus, Enter}, {F10, Plain('x')}, true},
    {"TheSave", {Enter, Right, Ins}, {F10, Plain('y')}},
};

void PrintTo(const Removal& c, std::ostream* out) { *out << c.name; }

class KeptOrderRemoval : public ::testing::TestWithParam<Removal> {};

TEST_P(KeptOrderRemoval, TakesItAway) {
  const Removal& c = GetParam();
  OrderHome h(c.allInUse);
  InProcessProgram& p = h.Start();
  bool kept = false;
  TypeKeys(p.device, c.build);
  p.device.Pause([&] { kept = fs::exists(h.kept()); });
  TypeKeys(p.device, c.end);
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(fs::exists(h.kept()));
}

INSTANTIATE_TEST_SUITE_P(Ends, KeptOrderRemoval, ::testing::ValuesIn(Removals),
                         [](const ::testing::TestParamInfo<Removal>& param) { return param.param.name; });

TEST(KeptOrder, GoesWhenTheNewListHoldsOnlyItsDummyAgain) {
  OrderHome h;
  InProcessProgram& p = h.Start();
  bool kept = false, gone = false;
  TypeKeys(p.device, {Enter});
  p.device.Pause([&] { kept = fs::exists(h.kept()); });
  TypeKeys(p.device, {Right, Up, Space, Del});
  p.device.Pause([&] {
    gone = !fs::exists(h.kept());
    EXPECT_EQ(p.state.NewList.Count, 1);
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(kept);
  EXPECT_TRUE(gone);
}

// The keys that move, add and take back follow the same rule as every other
// key: after each step QUORVEL.ORD holds the new list as the key left it,
// and an undo back to only the dummy removes it. An empty text: no file.
TEST(KeptOrder, FollowsTheMovesTheRestAndUndoAndRedo) {
  OrderHome h;
  InProcessProgram& p = h.Start();
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::string entries;
  } steps[] = {
      {"F4 into the empty list", {F4}, "1\n2\n3\nEMPTY\n5\n6\n"},
      {"F6 on the first entry", {Right, Home, F6}, "2\n1\n3\nEMPTY\n5\n6\n"},
      {"F7 of two marked before area 5", {Home, Space, Space, Down, Down, F7}, "3\nEMPTY\n2\n1\n5\n6\n"},
      {"U takes F7 back", {Plain('u')}, "2\n1\n3\nEMPTY\n5\n6\n"},
      {"R does it again", {Plain('R')}, "3\nEMPTY\n2\n1\n5\n6\n"},
      {"U back to before F6", {Plain('U'), Plain('U'), Plain('U'), Plain('U')}, "1\n2\n3\nEMPTY\n5\n6\n"},
      {"U back to only the dummy", {Plain('U')}, ""},
      {"R does F4 again", {Plain('r')}, "1\n2\n3\nEMPTY\n5\n6\n"},
      {"F5 on area 5", {Home, Down, Down, Down, Down, F5}, "1\n2\n3\n5\nEMPTY\n6\n"},
  };
  int looked = 0;
  for (const auto& step : steps) {
    TypeKeys(p.device, step.keys);
    p.device.Pause([&] {
      SCOPED_TRACE(step.what);
      ++looked;
      if (step.entries.empty()) {
        EXPECT_FALSE(fs::exists(h.kept()));
      } else {
        EXPECT_EQ(FileContents(h.kept()), h.Text(h.now, step.entries));
      }
      h.now += std::chrono::seconds(5);
    });
  }
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(looked, static_cast<int>(std::size(steps)));
  EXPECT_FALSE(fs::exists(h.kept()));
}

// Every operation on QUORVEL.ORD and its temporary name fails: the editor
// goes on without a word or a bell, and the save is made all the same.
TEST(KeptOrder, AHomeWhereItCannotBeWrittenStillEditsWithNoWord) {
  OrderHome h;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  faulty.SetFilter([](HostOperation, const std::string& path) {
    return path.ends_with("/QUORVORD.$$$") || path.ends_with("/QUORVEL.ORD");
  });
  faulty.FailAt(1, EACCES, true);
  InProcessProgram& p = h.Start(&faulty);
  bool looked = false;
  std::string promptRow;
  TypeKeys(p.device, {Enter, Down});
  p.device.Pause([&] {
    looked = true;
    EXPECT_TRUE(faulty.failed());
    EXPECT_FALSE(fs::exists(h.kept()));
    EXPECT_EQ(p.device.bells(), 0);
    promptRow = p.TrimmedRow(PromptRow);
  });
  TypeKeys(p.device, {Right, Ins, F10, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(looked);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_EQ(promptRow.find("QUORVEL"), std::string::npos) << promptRow;
  EXPECT_EQ(promptRow.find("Cannot"), std::string::npos) << promptRow;
  EXPECT_TRUE(fs::exists(h.home() / "FILES.BAK"));
  EXPECT_EQ(FileContents(h.home() / "FILES.RA").size(), 2u * 168);
}

struct Ending {
  const char* name;
  int signal;  // 0: Ctrl-Break
  int code;
};

const Ending Endings[] = {{"Sighup", SIGHUP, 128 + SIGHUP}, {"Sigterm", SIGTERM, 128 + SIGTERM}, {"CtrlBreak", 0, 255}};

void PrintTo(const Ending& c, std::ostream* out) { *out << c.name; }

class KeptOrderAtTheEnd : public ::testing::TestWithParam<Ending> {};

// Enter is followed at once by Backspace, so the order is not yet written
// when the end comes at the count prompt: it is written then.
TEST_P(KeptOrderAtTheEnd, IsWrittenWhenTheProgramIsEndedWhileTheSysopEdits) {
  const Ending& c = GetParam();
  OrderHome h;
  InProcessProgram& p = h.Start();
  bool notYet = false;
  TypeKeys(p.device, {Enter, Backspace});
  p.device.Pause([&] {
    notYet = !fs::exists(h.kept());
    if (c.signal != 0) p.device.signalTermination(c.signal);
  });
  if (c.signal == 0) {
    p.device.TypeBreak();
  } else {
    p.device.Type("1");
  }
  EXPECT_EQ(p.Run(), c.code) << p.lastErrorDetail;
  EXPECT_TRUE(notYet);
  EXPECT_EQ(FileContents(h.kept()), h.Text(h.now, "1\n"));
  EXPECT_EQ(PermissionBits(h.kept()), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Ends, KeptOrderAtTheEnd, ::testing::ValuesIn(Endings),
                         [](const ::testing::TestParamInfo<Ending>& param) { return param.param.name; });

// ---------------------------------------------------------------------------
// At start-up.

constexpr char KeptAt[] = "2024-03-01 21:15:02";

std::string KeptText(const std::string& built, const std::string& entries) {
  return "QUORVEL.ORD 1\n" + built + "\nkept " + KeptAt + "\n" + entries;
}

void WriteKept(const OrderHome& h, const std::string& text) { std::ofstream(h.kept(), std::ios::binary) << text; }

// The marks of OldList's entries 1 to Count as '.', 'S' and 'T'.
std::string OldMarks(const ProgramState& state) {
  std::string marks;
  for (std::uint32_t i = 1; i <= state.OldList.Count; ++i) {
    const std::uint8_t mark = state.OldList.Marks[i];
    marks += mark == MarkTaken ? 'T' : mark == MarkSelected ? 'S' : '.';
  }
  return marks;
}

std::vector<std::uint16_t> NewEntries(const ProgramState& state) {
  return {state.NewList.Slots.begin() + 1, state.NewList.Slots.begin() + state.NewList.Count + 1};
}

class KeptOrderRestored : public ::testing::TestWithParam<char> {};

TEST_P(KeptOrderRestored, IsAskedForAsTheAbortQuestionIsAndPutBackWithY) {
  OrderHome h;
  const std::string text = KeptText(h.Built(), "5\nEMPTY\n2\n");
  WriteKept(h, text);
  InProcessProgram& p = h.Start();
  const std::string question = "Restore the new order of 3 entries kept at 2024-03-01 21:15 ? (Y/n)";
  int looks = 0;
  const auto asked = [&] {
    ++looks;
    EXPECT_EQ(p.Text(2, PromptRow, static_cast<int>(question.size()) + 2), question + "  ");
    EXPECT_EQ(p.Attr(1, PromptRow), 0x1B);
    EXPECT_EQ(p.Attr(2, PromptRow), 0x1C);
    EXPECT_EQ(p.CursorRow(), PromptRow);
    EXPECT_EQ(p.CursorColumn(), 2 + static_cast<int>(question.size()) + 1);
    EXPECT_EQ(p.state.Console.screen().cursorShape, NormalCursor);
    EXPECT_EQ(p.TrimmedRow(1), "  Quorvel for RA 2.5 Filebase");
    EXPECT_EQ(p.state.NewList.Count, 1);
  };
  p.device.Pause(asked);
  // No other key answers, an extended key not by its scan code either.
  TypeKeys(p.device, {Enter, Plain('x'), Esc, Space, F1, Extended('y'), Down});
  p.device.Pause(asked);
  TypeKeys(p.device, {Plain(static_cast<std::uint8_t>(GetParam()))});
  p.device.Pause([&] {
    ++looks;
    EXPECT_EQ(NewEntries(p.state), (std::vector<std::uint16_t>{5, SlotEmpty, 2, SlotLastDummy}));
    // OldList: records 1, 2, 3, 5, 6.
    EXPECT_EQ(OldMarks(p.state), ".T.T.");
    for (const AreaList* list : {&p.state.OldList, &p.state.NewList}) {
      EXPECT_EQ(list->Cursor, 1);
      EXPECT_EQ(list->Top, 1);
    }
    EXPECT_EQ(p.state.ActivePane, 1);
    EXPECT_EQ(p.device.bells(), 0);
    EXPECT_EQ(FileContents(h.kept()), text);
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  // Put back, it is this run's order, and goes with Esc.
  EXPECT_FALSE(fs::exists(h.kept()));
}

INSTANTIATE_TEST_SUITE_P(Answers, KeptOrderRestored, ::testing::Values('Y', 'y'),
                         [](const ::testing::TestParamInfo<char>& param) {
                           return param.param == 'Y' ? std::string("UpperCase") : std::string("LowerCase");
                         });

TEST(KeptOrderAtStart, NRemovesItAndTheEditorStartsAfresh) {
  for (const char answer : {'N', 'n'}) {
    SCOPED_TRACE(answer);
    OrderHome h;
    WriteKept(h, KeptText(h.Built(), "3\n"));
    InProcessProgram& p = h.Start();
    bool looked = false;
    TypeKeys(p.device, {Plain(static_cast<std::uint8_t>(answer))});
    p.device.Pause([&] {
      looked = true;
      EXPECT_FALSE(fs::exists(h.kept()));
      EXPECT_EQ(p.state.NewList.Count, 1);
      EXPECT_EQ(OldMarks(p.state), ".....");
    });
    TypeKeys(p.device, {Esc, Plain('y')});
    EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
    EXPECT_TRUE(looked);
  }
}

TEST(KeptOrderAtStart, TheQuestionIsDrawnAgainWhenTheTerminalIsResized) {
  OrderHome h;
  WriteKept(h, KeptText(h.Built(), "3\n"));
  InProcessProgram& p = h.Start();
  const std::string question = "Restore the new order of 1 entries kept at 2024-03-01 21:15 ? (Y/n)";
  bool looked = false;
  TypeKeys(p.device, {Resize(30)});
  p.device.Pause([&] {
    looked = true;
    EXPECT_EQ(p.Text(2, 28, static_cast<int>(question.size())), question);
    EXPECT_EQ(p.CursorRow(), 28);
    EXPECT_EQ(p.CursorColumn(), 2 + static_cast<int>(question.size()) + 1);
    EXPECT_EQ(p.TrimmedRow(PromptRow).find("Restore"), std::string::npos);
  });
  TypeKeys(p.device, {Plain('y'), Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(looked);
  EXPECT_EQ(p.device.keysLeft(), 0u);
}

struct NotUsed {
  const char* name;
  // The file from the built line the FILES.RA there gives.
  std::string (*text)(const std::string& built);
  const char* said;
  int column;  // where the word begins on the prompt row
};

const NotUsed NotUsedCases[] = {
    // Of the same size, with another CRC-32.
    {"BuiltOnAnotherFilesRa",
     [](const std::string& built) {
       std::string other = built;
       other.back() = other.back() == '0' ? '1' : '0';
       return KeptText(other, "2\n");
     },
     "An order kept at 2024-03-01 21:15 was built on another FILES.RA and is not used.", 1},
    {"CutShort",
     [](const std::string& built) { return KeptText(built, "2\n3"); },
     "QUORVEL.ORD is damaged and is not used.", 2},
    {"ARecordNotInUse",
     [](const std::string& built) { return KeptText(built, "2\n4\n"); },
     "QUORVEL.ORD is damaged and is not used.", 2},
    {"ARecordTwice",
     [](const std::string& built) { return KeptText(built, "2\n2\n"); },
     "QUORVEL.ORD is damaged and is not used.", 2},
};

void PrintTo(const NotUsed& c, std::ostream* out) { *out << c.name; }

class KeptOrderNotUsed : public ::testing::TestWithParam<NotUsed> {};

// The word stands on the prompt row until the next key; the file is left as
// it is, Esc or no Esc, until this run keeps an order of its own.
TEST_P(KeptOrderNotUsed, IsLeftAloneAndSaidOnce) {
  const NotUsed& c = GetParam();
  OrderHome h;
  const std::string text = c.text(h.Built());
  WriteKept(h, text);
  InProcessProgram& p = h.Start();
  std::string said, after;
  p.device.Pause([&] {
    said = p.TrimmedRow(PromptRow);
    EXPECT_EQ(p.Attr(c.column, PromptRow), 0x1C);
    EXPECT_EQ(p.state.NewList.Count, 1);
  });
  TypeKeys(p.device, {Down});
  p.device.Pause([&] { after = p.TrimmedRow(PromptRow); });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(p.device.keysLeft(), 0u);
  const std::string lead = c.column == 2 ? "\xB3" : "";
  EXPECT_EQ(said.substr(0, lead.size() + std::string(c.said).size()), lead + c.said);
  EXPECT_EQ(after.find(c.said), std::string::npos) << after;
  EXPECT_EQ(FileContents(h.kept()), text);
}

INSTANTIATE_TEST_SUITE_P(Files, KeptOrderNotUsed, ::testing::ValuesIn(NotUsedCases),
                         [](const ::testing::TestParamInfo<NotUsed>& param) { return param.param.name; });

TEST(KeptOrderAtStart, OneNotUsedGivesWayToTheOrderTheSysopThenBuilds) {
  OrderHome h;
  WriteKept(h, "QUORVEL.ORD 1\nbuilt 1 00000000\nkept 2024-03-01 21:15:02\n2\n");
  InProcessProgram& p = h.Start();
  bool looked = false;
  TypeKeys(p.device, {Down, Enter});
  p.device.Pause([&] {
    looked = true;
    EXPECT_EQ(FileContents(h.kept()), h.Text(h.now, "2\n"));
  });
  TypeKeys(p.device, {Esc, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(looked);
  EXPECT_FALSE(fs::exists(h.kept()));
}

}  // namespace
}  // namespace quorvel::testing

// The order being built, through the built program under a pseudo-terminal:
// killed with SIGKILL while the sysop edits, the next start offers it back;
// a hang-up leaves it; one built on another FILES.RA, or damaged, is left
// alone with a word. The kill comes at an exact call (the stop_at_call
// library): right after the order is renamed into place.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "e2e/stop_at_call/stop_at_call.h"
#include "support/file_contents.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::FileContents;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::StopAtCall;
using testing::TempDirectory;
namespace keys = testing::keys;

constexpr int PromptRow = 23;  // the detail line of a 25-row screen

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class KeptOrderEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::WriteDemoRaSystem(home.path(), {});
    pty.environment["RA"] = home.path().string();
  }
  fs::path kept() const { return home.path() / "QUORVEL.ORD"; }

  // The first area of the old list added to the new one, and the program
  // killed right after it has put that order in place.
  void KillRightAfterTheOrderIsKept() {
    const StopAtCall kill{.kinds = "rename",
                          .path = "*/QUORVORD.$$$",
                          .number = 1,
                          .moment = StopAtCall::After,
                          .signal = SIGKILL,
                          .log = {}};
    PtyOptions killing = pty;
    kill.AddTo(killing.environment);
    PtyTerminal editor;
    editor.Start(QuorvelBinary, killing);
    ASSERT_TRUE(editor.WaitForText("[LAST (DUMMY)]"));
    editor.Send(keys::Enter);
    EXPECT_EQ(editor.Wait(), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(kept()));
  }

  TempDirectory home;
  PtyOptions pty;
};

TEST_F(KeptOrderEndToEnd, AfterAKillTheNextStartOffersTheOrderAndYPutsItBack) {
  ASSERT_NO_FATAL_FAILURE(KillRightAfterTheOrderIsKept());
  const std::vector<std::string> lines = Lines(FileContents(kept()));
  ASSERT_EQ(lines.size(), 4u) << FileContents(kept());
  EXPECT_EQ(lines[0], "QUORVEL.ORD 1");
  EXPECT_EQ(lines[1].rfind("built ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("kept ", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(kept().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, pty);
  const std::string question = "Restore the new order of 1 entries kept at " + lines[2].substr(5, 16) + " ? (Y/n)";
  ASSERT_TRUE(terminal.WaitForRowText(PromptRow, question)) << terminal.ScreenText();
  EXPECT_EQ(terminal.PcAttribute(2, PromptRow), 0x1C);
  EXPECT_TRUE(terminal.CursorVisible());
  // Grown and shrunk while it stands: the screen and the question are drawn
  // again at once at each size, the cursor on the answer's place.
  for (const auto& [rows, columns] : {std::pair{43, 132}, {25, 80}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    terminal.Resize(rows, columns);
    ASSERT_TRUE(terminal.WaitFor([&, rows = rows] {
      return terminal.rows() == rows && terminal.RowText(rows - 2).find(question) != std::string::npos &&
             terminal.CursorRow() == rows - 2 && terminal.RowText(rows).find("F1: Long Help") != std::string::npos;
    })) << terminal.ScreenText();
  }
  terminal.Send("x");
  terminal.Send("y");
  // The area is back in the right pane, above the dummy, and taken in the left.
  ASSERT_TRUE(terminal.WaitForRowText(4, "[LAST (DUMMY)]")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(PromptRow).find("Restore"), std::string::npos);
  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_FALSE(fs::exists(kept()));
}

// A dropped ssh connection while the sysop edits: the order is kept.
TEST_F(KeptOrderEndToEnd, AHangUpWhileEditingLeavesTheOrder) {
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, pty);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  terminal.Send(keys::Enter);
  terminal.Send(keys::Right);
  terminal.Send(keys::Ins);
  ASSERT_TRUE(terminal.WaitForRowText(5, "[LAST (DUMMY)]")) << terminal.ScreenText();
  terminal.HangUp();
  EXPECT_EQ(terminal.Wait(), 128 + SIGHUP);
  const std::vector<std::string> lines = Lines(FileContents(kept()));
  ASSERT_EQ(lines.size(), 5u) << FileContents(kept());
  EXPECT_EQ(lines[0], "QUORVEL.ORD 1");
  EXPECT_EQ(lines[4], "EMPTY");
}

TEST_F(KeptOrderEndToEnd, OneBuiltOnAnotherFilesRaOrDamagedIsLeftAloneWithAWord) {
  ASSERT_NO_FATAL_FAILURE(KillRightAfterTheOrderIsKept());
  const std::string keptAt = Lines(FileContents(kept()))[2].substr(5, 16);
  const struct {
    const char* what;
    void (*change)(const fs::path& raHome);
    std::string said;
  } cases[] = {
      // A byte of the first record's name, as RA's own set-up would change it.
      {"another FILES.RA",
       [](const fs::path& raHome) {
         std::fstream file(raHome / "FILES.RA", std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(5);
         file.put('#');
       },
       "An order kept at " + keptAt + " was built on another FILES.RA and is not used."},
      {"damaged",
       [](const fs::path& raHome) {
         std::ofstream(raHome / "QUORVEL.ORD", std::ios::binary | std::ios::app) << "not a record\n";
       },
       "QUORVEL.ORD is damaged and is not used."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(home.path());
    const std::string text = FileContents(kept());
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, pty);
    ASSERT_TRUE(terminal.WaitForRowText(PromptRow, c.said)) << terminal.ScreenText();
    EXPECT_NE(terminal.RowText(3).find("[LAST (DUMMY)]"), std::string::npos);
    terminal.Send(keys::Down);
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(PromptRow).find(c.said) == std::string::npos; }));
    terminal.Send(keys::Esc);
    ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
    terminal.Send("y");
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_EQ(FileContents(kept()), text);
  }
}

}  // namespace
}  // namespace quorvel

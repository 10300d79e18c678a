// One editing session with the built program under a pseudo-terminal, keys
// sent as a terminal sends them: selecting and adding areas, inserting empty
// areas one and a counted number at a time, deleting, both prompts and both
// windows, and quitting with Esc and y. The screen is checked at each step,
// and the RA directory is byte for byte what it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "e2e/pty_text.h"
#include "platform/console/cp437.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

using testing::Cells;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::Shown;
using testing::SnapshotTree;
using testing::TempDirectory;
namespace keys = testing::keys;


std::string Fitted(std::string name, std::size_t width) {
  name.resize(width, ' ');
  return name;
}

class EditorSession : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(EditorSession, EditsAndQuitsWithoutTouchingAFile) {
  const auto [term, rows] = GetParam();
  const int detailRow = rows - 2;
  TempDirectory home;
  demo::DemoOptions demoOptions;  // 60 records; 4, 11, 18 ... not in use
  demo::WriteDemoRaSystem(home.path(), demoOptions);
  const auto before = SnapshotTree(home.path());
  auto name = [&](unsigned area) { return demo::DemoAreaName(area, demoOptions.seed); };

  PtyOptions options;
  options.environment["RA"] = home.path().string();
  options.term = term;
  options.rows = rows;
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  auto waitUntil = [&](const std::function<bool()>& condition) {
    return terminal.WaitFor(condition);
  };
  auto cellsAre = [&](int column, int row, const std::string& text) {
    return waitUntil([&] { return Cells(terminal, column, row, static_cast<int>(text.size())) == Shown(text); });
  };

  // The start screen: markers blink around the left caption, the left cursor
  // bar on entry 1, the right pane holding only its dummy.
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  EXPECT_EQ(Cells(terminal, 7, 2, 26), Shown(" \x10\x10\x10 Old Area Listing \x11\x11\x11 "));
  EXPECT_EQ(terminal.PcAttribute(8, 2), 0x9B);
  EXPECT_EQ(terminal.PcAttribute(51, 2), 0x1B);
  EXPECT_EQ(Cells(terminal, 2, 3, 38), Shown("   1    1 " + Fitted(name(1), 28)));
  EXPECT_EQ(terminal.PcAttribute(2, 3), 0x0F);
  EXPECT_EQ(terminal.PcAttribute(7, 3), 0x07);
  EXPECT_EQ(terminal.PcAttribute(12, 3), 0x0B);
  EXPECT_EQ(Cells(terminal, 42, 3, 19), "   1 [LAST (DUMMY)]");
  EXPECT_EQ(Cells(terminal, 2, detailRow, 6), "Group ");
  EXPECT_EQ(Cells(terminal, 2, rows, 13), "F1: Long Help");

  // Space on entries 1 and 3, Enter: both go before the dummy, in order,
  // and are taken in the left pane.
  terminal.Send(" ");
  terminal.Send(keys::Down);
  terminal.Send(" ");
  terminal.Send(keys::Enter);
  ASSERT_TRUE(cellsAre(42, 5, "   3 [LAST (DUMMY)]"));
  EXPECT_EQ(Cells(terminal, 42, 3, 38), Shown("   1 " + Fitted(name(1), 33)));
  EXPECT_EQ(Cells(terminal, 42, 4, 38), Shown("   2 " + Fitted(name(3), 33)));
  EXPECT_EQ(terminal.PcAttribute(2, 3), 0x18);  // taken
  EXPECT_EQ(terminal.PcAttribute(7, 3), 0x10);
  EXPECT_EQ(terminal.PcAttribute(2, 4), 0x1F);  // entry 2, unmarked
  EXPECT_EQ(terminal.PcAttribute(2, 5), 0x18);
  EXPECT_EQ(terminal.PcAttribute(2, 6), 0x0F);  // the cursor moved on to entry 4
  EXPECT_EQ(Cells(terminal, 7, 6, 4), "   5");  // record 4 is not in use

  // Right, Ins: an empty area before the dummy; the markers follow the pane.
  terminal.Send(keys::Right);
  terminal.Send(keys::Ins);
  ASSERT_TRUE(cellsAre(42, 6, "   4 [LAST (DUMMY)]"));
  EXPECT_EQ(Cells(terminal, 42, 5, 12), "   3 [EMPTY]");
  EXPECT_EQ(terminal.PcAttribute(48, 2), 0x9B);
  EXPECT_EQ(terminal.PcAttribute(8, 2), 0x1B);
  EXPECT_EQ(Cells(terminal, 2, detailRow, 39), "Group 0  Sec. List 0 D/L 0 U/L 0  Path ");

  // Backspace (as the terminal sends it, 127): the count prompt, then two.
  terminal.Send(keys::Backspace);
  ASSERT_TRUE(terminal.WaitForRowText(detailRow, Shown("\xB3Insert how many empty entries ? (up to 9996)")));
  EXPECT_EQ(terminal.PcAttribute(2, detailRow), 0x1C);
  EXPECT_EQ(terminal.CursorColumn(), 47);
  EXPECT_TRUE(terminal.CursorVisible());
  terminal.Send("2");
  terminal.Send(keys::Enter);
  ASSERT_TRUE(cellsAre(42, 8, "   6 [LAST (DUMMY)]"));
  EXPECT_EQ(Cells(terminal, 42, 6, 12), "   4 [EMPTY]");
  EXPECT_EQ(Cells(terminal, 42, 7, 12), "   5 [EMPTY]");
  EXPECT_FALSE(terminal.CursorVisible());

  // A count that is no number: refused with its reason, and one key later nothing changed.
  terminal.Send(keys::Backspace);
  ASSERT_TRUE(terminal.WaitForText("Insert how many empty entries ?"));
  terminal.Send("2x");
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitForText("Aborted: not a number from 1 to 9994.  Press any key to continue..."));
  terminal.Send("z");
  ASSERT_TRUE(cellsAre(2, detailRow, "Group 0"));
  EXPECT_EQ(Cells(terminal, 42, 8, 19), "   6 [LAST (DUMMY)]");

  // Home, Del: record 1 leaves the new list and is free again on the left.
  terminal.Send(keys::Home);
  terminal.Send(keys::Del);
  ASSERT_TRUE(cellsAre(42, 7, "   5 [LAST (DUMMY)]"));
  EXPECT_EQ(Cells(terminal, 42, 3, 38), Shown("   1 " + Fitted(name(3), 33)));
  EXPECT_EQ(terminal.PcAttribute(2, 3), 0x1F);
  EXPECT_EQ(terminal.PcAttribute(2, 5), 0x18);

  // Tab: the detail window of the right pane's cursor entry, record 3.
  terminal.Send(keys::Tab);
  ASSERT_TRUE(terminal.WaitForText("NotFlags:"));
  EXPECT_EQ(Cells(terminal, 6, 3, 6), Shown(" N\xA7 3 "));
  EXPECT_EQ(Cells(terminal, 6, 4, 8 + static_cast<int>(name(3).size())), "Name  : " + name(3));
  EXPECT_EQ(terminal.PcAttribute(6, 4), 0x30);
  EXPECT_EQ(terminal.PcAttribute(14, 4), 0x3F);
  terminal.Send("x");
  ASSERT_TRUE(waitUntil([&] { return terminal.ScreenText().find("NotFlags:") == std::string::npos; }));

  // F1: the help box, closed by an extended key, which does nothing more.
  terminal.Send(keys::F1);
  ASSERT_TRUE(terminal.WaitForText("Arrow Keys: Move"));
  EXPECT_EQ(Cells(terminal, 24, 8, 33), "Space     : Mark/Unmark at Cursor");
  EXPECT_EQ(terminal.PcAttribute(22, 6), 0x31);
  EXPECT_EQ(terminal.PcAttribute(40, 12), 0x31);
  terminal.Send(keys::Down);
  ASSERT_TRUE(waitUntil([&] { return terminal.ScreenText().find("Arrow Keys") == std::string::npos; }));
  EXPECT_EQ(terminal.PcAttribute(42, 3), 0x0F);  // the cursor bar is still on entry 1

  // Esc, n: the prompt goes and nothing changed. Esc, y: the end.
  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForRowText(detailRow, Shown("\xB3" "Abort ? (Y/n)")));
  EXPECT_EQ(terminal.CursorColumn(), 16);
  terminal.Send("n");
  ASSERT_TRUE(cellsAre(2, detailRow, "Group "));
  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForRowText(detailRow, Shown("\xB3" "Abort ? (Y/n)")));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_NE(terminal.ScreenText().find("Abort ? (Y/n) Y"), std::string::npos);
  EXPECT_NE(terminal.ScreenText().find("Interactive Quorvel 1.3"), std::string::npos);
  EXPECT_EQ(terminal.bells(), 0);

  EXPECT_EQ(SnapshotTree(home.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorSession,
                         ::testing::Values(std::pair{"xterm-256color", 25}, std::pair{"linux", 25},
                                           std::pair{"xterm-256color", 50}, std::pair{"linux", 50}),
                         [](const auto& tested) {
                           std::string name = std::string(tested.param.first) + "_" +
                                              std::to_string(tested.param.second);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quorvel

// The built program under a pseudo-terminal against an RA home that holds a
// FIFO or a device where a file belongs, and against a home that another
// quorvel already works on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "support/in_process_program.h"
#include "support/special_files.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::SnapshotTree;
using testing::TempDirectory;
namespace keys = testing::keys;

PtyOptions WithRa(const TempDirectory& home) {
  PtyOptions options;
  options.environment["RA"] = home.path().string();
  return options;
}

// A FIFO nobody writes to would hold a waiting open for ever; a link to
// /dev/zero would never end a read. Each is the open-failure report, at once.
TEST(SpecialFilesEndToEnd, AFifoOrADeviceAsConfigOrFilesRaIsTheOpenFailureReport) {
  struct Case {
    const char* name;
    bool fifo;  // else a link to /dev/zero
    const char* dots;
  };
  for (const Case& c : {Case{"CONFIG.RA", true, "..."}, Case{"FILES.RA", true, "...."},
                        Case{"CONFIG.RA", false, "..."}, Case{"FILES.RA", false, "...."}}) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " FIFO" : " /dev/zero"));
    TempDirectory home;
    demo::WriteDemoRaSystem(home.path(), {});
    fs::remove(home.path() / c.name);
    if (c.fifo) {
      testing::MakeFifo(home.path() / c.name);
    } else {
      fs::create_symlink("/dev/zero", home.path() / c.name);
    }
    const auto before = SnapshotTree(home.path());
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, WithRa(home));
    EXPECT_EQ(terminal.Wait(), 1);
    EXPECT_EQ(terminal.RowText(5), std::string("Initialisizing") + c.dots + "aborted !!!");
    EXPECT_EQ(terminal.RowText(8), "Trouble on opening " + home.path().string() + "\\" + c.name + ".");
    EXPECT_EQ(terminal.bells(), 3);
    EXPECT_TRUE(terminal.LineModeOn());
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_EQ(SnapshotTree(home.path()), before);
    if (c.fifo) {
      EXPECT_EQ(fs::status(home.path() / c.name).type(), fs::file_type::fifo);
    }
  }
}

void ExpectRefused(PtyTerminal& terminal) {
  EXPECT_EQ(terminal.Wait(), 1);
  EXPECT_EQ(terminal.RowText(5), "Initialisizing...aborted !!!");
  EXPECT_EQ(terminal.RowText(6), "");
  EXPECT_EQ(terminal.RowText(7), "ERROR: another QUORVEL is working on this RA home.");
  EXPECT_EQ(terminal.CursorRow(), 9);
  EXPECT_EQ(terminal.bells(), 1);
  EXPECT_TRUE(terminal.LineModeOn());
}

TEST(HomeLockEndToEnd, ASecondQuorvelOnTheSameHomeIsRefusedWhileTheFirstRuns) {
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), {});
  const auto before = SnapshotTree(home.path());
  PtyTerminal first;
  first.Start(QuorvelBinary, WithRa(home));
  ASSERT_TRUE(first.WaitForText("[LAST (DUMMY)]"));

  PtyTerminal second;
  second.Start(QuorvelBinary, WithRa(home));
  ExpectRefused(second);
  // Without RA, started in the home: the current directory is the home.
  PtyOptions inHome;
  inHome.workingDirectory = home.path();
  PtyTerminal third;
  third.Start(QuorvelBinary, inHome);
  ExpectRefused(third);
  EXPECT_EQ(SnapshotTree(home.path()), before);

  // The first is not disturbed, and its end frees the home.
  first.Send(keys::Esc);
  ASSERT_TRUE(first.WaitForText("Abort ? (Y/n)"));
  first.Send("y");
  EXPECT_EQ(first.Wait(), 0);
  PtyTerminal next;
  next.Start(QuorvelBinary, WithRa(home));
  ASSERT_TRUE(next.WaitForText("[LAST (DUMMY)]"));
  next.Send(keys::Esc);
  ASSERT_TRUE(next.WaitForText("Abort ? (Y/n)"));
  next.Send("y");
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_EQ(SnapshotTree(home.path()), before);
}

}  // namespace
}  // namespace quorvel

// Working on a copy, as the README tells a new user to: copy the RA system,
// save in the copy, and see which tree the save changed. CONFIG.RA names the
// file base; the copy is self-contained only when that name leads into it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::SnapshotTree;
using testing::TempDirectory;
namespace keys = testing::keys;

// Adds the first area to the new list and saves.
void SaveOneArea(const PtyOptions& options) {
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, options);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]")) << terminal.ScreenText();
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitForText("   2 [LAST (DUMMY)]"));
  terminal.Send(keys::F10);
  // A save that asks first is answered yes.
  terminal.WaitFor([&] { return terminal.ScreenText().find("Save ?") != std::string::npos || terminal.Exited(); });
  if (terminal.ScreenText().find("Save ?") != std::string::npos) terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0) << terminal.ScreenText();
}

TEST(WorkingCopyEndToEnd, ADriveMappedToTheCopyKeepsTheOriginalUntouched) {
  // A system copied from DOS: drive C: holds RA\CONFIG.RA, RA\FILES.RA,
  // the file base C:\RA\FILEBASE and the message base C:\RA\MSGBASE with
  // a USERS.BBS whose users the save moves.
  TempDirectory top;
  const fs::path original = top.path() / "original" / "c";
  demo::DemoOptions options;
  options.fileBasePath = "C:\\RA\\FILEBASE";
  options.fileBaseDirectory = original / "RA" / "FILEBASE";
  options.msgBasePath = "C:\\RA\\MSGBASE";
  options.usersDirectory = original / "RA" / "MSGBASE";
  options.userFileAreas = {1, 2, 3, 0};
  demo::WriteDemoRaSystem(original / "RA", options);
  const fs::path copy = top.path() / "copy" / "c";
  fs::create_directories(copy.parent_path());
  fs::copy(original, copy, fs::copy_options::recursive);
  const auto originalBefore = SnapshotTree(original);
  ASSERT_EQ(SnapshotTree(copy), originalBefore);

  PtyOptions pty;
  pty.environment["QUORVEL_DRIVE_C"] = copy.string();
  pty.environment["RA"] = "C:\\RA";
  SaveOneArea(pty);

  EXPECT_EQ(SnapshotTree(original), originalBefore);
  EXPECT_TRUE(fs::exists(copy / "RA" / "FILES.BAK"));
  // The copy's users moved with their areas, the original's did not.
  EXPECT_TRUE(fs::exists(copy / "RA" / "MSGBASE" / "USERS.BAK"));
  EXPECT_NE(SnapshotTree(copy / "RA" / "MSGBASE").at("USERS.BBS"),
            originalBefore.at("RA/MSGBASE/USERS.BBS"));
  EXPECT_TRUE(fs::exists(copy / "RA" / "FILEBASE" / "HDR" / "FDB1.BAK"));
  EXPECT_NE(SnapshotTree(copy / "RA" / "FILEBASE"), SnapshotTree(original / "RA" / "FILEBASE"));
}

TEST(WorkingCopyEndToEnd, AHostPathFileBaseInTheCopyStillNamesTheOriginal) {
  // CONFIG.RA names the file base by the original's host path: the copy of
  // the RA directory gets its FILES.RA saved, the original its file base
  // renumbered. This is what the README warns of.
  TempDirectory top;
  const fs::path original = top.path() / "original";
  demo::DemoOptions options;
  options.fileBasePath = (original / "FILEBASE").string();
  options.fileBaseDirectory = original / "FILEBASE";
  demo::WriteDemoRaSystem(original, options);
  const fs::path copy = top.path() / "copy";
  fs::copy(original, copy, fs::copy_options::recursive);
  const auto copyFileBaseBefore = SnapshotTree(copy / "FILEBASE");
  const auto originalBefore = SnapshotTree(original);

  PtyOptions pty;
  pty.environment["RA"] = copy.string();
  SaveOneArea(pty);

  EXPECT_TRUE(fs::exists(copy / "FILES.BAK"));
  EXPECT_FALSE(fs::exists(original / "FILES.BAK"));
  EXPECT_EQ(SnapshotTree(copy / "FILEBASE"), copyFileBaseBefore);
  EXPECT_TRUE(fs::exists(original / "FILEBASE" / "HDR" / "FDB1.BAK"));
  EXPECT_NE(SnapshotTree(original), originalBefore);
}

}  // namespace
}  // namespace quorvel

// A save killed while it moves the file database aside, and a file of it
// made again under a name the save had moved, as RA makes FDBn.HDR anew when
// it runs after a power cut and a caller uploads. The next start must not
// complete the save over it: it stops with exit code 1 and says which file
// to move aside, and the file and its backup both stay whole.
//
// The save stops itself at one exact call (the stop_at_call library): the
// rename that moves a chosen file, so the kill lands where the test means it
// to however busy the machine is.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
namespace keys = testing::keys;

constexpr char Uploaded[] = "a file that RA wrote after the stop";
constexpr unsigned Areas = 12;
constexpr char Halt[] =
    "ERROR: HDR\\FDB1.HDR was created again after this save moved it to FDB1.BAK (is RA running?). "
    "Move HDR\\FDB1.HDR aside, never the .BAK; nothing more has been changed.";

// The screen's rows run on into each other, as the program's lines do when
// they wrap.
std::string Unwrapped(const PtyTerminal& terminal) {
  std::string text;
  for (int row = 1; row <= terminal.rows(); ++row) {
    std::string line = terminal.RowText(row);
    line.resize(static_cast<std::size_t>(terminal.columns()), ' ');
    text += line;
  }
  return text;
}

// A file base whose save moves every area's files: every area but the first
// is taken, so that the order is a new one and old area 2 becomes area 1.
class RecreatedFileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::DemoOptions options;
    options.records = Areas;
    options.useDefaultUnused = false;
    options.createAreaDirectories = false;
    demo::WriteDemoRaSystem(home.path(), options);
    pty.environment["RA"] = home.path().string();
  }

  // Starts the save with the program set to stop itself (SIGSTOP) right
  // after its rename of `moved` (a path under the file base), and returns
  // with it stopped there.
  void SaveUntilTheRenameOf(const std::string& moved) {
    const StopAtCall stop{.kinds = "rename",
                          .path = "*/FILEBASE/" + moved,
                          .number = 1,
                          .moment = StopAtCall::After,
                          .log = scratch.path() / "calls"};
    PtyOptions stopping = pty;
    stop.AddTo(stopping.environment);
    save.Start(QuorvelBinary, stopping);
    ASSERT_TRUE(save.WaitForText("[LAST (DUMMY)]"));
    save.Send("+ ");
    save.Send(keys::Enter);
    ASSERT_TRUE(save.WaitForText(std::to_string(Areas) + " [LAST (DUMMY)]", std::chrono::seconds(60)));
    save.Send(keys::F10);
    ASSERT_TRUE(save.WaitForText("? (y/N)", std::chrono::seconds(60)));
    save.Send("y");
    ASSERT_TRUE(save.WaitForStop(std::chrono::seconds(60))) << "the save did not come to the rename\n"
                                                             << save.ScreenText();
    const auto calls = testing::ReadCallLog(stop.log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(fs::path(calls[0].to).filename(), fs::path(moved).stem().string() + ".BAK");
  }

  // Kills the stopped save, as a power cut would.
  void Kill() {
    save.Kill(SIGKILL);
    EXPECT_EQ(save.Wait(), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(home.path() / "QUORVEL.JNL"));
  }

  // The next start halts on HDR\FDB1.HDR and keeps it, its backup and the
  // journal as they are.
  void ExpectTheNextStartToHalt() {
    const std::string original = FileContents(hdr() / "FDB1.BAK");
    PtyTerminal start;
    start.Start(QuorvelBinary, pty);
    EXPECT_EQ(start.Wait(std::chrono::seconds(60)), 1);
    EXPECT_NE(Unwrapped(start).find(Halt), std::string::npos) << start.ScreenText();
    EXPECT_EQ(FileContents(hdr() / "FDB1.HDR"), Uploaded);
    EXPECT_EQ(FileContents(hdr() / "FDB1.BAK"), original);
    EXPECT_TRUE(fs::exists(home.path() / "QUORVEL.JNL"));
  }

  fs::path hdr() const { return home.path() / "FILEBASE" / "HDR"; }
  std::string journal() const { return FileContents(home.path() / "QUORVEL.JNL"); }

  testing::TempDirectory home;
  testing::TempDirectory scratch;  // outside the RA home
  PtyOptions pty;
  PtyTerminal save;
};

TEST_F(RecreatedFileEndToEnd, AFileMadeAgainInsideItsRenamePassStopsTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(SaveUntilTheRenameOf("HDR/FDB1.HDR"));
  EXPECT_NE(journal().find("\nrenames HDR "), std::string::npos) << journal();
  EXPECT_EQ(journal().find("\nrenames IDX"), std::string::npos) << "the HDR pass was over\n" << journal();
  ASSERT_FALSE(fs::exists(hdr() / "FDB1.HDR"));
  std::ofstream(hdr() / "FDB1.HDR", std::ios::binary) << Uploaded;
  ASSERT_NO_FATAL_FAILURE(Kill());
  ExpectTheNextStartToHalt();
}

// Made again once its kind's rename pass is over: the completion finds the
// name taken when it would put old area 2's header in place there, and
// halts instead of writing over it.
TEST_F(RecreatedFileEndToEnd, AFileMadeAgainAfterItsRenamePassStopsTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(SaveUntilTheRenameOf("IDX/FDB1.IDX"));
  EXPECT_NE(journal().find("\nrenames IDX "), std::string::npos) << journal();
  EXPECT_EQ(journal().find("\nrenames TXT"), std::string::npos) << "the IDX pass was over\n" << journal();
  ASSERT_FALSE(fs::exists(hdr() / "FDB1.HDR"));
  std::ofstream(hdr() / "FDB1.HDR", std::ios::binary) << Uploaded;
  ASSERT_NO_FATAL_FAILURE(Kill());
  ExpectTheNextStartToHalt();
}

}  // namespace
}  // namespace quorvel

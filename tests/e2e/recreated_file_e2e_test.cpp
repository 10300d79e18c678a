// A save killed inside its HDR rename pass, and a file-database file made
// again under a name the save had moved aside, as RA makes FDBn.HDR anew
// when it runs after a power cut and a caller uploads. The next start must
// not complete the save over it: it stops with exit code 1 and says which
// file to move aside, and the file and its backup both stay whole.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
namespace keys = testing::keys;

constexpr char Uploaded[] = "a file that RA wrote after the stop";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of an area whose HDR file the rename pass has moved aside.
std::optional<unsigned> MovedHeader(const fs::path& hdr, unsigned areas) {
  for (unsigned n = 1; n <= areas; ++n) {
    const std::string name = "FDB" + std::to_string(n);
    if (fs::exists(hdr / (name + ".BAK")) && !fs::exists(hdr / (name + ".HDR"))) return n;
  }
  return std::nullopt;
}

TEST(RecreatedFileEndToEnd, AFileMadeAgainAfterAKillStopsTheNextStart) {
  testing::TempDirectory home;
  demo::DemoOptions options;
  options.records = 300;
  options.useDefaultUnused = false;
  options.createAreaDirectories = false;
  demo::WriteDemoRaSystem(home.path(), options);
  const fs::path hdr = home.path() / "FILEBASE" / "HDR";

  PtyOptions pty;
  pty.environment["RA"] = home.path().string();
  PtyTerminal save;
  save.Start(QuorvelBinary, pty);
  ASSERT_TRUE(save.WaitForText("[LAST (DUMMY)]"));
  // Every area but the first, so that the order is a new one.
  save.Send("+ ");
  save.Send(keys::Enter);
  ASSERT_TRUE(save.WaitForText("300 [LAST (DUMMY)]", std::chrono::seconds(60)));
  save.Send(keys::F10);
  ASSERT_TRUE(save.WaitFor([&] { return save.ScreenText().find("? (y/N)") != std::string::npos; },
                           std::chrono::seconds(60)));
  save.Send("y");
  // The program goes on a millisecond at a time until the HDR pass has
  // moved a file; then it is killed where it stands.
  std::optional<unsigned> moved;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    ASSERT_TRUE(save.Pause()) << "the save ended before its HDR pass was seen";
    const std::string journal = Contents(home.path() / "QUORVEL.JNL");
    if (journal.find("\nrenames HDR ") != std::string::npos) moved = MovedHeader(hdr, options.records);
    if (moved) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the HDR pass was not seen";
    save.Continue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  save.Kill(SIGKILL);
  save.Continue();
  save.Wait();
  ASSERT_TRUE(fs::exists(home.path() / "QUORVEL.JNL"));

  const std::string name = "FDB" + std::to_string(*moved);
  const std::string original = Contents(hdr / (name + ".BAK"));
  std::ofstream(hdr / (name + ".HDR"), std::ios::binary) << Uploaded;

  PtyTerminal start;
  start.Start(QuorvelBinary, pty);
  EXPECT_EQ(start.Wait(std::chrono::seconds(60)), 1);
  std::string screen = start.ScreenText();
  for (char& c : screen) c = c == '\n' ? ' ' : c;
  EXPECT_NE(screen.find("HDR\\" + name + ".HDR was created again after this save moved it to " + name +
                        ".BAK (is RA running?)."),
            std::string::npos)
      << start.ScreenText();
  EXPECT_EQ(Contents(hdr / (name + ".HDR")), Uploaded);
  EXPECT_EQ(Contents(hdr / (name + ".BAK")), original);
  EXPECT_TRUE(fs::exists(home.path() / "QUORVEL.JNL"));
}

}  // namespace
}  // namespace quorvel

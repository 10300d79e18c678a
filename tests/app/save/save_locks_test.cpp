// The file base is locked for a save, as the RA home is for the whole run:
// a program on another RA home that shares the file base is refused at F10
// while one saves into it, and a file base that is the RA home itself needs
// no second lock.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "demo_ra_system.h"
#include "lists/editor_keys.h"
#include "support/in_process_program.h"
#include "support/small_demo.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int PromptRow = 23;

InProcessOptions OnHome(const fs::path& home) {
  InProcessOptions options;
  options.variables["RA"] = home.string();
  return options;
}

TEST(SaveLocks, AFileBaseThatAnotherProgramSavesIntoIsRefusedAtF10) {
  TempDirectory dir;
  const fs::path home = dir.path() / "RA";
  demo::WriteDemoRaSystem(home, SmallDemo());
  const auto before = SnapshotTree(dir.path());
  // Another program's save holds the file base, as a second RA home that
  // shares it would.
  RealHostFiles other;
  int held = -1;
  ASSERT_EQ(other.LockDirectory((home / "FILEBASE").string(), &held), 0);

  InProcessProgram p(OnHome(home));
  TypeKeys(p.device, {Plus, Enter, F10, Plain('y')});
  bool refused = false;
  p.device.Pause([&] {
    refused = true;
    std::string text = p.Text(2, PromptRow, 78);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The path is shortened in its middle where the row is too short.
    EXPECT_EQ(text.rfind("Cannot save: another QUORVEL is saving into ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("/RA/FILEBASE")) << text;
    EXPECT_LE(text.size(), 78u);
  });
  // Back in the editor once the other save is over: this one saves.
  TypeKeys(p.device, {Down});
  p.device.Pause([&] { other.Close(held); });
  TypeKeys(p.device, {F10, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_TRUE(refused);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_NE(SnapshotTree(dir.path()), before);
  EXPECT_TRUE(fs::exists(home / "FILES.BAK"));
}

TEST(SaveLocks, AFileBaseThatIsTheRaHomeItselfSaves) {
  TempDirectory dir;
  const fs::path home = dir.path() / "RA";
  demo::DemoOptions options = SmallDemo();
  options.fileBaseDirectory = home;
  options.fileBasePath = home.string();
  demo::WriteDemoRaSystem(home, options);
  InProcessProgram p(OnHome(home));
  TypeKeys(p.device, {Plus, Enter, F10, Plain('y')});
  EXPECT_EQ(p.Run(), 0) << p.lastErrorDetail;
  EXPECT_EQ(p.device.keysLeft(), 0u);
  EXPECT_TRUE(fs::exists(home / "FILES.BAK"));
  EXPECT_TRUE(fs::exists(home / "HDR" / "FDB1.BAK"));
}

}  // namespace
}  // namespace quorvel::testing

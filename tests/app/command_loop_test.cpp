// Whole sessions in-process on the demo RA system: the two ways out of the
// command loop, and F4 giving back the order FILES.RA has.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "demo_ra_system.h"
#include "lists/editor_keys.h"
#include "support/file_contents.h"
#include "support/in_process_program.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;


struct DemoSession {
  DemoSession() {
    demo::DemoOptions options;
    options.records = 40;
    demo::WriteDemoRaSystem(dir.path(), options);
  }
  InProcessOptions Options() const {
    InProcessOptions options;
    options.variables["RA"] = dir.path().string() + "/";
    return options;
  }
  TempDirectory dir;
};

TEST(Session, EditingAndThenEscYesLeavesEveryFileAsItWas) {
  DemoSession demo;
  const auto before = testing::SnapshotTree(demo.dir.path());
  InProcessProgram program(demo.Options());
  TypeKeys(program.device, {Space, Down, Space, Enter, Ins, Backspace});
  program.device.Type("3\r");
  TypeKeys(program.device, {Right, Up, Del, F8, F1, Plain('x'), Tab, Plain('x'), Esc, Plain('n')});
  TypeKeys(program.device, {Esc, Plain('y')});

  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.device.keysLeft(), 0u);
  EXPECT_EQ(testing::SnapshotTree(demo.dir.path()), before);
  // The closing banner follows from the cleared bottom row: two line ends
  // scroll it up, and the rule and banner lines come after.
  EXPECT_EQ(program.TrimmedRow(25), "");
  EXPECT_EQ(program.TrimmedRow(24), std::string(66, '-'));
  EXPECT_EQ(program.TrimmedRow(23), "for RA 2.5 type Filebase");
  EXPECT_EQ(program.TrimmedRow(22), "Interactive Quorvel 1.3");
  EXPECT_EQ(program.TrimmedRow(21), std::string(66, '-'));
  // Above it, the prompt row as the answer left it.
  EXPECT_EQ(program.Text(2, 17, 15), "Abort ? (Y/n) Y");
}

TEST(Session, F10EndsTheLoopAndSavesTheNewOrder) {
  DemoSession demo;
  const std::string oldFiles = FileContents(demo.dir.path() / "FILES.RA");
  InProcessProgram program(demo.Options());
  // Add the left pane's first entry (record 1), then an empty area; the
  // other areas are dropped, which F10 asks about.
  TypeKeys(program.device, {Enter, Ins, F10, Plain('y')});

  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.device.keysLeft(), 0u);
  EXPECT_EQ(FileContents(demo.dir.path() / "FILES.BAK"), oldFiles);
  const std::string newFiles = FileContents(demo.dir.path() / "FILES.RA");
  ASSERT_EQ(newFiles.size(), 2u * 168);
  EXPECT_EQ(newFiles.substr(0, 168), oldFiles.substr(0, 168));
  EXPECT_EQ(newFiles.substr(168), std::string(168, '\0'));
}

TEST(Session, F2MakesSemaphoresInTheLeftPaneOnly) {
  DemoSession demo;
  auto expected = testing::SnapshotTree(demo.dir.path());
  InProcessProgram program(demo.Options());
  // Select record 1, then F2 in the right pane (nothing) and in the left.
  TypeKeys(program.device, {Space, Right, F2});
  TypeKeys(program.device, {Esc, Plain('y')});
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(testing::SnapshotTree(demo.dir.path()), expected);
  EXPECT_EQ(program.device.bells(), 0);

  InProcessProgram again(demo.Options());
  TypeKeys(again.device, {Space, F2, Esc, Plain('y')});
  EXPECT_EQ(again.Run(), 0);
  expected[(fs::path("AREAS") / "1" / "!.1").string()] = "";
  EXPECT_EQ(testing::SnapshotTree(demo.dir.path()), expected);
}

// F4 into the empty new list puts every area at the position of its
// number: where FILES.RA already holds each area at the record of its
// number, with all-zero records between (and FILES.RDX indexes it, where
// the file numbers its areas), the new order is the old one, and F10 saves
// nothing.
TEST(Session, F4IntoTheEmptyNewListThenF10FindsNothingToSave) {
  for (const bool numbered : {true, false}) {
    SCOPED_TRACE(numbered ? "numbered areas with FILES.RDX" : "areas numbered by their records");
    TempDirectory dir;
    demo::DemoOptions options;
    options.records = 9;
    options.useDefaultUnused = false;
    options.unusedRecords = {3, 4, 7};
    options.numberAreas = numbered;
    demo::WriteDemoRaSystem(dir.path(), options);
    // RA leaves a deleted area's record all zeros.
    std::string files = FileContents(dir.path() / "FILES.RA");
    for (const std::size_t record : {3, 4, 7}) files.replace((record - 1) * 168, 168, std::string(168, '\0'));
    std::ofstream(dir.path() / "FILES.RA", std::ios::binary | std::ios::trunc) << files;
    const auto before = testing::SnapshotTree(dir.path());

    InProcessOptions run;
    run.variables["RA"] = dir.path().string();
    InProcessProgram program(run);
    TypeKeys(program.device, {F4, F10});
    bool told = false;
    program.device.Pause([&] {
      told = true;
      EXPECT_EQ(program.Text(2, 23, 46), "The new order is the old one: nothing to save.");
      EXPECT_EQ(program.state.NewList.Count, 10);
    });
    program.device.Type("x");
    EXPECT_EQ(program.Run(), 0);
    EXPECT_TRUE(told);
    EXPECT_EQ(program.device.keysLeft(), 0u);
    EXPECT_EQ(testing::SnapshotTree(dir.path()), before);
  }
}

}  // namespace
}  // namespace quorvel::testing

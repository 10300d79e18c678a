/*
 * Runs the program once on the home a stopped save left behind and judges how that start ended.
 * LookAtStop must capture the tree before StartOn runs, since the start may change it. CheckStart
 * then picks its rules by whether a journal was there and joins every mismatch into one string.
 */
#include "writeback/start_after_stop.h"

#include "support/small_demo.h"

namespace quorvel::writeback_test {

StartOutcome StartOn(SaveFixture& f, long crashAt) {
  f.program.reset();
  f.faulty.SetFilter({});
  f.faulty.Reset();
  f.faulty.CrashAt(crashAt);
  testing::InProcessOptions options;
  options.variables = f.variables;
  options.variables["RA"] = f.home.string();
  options.host = &f.faulty;
  StartOutcome outcome;
  {
    // This block ends the program's life before the operations and log are read, so they include
    // what its destruction does.
    testing::InProcessProgram program(options);
    // Two keys are queued, so 0 left means both were read and 2 means none; with 1 left both flags
    // stay false.
    program.device.Type("\x1by");
    try {
      outcome.code = program.Run();
      outcome.errorLine = program.lastErrorDetail;
    } catch (const SimulatedCrash&) {
      outcome.crashed = true;
    }
    for (int row = 1; row <= 25; ++row) outcome.screen += program.TrimmedRow(row) + "\n";
    outcome.completed = outcome.screen.find(CompletingLine) != std::string::npos;
    outcome.editorShown = program.device.keysLeft() == 0;
    outcome.noKeyRead = program.device.keysLeft() == 2;
  }
  outcome.operations = f.faulty.operations();
  outcome.log = f.faulty.log();
  f.faulty.Reset();
  return outcome;
}

void CopyTree(const fs::path& from, const fs::path& to) {
  // Without this, files found only in the target would survive, and the copy would fail on
  // existing ones.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

bool JournalThere(const SaveFixture& f) { return fs::exists(f.home / "QUORVEL.JNL"); }

Stop LookAtStop(const SaveFixture& f) {
  Stop stop{JournalThere(f), ReadTree(f.home)};
  // CheckStart compares the later tree with this one, so a draft still there after the start
  // counts as a change.
  stop.left.erase("QUORVEL.NEW");
  return stop;
}

std::string CheckStart(const StartOutcome& start, const Stop& stop, const Tree& before,
                       const Tree& final, const Tree& now) {
  const bool journal = stop.journal;
  std::string wrong;
  if (start.crashed) wrong += "the start crashed; ";
  if (start.code != 0) wrong += "exit " + std::to_string(start.code) + " (" + start.errorLine + "); ";
  if (journal) {
    if (!start.completed) wrong += "no completion line; ";
    if (!start.noKeyRead) wrong += "a key was read; ";
    if (now != final) wrong += "the completed tree differs from an uninterrupted save's; ";
  } else {
    if (start.completed || !start.editorShown) wrong += "the editor was not shown; ";
    if (stop.left != before && stop.left != final) wrong += "the stop left a half-done save without a journal; ";
    if (now != stop.left) wrong += "the start changed the tree; ";
  }
  return wrong;
}

SaveFixture CrashFixture() {
  demo::DemoOptions options = testing::SweepDemo();
  // With CrashOrder, record 2 (number 5) becomes area 1, record 1 (30) becomes 3, record 3 (7)
  // becomes 4.
  options.areaNumbers = {{1, 30}, {2, 5}, {3, 7}, {4, 2}};
  options.moveAreas = {{2, 30}};
  options.uploadAreas = {{1, 7}, {3, 2}};
  return SaveFixture(options);
}

SaveFixture UsersAndConfigCrashFixture() {
  demo::DemoOptions options = testing::SweepDemo();
  options.areaNumbers = {{1, 30}, {2, 5}, {3, 7}, {4, 2}};
  options.moveAreas = {{2, 30}};
  options.failedScanArea = 30;
  options.userFileAreas = {5, 30, 2, 0};
  return SaveFixture(options, [](demo::DemoOptions& o, const fs::path& home) {
    o.usersDirectory = home / "MSGBASE";
    o.msgBasePath = o.usersDirectory.string();
  });
}


}  // namespace quorvel::writeback_test

#pragma once
// A start on the RA home after a save stopped as a crash or a power cut
// stops it, and what that start must give: the saved tree, completed from
// the journal, or with no journal the untouched (or the saved) tree and the
// editor. The crash sweeps and the power-cut sweep share them.

#include <cstdint>
#include <string>
#include <vector>

#include "writeback/save_harness.h"

namespace quorvel::writeback_test {

inline constexpr char CompletingLine[] = "Completing an interrupted save (QUORVEL.JNL) ...";

// How one start on the RA home ended.
struct StartOutcome {
  int code = -1;
  bool crashed = false;
  bool completed = false;    // the completion's line was shown
  bool editorShown = false;  // the scripted Esc y was read
  bool noKeyRead = false;
  long operations = 0;
  std::vector<CountedOperation> log;  // the operations counted, with their threads
  std::string screen;
  std::string errorLine;
};

// A fresh program on the fixture's RA home over a clean fault layer, with
// Esc y typed ahead for an editor; `crashAt` plans a crash (0: none).
StartOutcome StartOn(SaveFixture& f, long crashAt = 0);

void CopyTree(const fs::path& from, const fs::path& to);
bool JournalThere(const SaveFixture& f);

// Whether the journal is there, and without it what the stop left, a draft
// of the journal aside: the tree before the save, or (a stop after the
// journal's removal) the saved tree.
struct Stop {
  bool journal = false;
  Tree left;
};
Stop LookAtStop(const SaveFixture& f);

// What a start after a stop must give: with no journal there, the editor
// shown and the tree as the stop left it, which is the untouched one or the
// saved one; with a journal, the saved tree, exit 0, no key read. Returns
// an empty string or what is wrong.
std::string CheckStart(const StartOutcome& start, const Stop& stop, const Tree& before,
                       const Tree& final, const Tree& now);

// The RA system the crash sweeps stop a save of: areas numbered apart from
// their positions, with references between them, as RA's own set-up leaves
// areas after a move, so that a completion must take the numbers from the
// records and renumber them as the save does.
SaveFixture CrashFixture();

// The crash system with a message base below the RA home: its USERS.BBS
// has users in a moved area, a left-out one, a kept one and none, and
// CONFIG.RA's FailedScanArea names area 30, which becomes 3.
SaveFixture UsersAndConfigCrashFixture();

// Areas are numbered 30, 5, 7 and 2 in file order. Area 4 is left out, an
// empty entry stands between areas, and a stale backup (2) is erased under a
// live file moved onto its name.
inline const std::vector<std::uint16_t> CrashOrder = {2, SlotEmpty, 1, 3};

}  // namespace quorvel::writeback_test

// F10 on random RA systems and random new lists, in-process: new lists of
// every length, in both layouts of FILES.RA, with empty entries, and with
// MoveArea and UploadArea words that name areas the new order leaves out,
// or no area at all. Whatever the order, F10 saves it, refuses it with the
// row of its reason, or says that it is the old one; it never ends the
// program, and the new order is never lost to an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "lists/editor_keys.h"
#include "support/in_process_program.h"
#include "support/saved_records.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int PromptRow = 23;  // of a 25-row screen
constexpr std::uint32_t FirstSeed = 1;
constexpr std::uint32_t Trials = 600;

// One random trial: the RA system and the new list typed into it.
struct Trial {
  std::uint32_t seed = 0;
  demo::DemoOptions options;
  std::vector<std::uint16_t> entries;  // old record numbers, EmptyEntry for an empty one

  std::string Describe() const {
    std::string text = "seed " + std::to_string(seed) + ", " + std::to_string(options.records) + " records, " +
                       (options.numberAreas ? "numbered" : "numbered by position") + ", unused {";
    for (unsigned r : options.unusedRecords) text += " " + std::to_string(r);
    text += " }, numbers {";
    for (const auto& [record, number] : options.areaNumbers) text += " " + std::to_string(record) + ":" + std::to_string(number);
    text += " }, MoveArea {";
    for (const auto& [record, move] : options.moveAreas) text += " " + std::to_string(record) + ":" + std::to_string(move);
    text += " }, UploadArea {";
    for (const auto& [record, upload] : options.uploadAreas) text += " " + std::to_string(record) + ":" + std::to_string(upload);
    text += " }, new list [";
    for (std::uint16_t v : entries) text += v == EmptyEntry ? " [EMPTY]" : " " + std::to_string(v);
    return text + " ]";
  }
};

Trial MakeTrial(std::uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  Trial trial;
  trial.seed = seed;
  demo::DemoOptions& o = trial.options;
  o.seed = seed;
  o.records = 1 + below(7);
  o.useDefaultUnused = false;
  for (unsigned r = 1; r <= o.records; ++r) {
    if (below(5) == 0) o.unusedRecords.insert(r);
  }
  if (o.unusedRecords.size() == o.records) o.unusedRecords.erase(1 + below(o.records));
  o.hdrBytes = 20;
  o.idxBytes = 10;
  o.txtBytes = 30;
  o.numberAreas = below(2) == 0;
  std::vector<unsigned> inUse;
  for (unsigned r = 1; r <= o.records; ++r) {
    if (!o.unusedRecords.contains(r)) inUse.push_back(r);
  }
  // Numbered apart from their positions now and then, as RA's own set-up
  // leaves areas after a move: distinct numbers from 1 to a few past the end.
  std::map<unsigned, unsigned> numberOf;
  if (o.numberAreas && below(2) == 0) {
    std::vector<unsigned> numbers(o.records + 4);
    for (unsigned i = 0; i < numbers.size(); ++i) numbers[i] = i + 1;
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (std::size_t i = 0; i < inUse.size(); ++i) o.areaNumbers[inUse[i]] = numbers[i];
  }
  for (unsigned r : inUse) numberOf[r] = o.areaNumbers.contains(r) ? o.areaNumbers.at(r) : r;
  // A reference names a kept or left-out area, a number no area has, or
  // none (0, also by leaving the word unset).
  auto reference = [&]() -> unsigned {
    switch (below(3)) {
      case 0: return numberOf.at(inUse[below(static_cast<unsigned>(inUse.size()))]);
      case 1: {
        std::set<unsigned> taken;
        for (const auto& [record, number] : numberOf) taken.insert(number);
        unsigned none = 1 + below(o.records + 6);
        while (taken.contains(none)) ++none;
        return none;
      }
      default: return 0;
    }
  };
  for (unsigned r : inUse) {
    if (below(3) == 0) o.moveAreas[r] = reference();
    if (below(3) == 0) o.uploadAreas[r] = reference();
  }

  // The new list: the old order itself (which may save nothing), as many
  // entries as FILES.RA has records, or any length up to a few past that.
  std::vector<std::uint16_t>& entries = trial.entries;
  const unsigned shape = below(4);
  if (shape == 0) {
    for (unsigned r = 1; r <= o.records; ++r) {
      entries.push_back(o.unusedRecords.contains(r) ? EmptyEntry : static_cast<std::uint16_t>(r));
    }
    return trial;
  }
  std::vector<unsigned> kept = inUse;
  std::shuffle(kept.begin(), kept.end(), random);
  kept.resize(below(static_cast<unsigned>(kept.size()) + 1));
  const unsigned length = shape == 1 ? o.records : below(o.records + 4);
  for (unsigned r : kept) entries.push_back(static_cast<std::uint16_t>(r));
  while (entries.size() < length) {
    entries.insert(entries.begin() + below(static_cast<unsigned>(entries.size()) + 1), EmptyEntry);
  }
  // A list shorter than its areas keeps the first ones.
  if (entries.size() > length && length >= kept.size()) entries.resize(length);
  return trial;
}

// What F10 must do with the trial, worked out from the old FILES.RA alone.
struct Expected {
  enum { Save, Refuse, Unchanged } outcome = Save;
  std::string refusal;  // the start of the refusal's row
  std::string filesRa;  // the new FILES.RA, for a save
};

Expected Expect(const std::string& oldRa, const std::string& oldIndex, const std::vector<std::uint16_t>& entries) {
  Expected expected;
  std::set<std::uint16_t> keptNumbers;
  for (std::uint16_t v : entries) {
    if (v != EmptyEntry) keptNumbers.insert(OldAreaNumber(oldRa, v));
  }
  for (std::uint16_t v : entries) {
    if (v == EmptyEntry) continue;
    const std::uint16_t move = WordAt(oldRa, (v - 1u) * 168u + 107);
    if (move != 0 && !keptNumbers.contains(move)) {
      expected.outcome = Expected::Refuse;
      expected.refusal = "Cannot save: MoveArea " + std::to_string(move) + " of \"";
      return expected;
    }
  }
  for (std::size_t k = 0; k < entries.size(); ++k) expected.filesRa += ExpectedRecord(oldRa, entries, k);
  const bool indexSame = !NumbersAreas(oldRa) || ExpectedFilesRdx(entries) == oldIndex;
  if (expected.filesRa == oldRa && indexSame) expected.outcome = Expected::Unchanged;
  return expected;
}

// What the program showed after F10, and how it ended.
struct Seen {
  std::string afterF10;    // the prompt row when F10 waited for a key
  std::string afterYes;    // the prompt row when the program next waited for one
  bool endedByAnError = false;
  std::string error;
  int code = -1;
};

// The real host files, but every flush returns at once: what these trials
// look at is what F10 decides and writes, not how it reaches the disk, and
// hundreds of saves would otherwise wait for it.
class UnflushedHostFiles : public RealHostFiles {
 public:
  int SyncFileSystem(const std::string&) override { return 0; }
  int SyncFile(int) override { return 0; }
  int SyncDirectory(const std::string&) override { return 0; }
};

Seen RunF10(const Trial& trial, const fs::path& home) {
  UnflushedHostFiles host;
  InProcessOptions options;
  options.variables["RA"] = home.string();
  options.host = &host;
  InProcessProgram program(options);
  MemoryConsoleDevice& device = program.device;
  // The new list is set as the keys would leave it, just before F10.
  device.Pause([&] {
    AreaList& list = program.state.NewList;
    for (std::size_t i = 0; i < trial.entries.size(); ++i) list.Slots[i + 1] = trial.entries[i];
    list.Count = static_cast<std::uint16_t>(trial.entries.size() + 1);
    list.Slots[list.Count] = SlotLastDummy;
    list.Cursor = list.Count;
    list.Top = 1;
  });
  Seen seen;
  TypeKeys(device, {F10});
  device.Pause([&] { seen.afterF10 = program.TrimmedRow(PromptRow); });
  // Yes to a question, or any key after a refusal; then a key, and Esc y
  // for an editor that is back.
  TypeKeys(device, {Plain('y')});
  device.Pause([&] { seen.afterYes = program.TrimmedRow(PromptRow); });
  TypeKeys(device, {Plain('x')});
  device.Pause([] {});
  TypeKeys(device, {Esc, Plain('y')});
  try {
    seen.code = program.Run();
    if (seen.code != 0) seen.error = program.lastErrorDetail;
  } catch (const std::exception& error) {
    seen.endedByAnError = true;
    seen.error = error.what();
  }
  return seen;
}

bool Has(const std::string& row, const std::string& text) { return row.find(text) != std::string::npos; }

// What went wrong in one trial, or nothing.
std::optional<std::string> Judge(const Expected& expected, const Seen& seen,
                                 const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  if (seen.endedByAnError) return "F10 ended the program: " + seen.error;
  if (seen.code != 0) return "exit code " + std::to_string(seen.code) + ": " + seen.error;
  if (Has(seen.afterF10, "internal error") || Has(seen.afterYes, "internal error")) {
    return "an internal error: " + seen.afterF10 + " / " + seen.afterYes;
  }
  const bool asked = Has(seen.afterF10, "? (y/N)");
  switch (expected.outcome) {
    case Expected::Unchanged:
      if (!Has(seen.afterF10, "The new order is the old one: nothing to save.")) {
        return "the old order was not found unchanged: " + seen.afterF10;
      }
      if (after != before) return "an unchanged order changed the disk";
      return std::nullopt;
    case Expected::Refuse:
      if (!asked) return "no question before the refusal: " + seen.afterF10;
      if (!Has(seen.afterYes, expected.refusal)) {
        return "not refused with \"" + expected.refusal + "...\": " + seen.afterYes;
      }
      if (after != before) return "a refused save changed the disk";
      return std::nullopt;
    case Expected::Save:
      if (!asked) return "no question: " + seen.afterF10;
      if (!seen.afterYes.empty() && Has(seen.afterYes, "Cannot save")) return "refused: " + seen.afterYes;
      if (!after.contains("FILES.RA") || after.at("FILES.RA") != expected.filesRa) {
        return "the new FILES.RA is not the new order's";
      }
      if (after.at("FILES.BAK") != before.at("FILES.RA")) return "FILES.BAK is not the old FILES.RA";
      return std::nullopt;
  }
  return std::nullopt;
}

TEST(F10OnRandomOrders, SavesRefusesWithItsRowOrFindsTheOldOrderAndNeverEndsTheProgram) {
  std::vector<std::string> problems;
  std::map<int, int> outcomes;
  for (std::uint32_t seed = FirstSeed; seed < FirstSeed + Trials; ++seed) {
    const Trial trial = MakeTrial(seed);
    TempDirectory dir;
    const fs::path home = dir.path() / "RA";
    demo::WriteDemoRaSystem(home, trial.options);
    const std::map<std::string, std::string> before = SnapshotTree(home);
    const std::string oldIndex = before.contains("FILES.RDX") ? before.at("FILES.RDX") : "";
    const Expected expected = Expect(before.at("FILES.RA"), oldIndex, trial.entries);
    ++outcomes[expected.outcome];
    const Seen seen = RunF10(trial, home);
    if (auto problem = Judge(expected, seen, before, SnapshotTree(home))) {
      problems.push_back(trial.Describe() + ": " + *problem);
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 40; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << Trials << " trials went wrong";
  // The trials meet every outcome, and plenty of each.
  EXPECT_GT(outcomes[Expected::Save], static_cast<int>(Trials) / 4);
  EXPECT_GT(outcomes[Expected::Refuse], static_cast<int>(Trials) / 10);
  EXPECT_GT(outcomes[Expected::Unchanged], static_cast<int>(Trials) / 20);
}

}  // namespace
}  // namespace quorvel::testing

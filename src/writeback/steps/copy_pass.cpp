#include "writeback/steps/copy_pass.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/save_run.h"
#include "writeback/steps/rename_pass.h"
#include "writeback/whole_blocks.h"

namespace quorvel {

namespace {

// Positions copied in one go: the progress line moves on in steps this
// large, as many copies as there are threads run at once, and the journal
// records the sizes of one batch in one line.
constexpr std::size_t PositionsPerBatch = 64;

// The blocks in which a live file is compared with its source.
constexpr std::size_t CompareBlockSize = std::size_t{1} << 16;

}  // namespace

void StopUnlessCopied(const DosFileCopy& copy) {
  if (copy.sourceCode != 0) {
    // Read access is all a copy source needs: a read-only backup still
    // opens. A backup this save made that does not open is never taken for
    // an empty file database.
    throw FatalError(copy.sourceCode, "quorvel: the backup " + DosFiles::Shown(copy.source) +
                                          " cannot be opened (DOS error " +
                                          std::to_string(copy.sourceCode) + ")");
  }
  // A full disk is a failure too: the destination would hold a truncated
  // file database behind a save reported as done.
  if (copy.failure) throw *copy.failure;
}

namespace {

// The backup files that the kind's rename pass made, upper-cased: the names
// its journal lists, less those that were directories (moved aside too, but
// holding no file database).
std::set<std::string> CopySources(const SaveJournal& journal, const PassReading& reading, FdbKind kind) {
  std::set<std::string> sources;
  for (const std::string& name : ListedNames(journal, kind)) {
    const FoundEntry* backup = reading.BackupOf(name);
    if (backup == nullptr || !backup->isDirectory) sources.insert(AsciiUpperCased(BackupNameOf(name)));
  }
  return sources;
}

// The three directories as one reading each finds them, with the copy
// sources of each.
struct PassState {
  std::array<PassReading, FdbKindCount> readings;
  std::array<std::set<std::string>, FdbKindCount> sources;

  const PassReading& Reading(FdbKind kind) const { return readings[static_cast<std::size_t>(kind)]; }
};

PassState ReadDirectories(SaveRun& run) {
  PassState state;
  for (const FdbKind kind : FdbKinds) {
    const std::size_t k = static_cast<std::size_t>(kind);
    state.readings[k] = ReadPassDirectory(run.ra.Files, run.plan, run.facts, kind);
    state.sources[k] = CopySources(run.Journal(), state.readings[k], kind);
  }
  return state;
}

// One copy of the pass, with its names as DOS names.
struct PlannedCopy {
  CopiedFile file;
  std::string source;  // the backup, or empty: an empty file
  std::string liveName;  // within its directory
  std::string live;
  std::string tempName;  // within its directory
  std::string temp;
};

PlannedCopy CopyOf(const SaveRun& run, const PassState& state, CopiedFile file) {
  const PlannedPosition& position = run.plan.positions[file.position - 1];
  const std::string directory = run.plan.DirectoryOf(file.kind);
  const std::string backup = "FDB" + std::to_string(position->oldAreaNumber) + ".BAK";
  PlannedCopy copy;
  copy.file = file;
  if (state.sources[static_cast<std::size_t>(file.kind)].contains(backup)) copy.source = directory + backup;
  copy.liveName = run.plan.NameInKind(file.kind, "FDB" + std::to_string(file.position) + "." +
                                                     std::string(FdbKindName(file.kind)));
  copy.live = directory + copy.liveName;
  copy.tempName = run.plan.NameInKind(file.kind, TempNameOf(file.kind, file.position));
  copy.temp = directory + copy.tempName;
  return copy;
}

// Whether the file `name` holds exactly what `source` holds (no source: an
// empty file). Either that does not open differs.
bool SameBytes(DosFiles& files, const std::string& name, const std::string& source) {
  DosFile live;
  if (files.TryOpenForReading(live, name, ByteRecordSize) != 0) return false;
  if (source.empty()) return files.RecordCount(live) == 0;
  DosFile original;
  if (files.TryOpenForReading(original, source, ByteRecordSize) != 0) return false;
  if (files.RecordCount(live) != files.RecordCount(original)) return false;
  std::vector<std::uint8_t> a(CompareBlockSize);
  std::vector<std::uint8_t> b(CompareBlockSize);
  for (;;) {
    const std::size_t got = FillBlock(files, live, a);
    if (got != FillBlock(files, original, b)) return false;
    if (got == 0) return true;
    if (!std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(got), b.begin())) return false;
    if (got < a.size()) return true;
  }
}

// The batches of the plan: runs of positions holding up to PositionsPerBatch
// areas each, from position 1 on, each ending at an area.
std::vector<JournalBatch> BatchesOfPlan(const SavePlan& plan) {
  std::vector<JournalBatch> batches;
  std::size_t first = 1;
  std::size_t areas = 0;
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    if (!plan.positions[k - 1]) continue;
    if (++areas == PositionsPerBatch) {
      batches.push_back(JournalBatch{first, k, false, {}});
      first = k + 1;
      areas = 0;
    }
  }
  if (areas > 0) {
    std::size_t last = plan.positions.size();
    while (!plan.positions[last - 1]) --last;
    batches.push_back(JournalBatch{first, last, false, {}});
  }
  return batches;
}

// Whether the journal shows a batch journaled before its copies were put in
// place: the file system has no rename that cannot replace.
bool JournaledBeforeTheyBegin(const SaveJournal& journal, SaveStepId step) {
  for (const JournalEntry& entry : journal.entries) {
    if (entry.step != step || !entry.part) continue;
    const std::optional<JournalBatch> batch = ParsedBatch(entry.values);
    if (batch && !batch->copied) return true;
  }
  return false;
}

[[noreturn]] void HaltForTakenName(SaveRun& run, const PlannedCopy& copy, const std::string& found) {
  RemoveCopyTemporaries(run);
  HaltForFileMadeAnew(copy.file.kind, found, BackupNameOf(found));
}

// Puts a temporary file in place under its live name, never over a file of
// that name. Returns false where the file system has no rename in one step
// and `oneStep` was asked: nothing has changed then.
bool PutInPlace(SaveRun& run, const PlannedCopy& copy, bool oneStep) {
  DosFiles& files = run.ra.Files;
  DosFile temp;
  temp.name = copy.temp;
  if (oneStep) {
    switch (files.RenameInOneStep(temp, copy.live)) {
      case DosFiles::OneStepRename::Renamed: return true;
      case DosFiles::OneStepRename::NoOneStep: return false;
      case DosFiles::OneStepRename::Taken: HaltForTakenName(run, copy, copy.liveName);
    }
  }
  if (!files.RenameFileIfFree(temp, copy.live)) HaltForTakenName(run, copy, copy.liveName);
  return true;
}

// The copies of the positions from `first` to `last`, in the order the
// journal records their sizes.
std::vector<CopiedFile> FilesOf(const SavePlan& plan, std::size_t first, std::size_t last) {
  std::vector<CopiedFile> files;
  for (std::size_t k = first; k <= last; ++k) {
    if (!plan.positions[k - 1]) continue;
    for (const FdbKind kind : FdbKinds) files.push_back(CopiedFile{k, kind});
  }
  return files;
}

// Makes each of `copies` under its temporary name, on the copy threads, a
// temporary file of an earlier run removed first; `lines` holds the
// progress line of each copy's position, or nothing. The outcomes are taken
// in order, a position's line written before its copies are looked at, so
// that a stop shows the position it came at. Returns what each source held.
std::vector<std::uint64_t> MakeTemporaries(SaveRun& run, const PassState& state,
                                           const std::vector<PlannedCopy>& copies,
                                           const std::vector<std::string>& lines) {
  DosFiles& files = run.ra.Files;
  std::vector<DosFileCopy> jobs;
  jobs.reserve(copies.size());
  for (const PlannedCopy& copy : copies) {
    const PassReading& reading = state.Reading(copy.file.kind);
    if (reading.temps.contains(AsciiUpperCased(TempNameOf(copy.file.kind, copy.file.position)))) {
      files.EraseOwnFile(copy.temp);
    }
    DosFileCopy& job = jobs.emplace_back();
    job.source = copy.source;
    job.destination = copy.temp;
    // An empty file takes what its directory gives: its owner and group,
    // and its permission bits less the right to enter.
    if (copy.source.empty()) {
      HostStat directory;
      if (files.LookAtDirectory(run.plan.DirectoryOf(copy.file.kind), &directory) == 0) {
        job.emptyOwnership = HostOwnership{directory.uid, directory.gid, directory.mode & 0666};
      }
    }
  }
  files.CopyFiles(jobs);
  std::vector<std::uint64_t> held;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!lines.empty() && (i == 0 || lines[i] != lines[i - 1])) run.progress.Rewrite(lines[i]);
    StopUnlessCopied(jobs[i]);
    held.push_back(jobs[i].held);
  }
  return held;
}

}  // namespace

void RemoveCopyTemporaries(SaveRun& run) {
  // As far as the disk lets it: the halt that calls this is what matters.
  try {
    for (const FdbKind kind : FdbKinds) {
      const PassReading reading = ReadPassDirectory(run.ra.Files, run.plan, run.facts, kind);
      for (const auto& [upper, temp] : reading.temps) {
        run.ra.Files.EraseOwnFile(run.plan.DirectoryOf(kind) + temp.name);
      }
      if (!reading.temps.empty()) run.ra.Files.FlushDirectory(run.plan.DirectoryOf(kind));
    }
  } catch (const FatalError&) {
    // A disk that takes no more changes keeps them; a completion removes them.
  }
}

void RunCopyBack(SaveRun& run, const SaveStepRow& row) {
  const SavePlan& plan = run.plan;
  const PassState state = ReadDirectories(run);

  // A name that a pass moved aside and that no copy makes is live again
  // only where another program made it anew.
  std::array<std::set<std::string>, FdbKindCount> made;
  for (const CopiedFile& file : FilesOf(plan, 1, plan.positions.size())) {
    made[static_cast<std::size_t>(file.kind)].insert(
        "FDB" + std::to_string(file.position) + "." + std::string(FdbKindName(file.kind)));
  }
  for (const FdbKind kind : FdbKinds) {
    const PassReading& reading = state.Reading(kind);
    for (const std::string& name : ListedNames(run.Journal(), kind)) {
      const FoundEntry* live = reading.Live(name);
      if (live != nullptr && !made[static_cast<std::size_t>(kind)].contains(AsciiUpperCased(name))) {
        RemoveCopyTemporaries(run);
        HaltForFileMadeAnew(kind, live->name, BackupNameOf(live->name));
      }
    }
  }

  const std::vector<JournalBatch> recorded = run.Journal().BatchesOf(row.step);
  bool oneStep = !JournaledBeforeTheyBegin(run.Journal(), row.step);
  struct Batch {
    JournalBatch batch;
    bool recordedCopied = false;
    bool recordedBegun = false;
    std::vector<PlannedCopy> toPlace;  // made under their temporary names
    std::vector<std::uint64_t> sizes;  // of every copy of the batch, in order
  };
  std::vector<Batch> batches;
  for (const JournalBatch& planned : BatchesOfPlan(plan)) {
    Batch& batch = batches.emplace_back();
    batch.batch = planned;
    for (const JournalBatch& done : recorded) {
      if (done.first != planned.first) continue;
      batch.recordedCopied = done.copied;
      batch.recordedBegun = !done.copied;
    }

    // Each copy of the batch: a live file of its name is this save's own
    // where its batch's line says so, or where it is byte for byte its
    // source; any other halts the save. The rest are made afresh.
    std::vector<PlannedCopy> copies;
    std::vector<std::string> lines;
    std::vector<std::size_t> sizeAt;  // the place in `sizes` of each copy made
    for (std::size_t k = planned.first; k <= planned.last; ++k) {
      const PlannedPosition& position = plan.positions[k - 1];
      if (!position) continue;
      const std::string line = std::to_string(position->oldAreaNumber) + ".BAK -> " + std::to_string(k) + ".hdr,idx,txt";
      bool anyMade = false;
      for (const FdbKind kind : FdbKinds) {
        const PlannedCopy copy = CopyOf(run, state, CopiedFile{k, kind});
        const FoundEntry* live = state.Reading(kind).Live(copy.liveName);
        if (live != nullptr) {
          const bool own = batch.recordedCopied || batch.recordedBegun ||
                           (!live->isDirectory && SameBytes(run.ra.Files, copy.live, copy.source));
          if (!own) HaltForTakenName(run, copy, live->name);
          if (state.Reading(kind).temps.contains(AsciiUpperCased(TempNameOf(kind, k)))) {
            run.ra.Files.EraseOwnFile(copy.temp);
          }
          batch.sizes.push_back(live->size);
          continue;
        }
        anyMade = true;
        lines.push_back(line);
        copies.push_back(copy);
        sizeAt.push_back(batch.sizes.size());
        batch.sizes.push_back(0);
      }
      if (!anyMade) run.progress.Rewrite(line);
    }
    const std::vector<std::uint64_t> held = MakeTemporaries(run, state, copies, lines);
    for (std::size_t i = 0; i < copies.size(); ++i) batch.sizes[sizeAt[i]] = held[i];
    batch.toPlace = copies;
  }

  // What the copies hold is on the disk before any of them bears its live
  // name: after a power cut a live file of this save is whole.
  bool anyToPlace = false;
  for (const Batch& batch : batches) anyToPlace = anyToPlace || !batch.toPlace.empty();
  if (anyToPlace) run.ra.Files.FlushWrittenToDisk();

  std::vector<std::vector<std::string>> copiedLines;
  for (Batch& batch : batches) {
    if (!oneStep && !batch.recordedCopied && !batch.recordedBegun && !batch.toPlace.empty()) {
      run.RecordParts(row, copiedLines);
      copiedLines.clear();
      run.RecordParts(row, {BatchValues(JournalBatch{batch.batch.first, batch.batch.last, false, {}})});
      batch.recordedBegun = true;
    }
    // One kind's directory at a time, each looked up once: a save puts
    // thousands of copies in place.
    for (const FdbKind kind : FdbKinds) {
      std::vector<const PlannedCopy*> ofKind;
      std::vector<DosFiles::NameRename> renames;
      for (const PlannedCopy& copy : batch.toPlace) {
        if (copy.file.kind != kind) continue;
        ofKind.push_back(&copy);
        renames.push_back({copy.tempName, copy.liveName});
      }
      std::size_t placed = 0;
      if (oneStep) {
        switch (run.ra.Files.RenameAllInOneStep(plan.DirectoryOf(kind), renames, &placed)) {
          case DosFiles::OneStepRename::Renamed: break;
          case DosFiles::OneStepRename::Taken: HaltForTakenName(run, *ofKind[placed], ofKind[placed]->liveName);
          case DosFiles::OneStepRename::NoOneStep:
            // No rename in one step here: this batch, and each after it,
            // is journaled before its copies are put in place.
            oneStep = false;
            run.RecordParts(row, copiedLines);
            copiedLines.clear();
            if (!batch.recordedBegun) {
              run.RecordParts(row, {BatchValues(JournalBatch{batch.batch.first, batch.batch.last, false, {}})});
              batch.recordedBegun = true;
            }
            break;
        }
      }
      for (std::size_t i = placed; i < ofKind.size(); ++i) PutInPlace(run, *ofKind[i], false);
    }
    if (!batch.recordedCopied) {
      copiedLines.push_back(BatchValues(JournalBatch{batch.batch.first, batch.batch.last, true, batch.sizes}));
    }
  }
  run.RecordParts(row, copiedLines);
}

void CopyAgain(SaveRun& run, const std::vector<CopiedFile>& missing) {
  if (missing.empty()) return;
  const PassState state = ReadDirectories(run);
  std::vector<PlannedCopy> copies;
  copies.reserve(missing.size());
  for (const CopiedFile& file : missing) copies.push_back(CopyOf(run, state, file));
  MakeTemporaries(run, state, copies, {});
  run.ra.Files.FlushWrittenToDisk();
  bool oneStep = true;
  for (const PlannedCopy& copy : copies) {
    if (!PutInPlace(run, copy, oneStep)) {
      oneStep = false;
      PutInPlace(run, copy, false);
    }
  }
}

}  // namespace quorvel

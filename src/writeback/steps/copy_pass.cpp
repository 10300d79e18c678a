#include "writeback/steps/copy_pass.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/program_exit.h"
#include "writeback/save_run.h"
#include "writeback/steps/rename_pass.h"

namespace quorvel {

namespace {

// Positions copied in one go: the progress line moves on in steps this
// large, and as many copies as there are threads can run at once.
constexpr std::size_t PositionsPerBatch = 64;

}  // namespace

void StopUnlessCopied(const DosFileCopy& copy) {
  if (copy.sourceCode != 0) {
    // Read access is all a copy source needs: a read-only backup still
    // opens. A backup this save made that does not open is never taken for
    // an empty file database.
    throw FatalError(copy.sourceCode, "quorvel: the backup " + copy.source +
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
// holding no file database). One reading of the directory tells which.
std::set<std::string> CopySources(SaveRun& run, FdbKind kind) {
  std::set<std::string> sources;
  const std::vector<std::string> listed = ListedNames(run.Journal(), kind);
  if (listed.empty()) return sources;
  const PassReading reading = ReadPassDirectory(run.ra.Files, run.plan, run.facts, kind);
  for (const std::string& name : listed) {
    const FoundEntry* backup = reading.BackupOf(name);
    if (backup == nullptr || !backup->isDirectory) sources.insert(AsciiUpperCased(BackupNameOf(name)));
  }
  return sources;
}

}  // namespace

void RunCopyBack(SaveRun& run, const SaveStepRow&) {
  DosFiles& files = run.ra.Files;
  const SavePlan& plan = run.plan;
  std::array<std::set<std::string>, FdbKindCount> sources;
  for (const FdbKind kind : FdbKinds) sources[static_cast<std::size_t>(kind)] = CopySources(run, kind);

  // The copies of a batch are made together; their outcomes are then taken
  // in order, each position's line written before its three copies are
  // looked at, so that a stop shows the position it came at.
  std::vector<std::string> lines;
  std::vector<DosFileCopy> copies;
  auto copyBatch = [&] {
    files.CopyFiles(copies);
    for (std::size_t p = 0; p < lines.size(); ++p) {
      run.progress.Rewrite(lines[p]);
      for (std::size_t k = 0; k < FdbKinds.size(); ++k) {
        StopUnlessCopied(copies[p * FdbKinds.size() + k]);
      }
    }
    lines.clear();
    copies.clear();
  };
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    if (!position.has_value()) continue;
    const std::string oldText = std::to_string(position->oldAreaNumber) + ".BAK";
    const std::string newText = std::to_string(k) + ".";
    lines.emplace_back(oldText).append(" -> ").append(newText).append("hdr,idx,txt");
    for (const FdbKind kind : FdbKinds) {
      const std::string prefix = plan.DirectoryOf(kind) + "FDB";
      DosFileCopy& copy = copies.emplace_back();
      if (sources[static_cast<std::size_t>(kind)].contains("FDB" + oldText)) copy.source = prefix + oldText;
      copy.destination = prefix + newText + std::string(FdbKindName(kind));
    }
    if (lines.size() == PositionsPerBatch) copyBatch();
  }
  copyBatch();
}

}  // namespace quorvel

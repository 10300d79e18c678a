/*
 * Compares what a save left on the disk with what its journal recorded, makes again what is
 * missing and halts on what differs. RunCheckEndState takes the recorded sizes and CRC-32s from
 * the journal, so the steps that write those records must have run before it. One EndState carries
 * the run through the checks: files written whole are held to size and CRC-32, the many
 * file-database copies to their size alone. The names of files made again gather in that object,
 * and its report flushes and prints them last.
 */
#include "writeback/steps/end_state.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/crc32.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/save_file_names.h"
#include "writeback/save_halt.h"
#include "writeback/save_run.h"
#include "writeback/save_table.h"
#include "writeback/steps/area_map_step.h"
#include "writeback/steps/copy_pass.h"
#include "writeback/steps/failed_scan_update.h"
#include "writeback/steps/files_ra_steps.h"
#include "writeback/steps/rename_pass.h"
#include "writeback/steps/users_bbs_update.h"
#include "writeback/whole_blocks.h"

namespace quorvel {

namespace {

constexpr std::size_t BlockSize = std::size_t{1} << 20;

[[noreturn]] void HaltForChangedByHand(const std::string& shown) {
  throw SaveHalt("ERROR: " + shown +
                 " is not what this save wrote (was it changed by hand?). Nothing more has been changed. Put it "
                 "back as this save left it, or move it aside to have it made again; the README says how to "
                 "finish by hand.");
}

[[noreturn]] void HaltForAppeared(const std::string& shown) {
  throw SaveHalt("ERROR: " + shown +
                 " appeared during this save, under a number that no area of the new order takes (is RA "
                 "running?). Move it aside; nothing more has been changed.");
}

// The size and CRC-32 of the file `name`, or nothing where it is not there.
// A file that is there and cannot be read stops the save with its cause.
std::optional<KeptCopy> WhatIsThere(DosFiles& files, const std::string& name) {
  DosFile file;
  std::string reason;
  // Only "file not found" counts as missing. Any other code throws, so a file that is there but
  // refuses to open is never taken for one to be made again.
  if (const int code = files.TryOpenForReading(file, name, ByteRecordSize, &reason); code != 0) {
    if (code == DosFileNotFound) return std::nullopt;
    throw FatalError(code, "quorvel: " + file.hostPath + " cannot be read: " + reason);
  }
  std::vector<std::uint8_t> block(BlockSize);
  KeptCopy there;
  // The CRC is carried from block to block and the sizes are summed, so a file of 2.5 MiB needs no
  // more than the 1 MiB buffer and still yields one CRC and the size 2621440.
  ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> bytes, std::uint64_t) {
    there.crc = Crc32(bytes, there.crc);
    there.size += bytes.size();
  });
  files.CloseFile(file);
  return there;
}

// Holds the names of the files made again until Report prints them. A check that halts throws out
// of the whole sequence, so no row is printed for a save that did not pass.
class EndState {
 public:
  explicit EndState(SaveRun& run) : run_(run) {}

  // One file written whole: as recorded, or made again where it is gone.
  void CheckWritten(const std::string& shown, const std::string& name, const KeptCopy& recorded,
                    const std::function<KeptCopy()>& makeAgain) {
    const std::optional<KeptCopy> there = WhatIsThere(run_.ra.Files, name);
    if (there) {
      if (*there != recorded) HaltForChangedByHand(shown);
      return;
    }
    // The remade file must match the record too: a source altered since the save wrote the file
    // shows here as a different size or CRC.
    if (makeAgain() != recorded) HaltForChangedByHand(shown);
    madeAgain_.push_back(shown);
  }

  // Every copy of the copy pass, of the size its batch's line records, and
  // no other live file-database file.
  void CheckCopies() {
    const SavePlan& plan = run_.plan;
    std::vector<CopiedFile> missing;
    std::vector<std::string> missingShown;
    for (const FdbKind kind : FdbKinds) {
      // With no area to copy, a directory that the run's facts did not find has nothing to check.
      // As soon as one area is copied, every kind's directory is read.
      if (!plan.CopiesAnyArea() && !run_.facts.Directory(kind).found()) continue;
      const PassReading reading = ReadPassDirectory(run_.ra.Files, plan, run_.facts, kind);
      const std::string kindName(FdbKindName(kind));
      const std::string shownDirectory = kindName + "\\";
      std::set<std::string> made;
      for (const JournalBatch& batch : run_.Journal().BatchesOf(SaveStepId::CopyBack)) {
        // A batch records its sizes position by position, with one size for each kind, and an
        // empty position takes no place. With three kinds and positions 4 and 6 in use but 5
        // empty, the kind of value 1 reads sizes[1] for position 4 and sizes[4] for position 6.
        std::size_t next = static_cast<std::size_t>(kind);
        for (std::size_t k = batch.first; k <= batch.last; ++k) {
          if (!plan.positions[k - 1]) continue;
          const std::string name = "FDB" + std::to_string(k) + "." + kindName;
          made.insert(name);
          // A copy without a recorded size is held to 0 bytes, so only an empty live file passes
          // for it.
          const std::uint64_t size = next < batch.sizes.size() ? batch.sizes[next] : 0;
          next += FdbKinds.size();
          const FoundEntry* live = reading.Live(name);
          if (live == nullptr) {
            // Missing copies are only noted here. They are made after all the directories have
            // been looked at, so a halt in this loop comes before any copy is made again.
            missing.push_back(CopiedFile{k, kind});
            missingShown.push_back(shownDirectory + name);
          } else if (live->isDirectory || live->size != size) {
            HaltForChangedByHand(shownDirectory + live->name);
          }
        }
      }
      // The names the rename pass moved aside, upper-cased like the names in `made` and `seen`, so
      // that lookups ignore case.
      const std::set<std::string> listed = [&] {
        std::set<std::string> names;
        for (const std::string& name : ListedNames(run_.Journal(), kind)) names.insert(AsciiUpperCased(name));
        return names;
      }();
      std::set<std::string> seen;
      for (const FoundEntry& live : reading.live) {
        const std::string upper = AsciiUpperCased(live.name);
        // A second name that differs only in case was made by another
        // program beside the save's copy.
        if (!seen.insert(upper).second) HaltForFileMadeAnew(kind, live.name, BackupNameOf(live.name));
        if (made.contains(upper)) continue;
        // A live file that no copy accounts for: if its name was moved aside, another program has
        // made it anew and the halt can name its backup. Otherwise the number is new to this save,
        // as with an FDB9.HDR that is neither listed nor in the new order.
        if (listed.contains(upper)) HaltForFileMadeAnew(kind, live.name, BackupNameOf(live.name));
        HaltForAppeared(shownDirectory + live.name);
      }
    }
    CopyAgain(run_, missing);
    madeAgain_.insert(madeAgain_.end(), missingShown.begin(), missingShown.end());
  }

  // A file of RA's rewritten from its kept copy (USERS.BBS, CONFIG.RA).
  void CheckRewritten(const KeptFile& file, SaveStepId replacing) {
    const std::vector<KeptCopy> written = run_.Journal().WrittenBy(replacing);
    // No record means that the replacing step wrote nothing, so there is nothing to compare.
    if (written.empty()) return;
    const std::string name = PathOf(run_.plan, file, file.name);
    // The file the step put in place, by its entry alone: still that
    // inode, of that size, with the same times, it is what the step wrote.
    // Any other is read and compared.
    if (const std::optional<FileIdentity> left = run_.Journal().IdentityAfter(replacing)) {
      HostStat stat;
      // A mismatch here is no halt, it only costs a full read: a file put back with the same bytes
      // has another inode or other times and still passes by its CRC.
      if (run_.ra.Files.LookAtFile(name, &stat) == 0 && stat.isRegular && stat.inode == left->inode &&
          stat.size == left->size && stat.size == written[0].size &&
          static_cast<std::uint64_t>(stat.modifiedNs) == left->modifiedNs &&
          static_cast<std::uint64_t>(stat.changedNs) == left->changedNs) {
        return;
      }
    }
    CheckWritten(std::string(file.name), name, written[0], [&] {
      FollowedFile followed;
      return WriteFromCopy(run_, file, followed, true);
    });
  }

  // The rows of the files made again, and their flush to the disk.
  void Report() {
    if (madeAgain_.empty()) return;
    // The flush comes before the rows, so "o.k." is printed only once the remade files are on the
    // disk.
    run_.ra.Files.FlushWrittenToDisk();
    SaveProgress& out = run_.progress;
    out.EndLine();
    for (const std::string& shown : madeAgain_) {
      out.Write("Made again: ");
      out.WriteData(shown);
      out.Write(" (it was missing) ... o.k.");
      out.EndLine();
    }
  }

 private:
  SaveRun& run_;
  std::vector<std::string> madeAgain_;
};

}  // namespace

void RunCheckEndState(SaveRun& run, const SaveStepRow&) {
  const SavePlan& plan = run.plan;
  EndState state(run);
  const std::vector<KeptCopy> filesRa = run.Journal().WrittenBy(SaveStepId::WriteFilesRa);
  if (!filesRa.empty()) {
    state.CheckWritten(FilesRaName, plan.InHome(FilesRaName), filesRa[0], [&] { return WriteNewFilesRa(run); });
  }
  // The step that writes FILES.RA records this second file as its entry 1, so the size is tested
  // before that entry is used.
  if (plan.numbersAreas && filesRa.size() > 1) {
    state.CheckWritten(FilesRdxName, plan.InHome(FilesRdxName), filesRa[1],
                       [&] { return WriteNewFilesRdx(run, WholeFileRename::OntoAFreeName, WholeFileNameFlush::Directory); });
  }
  state.CheckCopies();
  if (plan.users.Changes()) state.CheckRewritten(UsersBbsFile, SaveStepId::ReplaceUsersBbs);
  if (plan.failedScan.Changes()) state.CheckRewritten(ConfigRaFile, SaveStepId::ReplaceConfigRa);
  const std::vector<KeptCopy> map = run.Journal().WrittenBy(SaveStepId::WriteAreaMap);
  if (!map.empty()) {
    state.CheckWritten(AreaMapName, plan.InHome(AreaMapName), map[0],
                       [&] { return WriteAreaMapFile(run, WholeFileRename::OntoAFreeName); });
  }
  state.Report();
}

}  // namespace quorvel

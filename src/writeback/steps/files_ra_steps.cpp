#include "writeback/steps/files_ra_steps.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_file_constants.h"
#include "platform/crc32.h"
#include "platform/files/dos_whole_file.h"
#include "platform/files/host/host_ownership.h"
#include "platform/program_exit.h"
#include "writeback/new_records.h"
#include "writeback/old_records.h"
#include "writeback/save_file_names.h"
#include "writeback/save_halt.h"
#include "writeback/save_run.h"
#include "writeback/steps/copy_pass.h"

namespace quorvel {

namespace {

std::string FilesRaPath(const SavePlan& plan) { return plan.InHome(FilesRaName); }
std::string FilesBakPath(const SavePlan& plan) { return plan.InHome(FilesBakName); }

[[noreturn]] void HaltForChangedFilesBak(std::size_t k, const AreaRecord& old) {
  throw SaveHalt("ERROR: FILES.BAK changed after F10: the MoveArea " + std::to_string(MoveArea(old)) +
                 " of \"" + AreaName(old) + "\", the area at position " + std::to_string(k) +
                 ", names no area of the new order (is RA running?). Nothing more has been changed.");
}

}  // namespace

AfterFailure FilesRaPutBack(SaveRun& run) {
  std::string ignored;
  if (run.ra.Files.ResolveExisting(FilesRaPath(run.plan), &ignored) != 0) return AfterFailure::Unknown;
  if (!run.ra.FilesFile.isOpen() &&
      run.ra.Files.TryOpenRecordFile(run.ra.FilesFile, FilesRaPath(run.plan), AreaRecordSize) != 0) {
    return AfterFailure::Undone;
  }
  return run.stepChangedTheDisk ? AfterFailure::Undone : AfterFailure::AsItWas;
}

void RunKeepFilesRa(SaveRun& run, const SaveStepRow&) {
  DosFiles& files = run.ra.Files;
  const std::string bakName = FilesBakPath(run.plan);
  if (run.ra.FilesFile.isOpen()) files.CloseFile(run.ra.FilesFile);
  std::string hostPath;
  const int code = files.ResolveExisting(FilesRaPath(run.plan), &hostPath);
  if (code == 0) {
    // The old FILES.BAK of an earlier save goes, and with it the disk as it
    // was.
    if (files.EraseIfExists(bakName)) run.stepChangedTheDisk = true;
    DosFile filesRa;
    filesRa.name = FilesRaPath(run.plan);
    files.RenameFile(filesRa, bakName);
  } else if (code != DosFileNotFound) {
    throw FatalError(code, "quorvel: rename " + hostPath + ": the name cannot be looked up (DOS error " +
                               std::to_string(code) + ")");
  }
  files.OpenRecordFile(run.ra.FilesFile, bakName, AreaRecordSize);
}

Problem OldFilesRaResumes(ResumeCheck& check, const SaveStepRow& row) {
  RaFiles& ra = check.ra;
  DosFiles& files = ra.Files;
  const SavePlan& plan = check.save.plan;
  const std::string bakName = FilesBakPath(plan);
  std::string reason;
  std::string name = "FILES.RA";
  if (check.journal.Has(row.step)) {
    if (files.TryOpenRecordFile(ra.FilesFile, bakName, AreaRecordSize, &reason) != 0) {
      return Because("it says FILES.RA was kept as FILES.BAK, but FILES.BAK cannot be opened (" + reason + ")");
    }
    name = "FILES.BAK";
  } else {
    // Until FILES.RA has been moved it is the old one; once it has, FILES.RA
    // is made again only after the entry that says so.
    const int code = files.TryOpenRecordFile(ra.FilesFile, FilesRaPath(plan), AreaRecordSize, &reason);
    if (code != 0) {
      if (code != DosFileNotFound) return Because("FILES.RA cannot be opened (" + reason + ")");
      if (files.TryOpenRecordFile(ra.FilesFile, bakName, AreaRecordSize, &reason) != 0) {
        return Because("neither FILES.RA nor FILES.BAK can be opened (" + reason + ")");
      }
      name = "FILES.BAK";
    }
  }
  const std::uint32_t records = files.RecordCount(ra.FilesFile);
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    if (!position) continue;
    const std::string where = "position " + std::to_string(k) + " is record " +
                              std::to_string(position->oldRecord) + " of " + name;
    if (position->oldRecord > records) {
      return Because(where + ", which holds " + std::to_string(records) + " records");
    }
    const AreaRecord old = ReadOldRecord(ra, position->oldRecord);
    if (!AreaInUse(old)) return Because(where + ", an area not in use");
    const std::uint16_t area = OldAreaNumber(plan.numbersAreas, position->oldRecord, old).value;
    if (area != position->oldAreaNumber) {
      return Because(where + ", whose area number is " + std::to_string(area) + ", not " +
                     std::to_string(position->oldAreaNumber));
    }
    if (!NewRecordAt(plan, check.save.numbers, k, old)) {
      return Because(where + ", whose MoveArea " + std::to_string(MoveArea(old)) +
                     " names no area of the new order");
    }
  }
  files.SeekRecord(ra.FilesFile, 0);
  return std::nullopt;
}

void RunKeepFilesRdx(SaveRun& run, const SaveStepRow&) {
  DosFiles& files = run.ra.Files;
  const std::string backup = run.plan.InHome(FilesRdxBackupName);
  if (!run.plan.filesRdxThere) {
    files.EraseIfExists(backup);
    return;
  }
  // Copied whole onto a FILESRDX.BAK made afresh, an old one emptied first.
  DosFileCopy copy;
  copy.source = run.plan.InHome(FilesRdxName);
  copy.destination = backup;
  files.CopyFiles(std::span(&copy, 1));
  StopUnlessCopied(copy);
}

namespace {

// The owner, group and mode that FILES.RA (and a FILES.RDX made where there
// was none) takes: those of the FILES.RA it replaces, FILES.BAK by now.
std::optional<HostOwnership> OldFilesRaOwnership(SaveRun& run) {
  HostStat stat;
  if (run.ra.Files.LookAtFile(FilesBakPath(run.plan), &stat) != 0) return std::nullopt;
  return OwnershipOf(stat);
}

}  // namespace

KeptCopy WriteNewFilesRa(SaveRun& run) {
  DosFiles& files = run.ra.Files;
  const SavePlan& plan = run.plan;
  // Every record is made before FILES.RA is: a halt leaves none of it.
  std::vector<AreaRecord> records;
  records.reserve(plan.positions.size());
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    const AreaRecord old = position ? ReadOldRecord(run.ra, position->oldRecord) : AreaRecord{};
    const std::optional<AreaRecord> record = NewRecordAt(plan, run.numbers, k, old);
    if (!record) HaltForChangedFilesBak(k, old);
    records.push_back(*record);
  }
  const std::optional<HostOwnership> owner = OldFilesRaOwnership(run);
  DosFile newFile;
  files.CreateRecordFile(newFile, FilesRaPath(plan), AreaRecordSize);
  if (owner) files.KeepOwnership(newFile, *owner);
  KeptCopy written;
  for (const AreaRecord& record : records) {
    files.WriteRecord(newFile, record);
    written.crc = Crc32(record, written.crc);
    written.size += record.size();
  }
  files.CloseFile(newFile);
  return written;
}

KeptCopy WriteNewFilesRdx(SaveRun& run, WholeFileRename rename, WholeFileNameFlush nameFlush) {
  DosFiles& files = run.ra.Files;
  const SavePlan& plan = run.plan;
  // The owner and mode of the index it replaces, else of FILES.RA's.
  std::optional<HostOwnership> owner;
  HostStat stat;
  if (files.LookAtFile(plan.InHome(FilesRdxName), &stat) == 0) {
    owner = OwnershipOf(stat);
  } else {
    owner = OldFilesRaOwnership(run);
  }
  const std::vector<std::uint8_t> index = NewFilesRdx(plan);
  WriteFileWhole(
      files, plan.InHome(FilesRdxTempName), plan.InHome(FilesRdxName), rename,
      [&](DosFile& temp) {
        if (owner) files.KeepOwnership(temp, *owner);
        files.WriteAll(temp, index);
      },
      {}, nameFlush);
  return KeptCopy{index.size(), Crc32(index)};
}

void RunWriteFilesRa(SaveRun& run, const SaveStepRow&) {
  const KeptCopy filesRa = WriteNewFilesRa(run);
  run.entryValues = KeptCopyValues(filesRa);
  if (!run.plan.numbersAreas) return;
  // FILES.RDX follows once FILES.RA is complete, whole or not at all.
  // Its name reaches the disk with FILES.RA, by the one flush of the RA
  // home's file system that the step's barrier makes after both and before
  // the entry that counts on them: no flush of the home of its own.
  const KeptCopy filesRdx = WriteNewFilesRdx(run, WholeFileRename::Replacing, WholeFileNameFlush::WrittenFiles);
  for (std::string& value : KeptCopyValues(filesRdx)) run.entryValues.push_back(std::move(value));
}

void RunListArchivers(SaveRun& run, const SaveStepRow&) {
  for (int e = 1; e <= config_field::ArchiverCount; ++e) {
    const std::string extension = ArchiverExtension(run.ra.Config, e);
    if (extension.empty()) continue;
    run.progress.Write(" ");
    run.progress.WriteData(extension);
  }
}

}  // namespace quorvel

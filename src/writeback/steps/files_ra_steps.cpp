/*
 * Moves the RA home's area file to its backup and builds the new one from the plan. RunKeepFilesRa
 * has to come before RunWriteFilesRa, because it frees the name FILES.RA and leaves
 * run.ra.FilesFile open on the old records. The index is copied to its own backup in between the
 * two or before them, while the old one still stands. Listing the archivers depends on none of
 * this.
 */
#include "writeback/steps/files_ra_steps.h"

#include <string>

#include "areas/slot_record.h"
#include "platform/program_exit.h"
#include "writeback/area_references.h"
#include "writeback/steps/copy_pass.h"
#include "writeback/steps/files_rdx_writing.h"
#include "writeback/save_run.h"

namespace quorvel {

namespace {

std::string FilesRaName(const SaveRun& run) { return run.plan.raHome + "FILES.RA"; }
std::string FilesBakName(const SaveRun& run) { return run.plan.raHome + "FILES.BAK"; }

}  // namespace

bool FilesRaStillInPlace(SaveRun& run) {
  std::string ignored;
  // Every lookup failure counts as not in place, not just a missing file.
  return run.ra.Files.ResolveExisting(FilesRaName(run), &ignored) == 0;
}

void RunKeepFilesRa(SaveRun& run, const SaveStepRow&) {
  run.progress.Write("Renaming: files.ra -> files.bak ... ");
  DosFiles& files = run.ra.Files;
  const std::string bakName = FilesBakName(run);
  if (run.ra.FilesFile.isOpen()) files.CloseFile(run.ra.FilesFile);
  std::string hostPath;
  const int code = files.ResolveExisting(FilesRaName(run), &hostPath);
  if (code == 0) {
    // Erased only when FILES.RA was found. Without it, FILES.BAK may hold the only old records
    // left, and erasing it would lose them.
    files.EraseIfExists(bakName);
    DosFile filesRa;
    filesRa.name = FilesRaName(run);
    files.RenameFile(filesRa, bakName);
  } else if (code != DosFileNotFound) {
    // Any other error leaves open whether FILES.RA exists, so opening FILES.BAK now could take an
    // earlier save's backup for this one's.
    throw FatalError(code, "quorvel: rename " + hostPath + ": the name cannot be looked up (DOS error " +
                               std::to_string(code) + ")");
  }
  files.OpenRecordFile(run.ra.FilesFile, bakName, AreaRecordSize);
  WriteProgressLine(run.progress, "o.k.");
}

void RunKeepFilesRdx(SaveRun& run, const SaveStepRow&) {
  DosFiles& files = run.ra.Files;
  const std::string backup = run.plan.raHome + FilesRdxBackupName;
  if (!run.plan.filesRdxThere) {
    files.EraseIfExists(backup);
    return;
  }
  // Copied whole onto a FILESRDX.BAK made afresh, an old one emptied first.
  DosFileCopy copy;
  copy.source = run.plan.raHome + "FILES.RDX";
  copy.destination = backup;
  files.CopyFiles(std::span(&copy, 1));
  StopUnlessCopied(copy);
}

void RunWriteFilesRa(SaveRun& run, const SaveStepRow&) {
  run.progress.Write("Creating: FILES.RA ... ");
  DosFiles& files = run.ra.Files;
  const SavePlan& plan = run.plan;
  const NewPositions positions = NewPositionsOf(plan);
  DosFile newFile;
  files.CreateRecordFile(newFile, FilesRaName(run), AreaRecordSize);
  // Records are written in sequence, so the k-th write becomes record k. Empty positions must be
  // written too, or every later area would move down a number.
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    files.WriteRecord(newFile, NewRecordAt(run.ra, plan, positions, k));
  }
  files.CloseFile(newFile);
  WriteFilesRdx(files, plan);
  WriteProgressLine(run.progress, "o.k.");
}

void RunListArchivers(SaveRun& run, const SaveStepRow&) {
  WriteProgressLine(run.progress, "Searching in config.ra for archivers ...");
  run.progress.Write("  Found:");
  for (int e = 1; e <= config_field::ArchiverCount; ++e) {
    const std::string extension = ArchiverExtension(run.ra.Config, e);
    // An empty entry is skipped rather than ending the loop, as later ones may be filled.
    if (extension.empty()) continue;
    run.progress.Write(" ");
    run.progress.WriteData(extension);
  }
  run.progress.EndLine();
}

}  // namespace quorvel

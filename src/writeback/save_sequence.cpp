#include "writeback/save_sequence.h"

#include <string_view>

#include "lists/slot_record.h"
#include "platform/program_exit.h"
#include "writeback/area_references.h"
#include "writeback/fdb_renumbering.h"
#include "writeback/files_rdx_writing.h"

namespace quorvel {

namespace {

constexpr std::uint8_t SaveAttr = 15;  // bright white on black
constexpr std::uint32_t ExistenceTestRecord = 128;

void WriteLine(TextConsole& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLineEnd();
}

// FILES.RA becomes FILES.BAK, moved rather than copied; FilesFile is left
// open on it, so every later read of an old record comes from there.
void KeepFilesRaAsBak(RaFiles& ra) {
  DosFiles& files = ra.Files;
  const std::string bakName = ra.RaHome + "FILES.BAK";
  files.CloseFile(ra.FilesFile);
  DosFile oldBak;
  if (files.TryOpenRecordFile(oldBak, bakName, ExistenceTestRecord) == 0) {
    files.CloseFile(oldBak);
    files.EraseFile(oldBak);
  }
  files.RenameFile(ra.FilesFile, bakName);
  files.OpenRecordFile(ra.FilesFile, bakName, AreaRecordSize);
}

// Record k of the new FILES.RA is NewList entry k: the old record of its
// area, or 168 zero bytes for an empty entry. In a file that numbers its
// areas the record becomes area k and the areas it names follow; every
// other byte is copied as it was.
void WriteNewFilesRa(RaFiles& ra, const AreaList& list, const NewPositions& positions) {
  DosFiles& files = ra.Files;
  DosFile newFile;
  files.CreateRecordFile(newFile, ra.RaHome + "FILES.RA", AreaRecordSize);
  for (std::uint32_t k = 1; k < list.Count; ++k) {
    const std::uint16_t slot = list.Slots[k];
    AreaRecord record = ReadAreaRecord(ra, slot);
    if (ra.NumbersAreas && slot < SlotEmpty) {
      record = RenumberedRecord(record, static_cast<std::uint16_t>(k), positions);
    }
    files.WriteRecord(newFile, record);
  }
  files.CloseFile(newFile);
}

void ListArchivers(TextConsole& console, const RaFiles& ra) {
  WriteLine(console, "Searching in config.ra for archivers ...");
  console.WriteText("  Found:");
  for (int e = 1; e <= config_field::ArchiverCount; ++e) {
    const std::string extension = ArchiverExtension(ra.Config, e);
    if (extension.empty()) continue;
    console.WriteChar(' ');
    console.WriteText(extension);
  }
  console.WriteLineEnd();
}

}  // namespace

void SaveNewOrder(TextConsole& console, RaFiles& ra, const AreaList& newList) {
  // Once begun, the save runs to its end: a hang-up or a termination signal
  // is acted on afterwards, and progress lines for a terminal that has gone
  // are dropped. A file base left half renumbered is the worst outcome.
  TextConsole::Uninterruptible wholeSave(console);

  console.CurrentAttr = SaveAttr;
  console.ClearScreen();
  NewPositions positions;
  if (ra.NumbersAreas) {
    positions = NewPositionsOf(ra, newList);
    if (const auto fault = FindMoveAreaThatCannotFollowIn(ra, newList, positions)) {
      throw FatalError(DosAccessDenied, MoveAreaRefusal(*fault));
    }
  }
  const DirectoriesFound found = CheckIndexDirectories(ra, newList);
  PrepareFilesRdx(ra);

  console.WriteText("Renaming: files.ra -> files.bak ... ");
  KeepFilesRaAsBak(ra);
  WriteLine(console, "o.k.");

  console.WriteText("Creating: FILES.RA ... ");
  WriteNewFilesRa(ra, newList, positions);
  WriteFilesRdx(ra, newList);
  WriteLine(console, "o.k.");

  ListArchivers(console, ra);

  WriteLine(console, "Renaming all Index-Files to *.BAK");
  const BackupsMade made = RenameIndexFilesToBak(console, ra, found);
  WriteLine(console, "Copying all needed Index-Files back.");
  CopyIndexFilesBack(console, ra, newList, made);

  // The closing banner says the save is done: by then it is on the disk.
  ra.Files.FlushWrittenToDisk();
  wholeSave.End();
}

}  // namespace quorvel

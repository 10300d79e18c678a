#include "app/driver.h"

#include <string_view>
#include <vector>

#include "app/command_loop.h"
#include "app/save/save_locks.h"
#include "app/startup/interrupted_save.h"
#include "app/startup/start_refusal.h"
#include "ra/area_record.h"
#include "ra/files_ra_scan.h"
#include "platform/program_exit.h"
#include "ra/fdb_files.h"
#include "writeback/checks/file_base_check.h"

namespace quorvel {

namespace {

constexpr int BannerWidth = 66;

void WriteLine(TextConsole& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLineEnd();
}

// Banner lines stand left-aligned in the width of the closing banner's rule.
void WriteBannerLine(TextConsole& console, std::string_view text) {
  console.WriteText(text);
  for (int pad = BannerWidth - static_cast<int>(text.size()); pad > 0; --pad) console.WriteChar(' ');
  console.WriteLineEnd();
}

}  // namespace

CommandLine ParseCommandLine(ProgramState& state) {
  CommandLine line = ReadCommandLine(state.Environment, state.Files);
  if (line.bios) state.Console.FastScreen = false;
  return line;
}

namespace {

// The stages of StartUp, in their order. Each writes its dot on row 5.

void WriteStartBanner(TextConsole& console) {
  console.CurrentAttr = 7;
  console.ClearScreen();
  console.WriteLineEnd();
  WriteBannerLine(console, BannerLine1);
  WriteBannerLine(console, BannerLine2);
  console.WriteLineEnd();
  console.WriteText("Initialisizing");
}

void CreateLists(ProgramState& state) {
  state.ActivePane = 1;
  state.Console.WriteText(".");
  CreateAreaList(state.OldList);
  state.Console.WriteText(".");
  CreateAreaList(state.NewList);
  state.NewList.Count = 1;
  state.NewList.Slots[1] = SlotLastDummy;
}

// A directory on the command line wins over RA.
void FindRaHome(ProgramState& state, const CommandLine& line) {
  // Never cut: a cut name is another directory, perhaps the live system
  // instead of its test copy.
  std::string home = line.raHome ? *line.raHome : state.Environment.EnvironmentValue("RA");
  if (!home.empty() && home.back() != '\\') home.push_back('\\');
  state.RaHome = home;
  state.Console.WriteText(".");
}

// One program per RA home: a second save would rename and rewrite the files
// under the first one's hands. A home that cannot be opened is reported by
// the open of CONFIG.RA that follows.
void LockRaHome(ProgramState& state) {
  if (state.Files.LockDirectory(state.HomeLock, state.RaHome) ==
      DirectoryLockOutcome::HeldElsewhere) {
    RefuseToStart(state, "ERROR: another QUORVEL is working on this RA home.");
  }
}

void ReadConfigRa(ProgramState& state) {
  const std::string configName = state.RaHome + "CONFIG.RA";
  DosFile configFile;
  std::string reason;
  // CONFIG.RA is only read: sysops protect it on purpose, and a file
  // without write permission opens all the same.
  if (state.Files.TryOpenForReading(configFile, configName, ConfigRecordSize, &reason) != 0) {
    ReportOpenFailure(state, configName, OpenFailureLine(configFile, reason), reason);
  }
  state.Files.ReadRecord(configFile, state.Config);
  state.Files.CloseFile(configFile);
  state.Console.WriteText(".");
}

// A wrong drive mapping, or a file base that is not there, is found before
// the sysop builds a new order that could not be saved.
void CheckFileBase(ProgramState& state) {
  const std::string base = FdbBaseDir(state.Config);
  if (const auto problem = LookAtFileBase(state.Files, base, "of CONFIG.RA")) {
    RefuseToStart(state, {"ERROR: " + problem->sentence + "."}, "quorvel: " + problem->sentence);
  }
}

void OpenFilesRa(ProgramState& state) {
  const std::string filesName = state.RaHome + "FILES.RA";
  std::string reason;
  if (state.Files.TryOpenRecordFile(state.FilesFile, filesName, AreaRecordSize, &reason) != 0) {
    ReportOpenFailure(state, filesName, OpenFailureLine(state.FilesFile, reason), reason);
  }
  state.Console.WriteText(".");
}

// OldList holds the records in use; a FILES.RA that the lists cannot hold,
// or that numbers its areas but not each once, is refused.
void FillOldList(ProgramState& state) {
  const std::uint32_t records = state.Files.RecordCount(state.FilesFile);
  if (records > MaxRecords) {
    RefuseToStart(state, "ERROR: FILES.RA holds " + std::to_string(records) +
                             " records; QUORVEL can re-order at most " +
                             std::to_string(MaxRecords) + ".");
  }
  FilesRaScan scan = ScanFilesRa(state.Files, state.FilesFile, records);
  const std::size_t inUse = scan.inUse.size();
  if (inUse > MaxPositions) {
    RefuseToStart(state, "ERROR: FILES.RA holds " + std::to_string(inUse) +
                             " areas in use; QUORVEL can re-order at most " +
                             std::to_string(MaxPositions) + ".");
  }
  // An area number that two records share, or an area without one among
  // numbered areas, would give a save two areas' files in one place.
  if (scan.numberingFault) RefuseToStart(state, *scan.numberingFault);
  state.Areas.Clear();
  state.Areas.NumbersAreas = scan.numbersAreas;
  state.Areas.Source = FileFingerprint{scan.size, scan.crc};
  for (std::size_t i = 0; i < inUse; ++i) state.OldList.Slots[i + 1] = scan.inUse[i].value;
  state.Areas.Fill(scan.inUse, std::move(scan.records));
  state.OldList.Count = static_cast<std::uint16_t>(inUse);
  state.Files.SeekRecord(state.FilesFile, 0);
}

}  // namespace

std::int16_t StartUp(ProgramState& state) {
  TextConsole& console = state.Console;
  CommandLine line;
  if (state.Environment.ArgumentCount() > 0) line = ParseCommandLine(state);
  WriteStartBanner(console);
  CreateLists(state);
  FindRaHome(state, line);
  LockRaHome(state);
  ReadConfigRa(state);
  // A save stopped midway is completed before FILES.RA, which it may have
  // left missing, is opened; the editor is not shown.
  if (CompleteInterruptedSave(state)) return SaveCompleted;
  CheckFileBase(state);
  OpenFilesRa(state);
  FillOldList(state);

  std::int16_t result = 0;
  if (state.OldList.Count == 0) {
    WriteLine(console, "ERROR: No Areas found");
    result = -1;
  }
  WriteLine(console, ". done.");
  if (console.FastScreen) console.SetCursorShape(HiddenCursor);
  return result;
}

void ShutDown(ProgramState& state) {
  TextConsole& console = state.Console;
  state.Files.CloseFile(state.FilesFile);
  ReleaseAreaList(state.OldList);
  ReleaseAreaList(state.NewList);
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  const std::string rule(BannerWidth, '-');
  console.WriteLineEnd();
  console.WriteLineEnd();
  WriteLine(console, rule);
  WriteBannerLine(console, BannerLine1);
  WriteBannerLine(console, BannerLine2);
  WriteLine(console, rule);
}

int RunProgram(ProgramState& state) {
  if (StartUp(state) == 0) CommandLoop(state);
  ShutDown(state);
  state.Console.ActOnDeferredTermination();
  return 0;
}

namespace {

// Whatever is still buffered reaches the display before the terminal is
// given back; a display that has gone away cannot change the exit code.
void ShowTheLastScreen(TextConsole& console) {
  TextConsole::Uninterruptible quiet(console);
  console.Flush();
}

ExitReport RunAndReportUnflushed(ProgramState& state) {
  try {
    return ExitReport{RunProgram(state), {}};
  } catch (const ProgramExit& stop) {
    if (const std::string line = stop.ConsoleLine(); !line.empty()) {
      try {
        // The report is written even when a break or a signal is pending.
        TextConsole& console = state.Console;
        TextConsole::Uninterruptible quiet(console);
        console.WriteText(line);
        console.WriteLineEnd();
      } catch (const std::exception&) {
        // A console that cannot take the report still gets the exit code.
      }
    }
    return ExitReport{stop.code(), stop.message()};
  }
}

}  // namespace

ExitReport RunAndReport(ProgramState& state) {
  ExitReport report = RunAndReportUnflushed(state);
  ShowTheLastScreen(state.Console);
  ReleaseSaveLocks(state);
  state.Files.ReleaseDirectoryLock(state.HomeLock);
  return report;
}

}  // namespace quorvel

#include "writeback/journal/journal_file.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/program_exit.h"
#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_whole_file.h"
#include "writeback/name_case.h"

namespace quorvel {

namespace {

// The journal is a file of one-byte records: a record number is a byte offset.
constexpr std::size_t WriteBlockSize = 8192;

std::string JournalName(const std::string& raHome) { return raHome + std::string(JournalFileName); }
std::string DraftName(const std::string& raHome) { return raHome + std::string(JournalDraftName); }

// All of `text` at the file position, in blocks; a disk that takes less is
// fatal, for a journal cut short must never pass for a whole one.
void WriteText(DosFiles& files, DosFile& file, std::string_view text) {
  std::vector<std::uint8_t> block;
  for (std::size_t at = 0; at < text.size(); at += block.size()) {
    const std::string_view part = text.substr(at, WriteBlockSize);
    block.assign(part.begin(), part.end());
    files.WriteAll(file, block);
  }
}

std::string ReadWhole(DosFiles& files, DosFile& file) {
  std::string text;
  std::vector<std::uint8_t> block(WriteBlockSize);
  for (;;) {
    const std::size_t read = files.ReadBytes(file, block);
    if (read == 0) break;
    text.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(read));
  }
  return text;
}

}  // namespace

void CreateJournal(DosFiles& files, const std::string& raHome, const SavePlan& plan,
                   JournalFile& journal) {
  if (Problem problem = PlanProblem(plan)) {
    throw std::invalid_argument("CreateJournal: a plan the reader refuses: " + problem->reason);
  }
  // Named in the case of the RA home's names, as the save's other files.
  const std::string name = raHome + NameInCase(plan.lowerCaseNames.home, JournalFileName);
  const std::string draftName = raHome + NameInCase(plan.lowerCaseNames.home, JournalDraftName);
  std::string hostPath;
  if (const int code = files.ResolveExisting(name, &hostPath); code != DosFileNotFound) {
    throw FatalError(code == 0 ? DosAccessDenied : code,
                     "quorvel: create " + hostPath +
                         (code == 0 ? ": a journal is there already; its save is not complete"
                                    : ": the name cannot be looked up (DOS error " +
                                          std::to_string(code) + ")"));
  }
  const std::string text = FormatJournalPlan(plan);
  journal.raHome = raHome;
  journal.journal = SaveJournal{};
  journal.appendAt = 0;
  // The plan is on the disk whole before the journal bears its name.
  try {
    WriteFileWhole(files, draftName, name, WholeFileRename::OntoAFreeName,
                   [&](DosFile& draft) { WriteText(files, draft, text); });
    files.OpenRecordFile(journal.file, name, ByteRecordSize);
  } catch (const FatalError&) {
    // A journal that got its name before the failure goes again, as far as
    // the disk lets it: no step has run.
    try {
      std::string ignored;
      if (files.ResolveExisting(name, &ignored) == 0) {
        DosFile made;
        made.name = name;
        files.EraseFile(made);
        files.FlushDirectory(raHome);
      }
    } catch (const FatalError&) {
      // It stays, and the next start takes up the save it plans.
    }
    throw;
  }
  journal.journal.plan = plan;
  journal.appendAt = text.size();
}

void AppendJournalEntry(DosFiles& files, JournalFile& journal, const JournalEntry& entry) {
  AppendJournalEntries(files, journal, {entry});
}

void AppendJournalEntries(DosFiles& files, JournalFile& journal, const std::vector<JournalEntry>& entries) {
  if (entries.empty()) return;
  SaveJournal next = journal.journal;
  std::string lines;
  for (const JournalEntry& entry : entries) {
    if (Problem problem = AddEntry(next, entry)) {
      throw std::invalid_argument("AppendJournalEntry: " + problem->reason);
    }
    lines += FormatJournalEntry(entry);
  }
  files.SeekRecord(journal.file, static_cast<std::uint32_t>(journal.appendAt));
  WriteText(files, journal.file, lines);
  files.FlushFile(journal.file);
  journal.journal = std::move(next);
  journal.appendAt += lines.size();
}

void RemoveJournal(DosFiles& files, JournalFile& journal) {
  if (journal.file.isOpen()) files.CloseFile(journal.file);
  // Found again by its name, in whatever case it has on the disk.
  journal.file.name = JournalName(journal.raHome);
  files.EraseFile(journal.file);
  files.FlushDirectory(journal.raHome);
}

namespace {

// What the RA home holds under the journal's and the draft's names, from one
// reading of the directory: start-up looks for both, and a directory read
// for each would cost a start twice.
struct JournalNames {
  std::vector<SearchRecord> journals;  // every entry named QUORVEL.JNL, in any case
  bool draftThere = false;
  std::optional<std::string> unreadable;
};

JournalNames LookForJournalNames(DosFiles& files, const std::string& raHome) {
  JournalNames names;
  const std::string journalName = AsciiUpperCased(JournalFileName);
  const std::string draftName = AsciiUpperCased(JournalDraftName);
  SearchRecord search;
  for (files.SearchFirst(raHome + "QUORVEL.*", AttributeMaskAllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    const std::string name = AsciiUpperCased(search.name);
    if (name == journalName) names.journals.push_back(search);
    if (name == draftName) names.draftThere = true;
  }
  if (search.SearchError != DosNoMoreFiles && search.SearchError != DosFileNotFound) {
    names.unreadable = "the RA home cannot be read (DOS error " + std::to_string(search.SearchError) + ")";
  }
  return names;
}

// What keeps the journal's name from standing for one regular file, or
// nothing. Entries are looked at as the directory lists them, links not
// followed, so a link that leads nowhere is found too.
std::optional<std::string> NotOneRegularFile(const JournalNames& names) {
  if (names.unreadable) return names.unreadable;
  const std::vector<SearchRecord>& found = names.journals;
  if (found.size() > 1) {
    return "it is there under two names, " + found[0].name + " and " + found[1].name +
           ", which differ only in case";
  }
  if (found.empty()) return std::nullopt;
  switch (found[0].entry.type) {
    case HostEntryType::Regular: return std::nullopt;
    case HostEntryType::SymbolicLink: return found[0].name + " is a symbolic link";
    case HostEntryType::Directory: return found[0].name + " is a directory";
    case HostEntryType::Fifo: return found[0].name + " is a FIFO";
    case HostEntryType::Device: return found[0].name + " is a device";
    case HostEntryType::Socket: return found[0].name + " is a socket";
    case HostEntryType::Other: break;
  }
  return found[0].name + " is not a regular file";
}

}  // namespace

JournalFound OpenJournal(DosFiles& files, const std::string& raHome, JournalFile& journal,
                         JournalReading* reading) {
  *reading = JournalReading{};
  journal.raHome = raHome;
  journal.journal = SaveJournal{};
  journal.appendAt = 0;
  const JournalNames names = LookForJournalNames(files, raHome);
  journal.draftThere = names.draftThere;
  if (std::optional<std::string> problem = NotOneRegularFile(names)) {
    reading->damaged = true;
    reading->problem = *problem;
    return JournalFound::NotOneFile;
  }
  if (names.journals.empty()) return JournalFound::None;
  const int code = files.TryOpenRecordFile(journal.file, JournalName(raHome), ByteRecordSize);
  if (code == DosFileNotFound) return JournalFound::None;
  if (code != 0) {
    reading->damaged = true;
    reading->problem = "it cannot be opened for reading and writing (DOS error " +
                       std::to_string(code) + ")";
    return JournalFound::Damaged;
  }
  *reading = ParseJournal(ReadWhole(files, journal.file));
  if (reading->damaged) {
    files.CloseFile(journal.file);
    return reading->previousVersion ? JournalFound::PreviousVersion : JournalFound::Damaged;
  }
  journal.journal = reading->journal;
  journal.appendAt = reading->completeLength;
  return JournalFound::Read;
}

bool RemoveJournalDraft(DosFiles& files, const std::string& raHome) {
  DosFile draft;
  draft.name = DraftName(raHome);
  std::string hostPath;
  const int code = files.ResolveExisting(draft.name, &hostPath);
  if (code == DosFileNotFound) return false;
  if (code != 0) {
    throw FatalError(code, "quorvel: erase " + hostPath + ": the name cannot be looked up (DOS error " +
                               std::to_string(code) + ")");
  }
  files.EraseFile(draft);
  files.FlushDirectory(raHome);
  return true;
}

}  // namespace quorvel

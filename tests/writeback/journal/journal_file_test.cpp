// QUORVEL.JNL on the disk: each write flushed before it returns, and a crash
// at any operation of writing leaves no journal or one that reads as a
// prefix of the entries made, which a later run can go on appending to.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/program_exit.h"
#include "platform/files/host/real_host_files.h"
#include "support/in_process_program.h"
#include "writeback/journal/journal_file.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A plan long enough that its text, and the header pass's entry, take more
// than one block to write, so a crash can fall inside either.
SavePlan LongPlan() {
  SavePlan plan;
  plan.raHome = "C:\\RA\\";
  plan.fileBase = "C:\\RA\\FILEBASE\\";
  plan.numbersAreas = true;
  for (std::uint16_t k = 1; k <= 400; ++k) {
    plan.positions.push_back(k % 7 == 0 ? PlannedPosition{}
                                        : MovedArea{k, static_cast<std::uint16_t>(k + 1000)});
  }
  plan.savedAt = "2024-03-01 21:15:02";
  plan.users.directory = "C:\\RA\\MSGBASE\\";
  plan.failedScan.from = 1001;
  plan.failedScan.to = 1;
  return plan;
}

std::vector<JournalEntry> AllEntries() {
  std::vector<std::string> headers;
  for (int n = 1; n <= 900; ++n) headers.push_back("FDB" + std::to_string(n) + ".HDR");
  return {JournalEntry{SaveStepId::KeepFilesRa, {}},
          JournalEntry{SaveStepId::KeepFilesRdx, {}},
          JournalEntry{SaveStepId::WriteFilesRa, {"67200", "12345678", "9000", "9ABCDEF0"}},
          JournalEntry{SaveStepId::RenameHeaders, headers},
          JournalEntry{SaveStepId::RenameIndexes, {"FDB1.IDX", "fdb2.idx"}},
          JournalEntry{SaveStepId::RenameTexts, {}},
          JournalEntry{SaveStepId::CopyBack, {}},
          JournalEntry{SaveStepId::KeepUsersBbs, {"5080", "0000BEEF"}},
          JournalEntry{SaveStepId::ReplaceUsersBbs, {"5080", "0000BEEE"}},
          JournalEntry{SaveStepId::KeepConfigRa, {"6331", "FFFFFFFF"}},
          JournalEntry{SaveStepId::ReplaceConfigRa, {"6331", "FFFFFFFE"}},
          JournalEntry{SaveStepId::WriteAreaMap, {"20000", "00C0FFEE"}}};
}

SaveJournal WithEntries(const SavePlan& plan, std::size_t count) {
  SaveJournal journal{plan, {}};
  const std::vector<JournalEntry> entries = AllEntries();
  for (std::size_t i = 0; i < count; ++i) EXPECT_FALSE(AddEntry(journal, entries[i]).has_value());
  return journal;
}

struct Logged {
  HostOperation op;
  std::string path;
};

class JournalFileTest : public ::testing::Test {
 protected:
  JournalFileTest() { fs::create_directories(homeDir); }

  // A fresh set of file services, as a new run of the program has.
  void NewRun() {
    files.reset();
    faulty.Reset();
    files = std::make_unique<DosFiles>(faulty, environment);
  }

  void Log() {
    log.clear();
    faulty.SetFilter([this](HostOperation op, const std::string& path) {
      log.push_back({op, path});
      return true;
    });
  }

  fs::path JournalPath() const { return homeDir / "QUORVEL.JNL"; }
  fs::path DraftPath() const { return homeDir / "QUORVEL.NEW"; }

  testing::TempDirectory temp;
  fs::path homeDir = temp.path() / "RA";
  std::string home = homeDir.string() + "\\";  // as RaHome holds it
  RealHostFiles real;
  FaultyHostFiles faulty{real};
  ProgramEnvironment environment{{}, {}};
  std::unique_ptr<DosFiles> files = std::make_unique<DosFiles>(faulty, environment);
  std::vector<Logged> log;
};

// Where in the log the operation `op` on `path` last came; -1 when never.
long LastAt(const std::vector<Logged>& log, HostOperation op, const std::string& path) {
  for (long i = static_cast<long>(log.size()) - 1; i >= 0; --i) {
    if (log[static_cast<std::size_t>(i)].op == op && log[static_cast<std::size_t>(i)].path == path) return i;
  }
  return -1;
}

TEST_F(JournalFileTest, EachStepIsOnTheDiskBeforeItReturns) {
  const std::string draft = DraftPath().string();
  const std::string journalPath = JournalPath().string();
  const std::string directory = homeDir.string();
  const SavePlan plan = LongPlan();

  Log();
  JournalFile journal;
  CreateJournal(*files, home, plan, journal);
  EXPECT_EQ(ReadText(JournalPath()), FormatJournalPlan(plan));
  EXPECT_FALSE(fs::exists(DraftPath()));
  // The plan is flushed under its draft name, then named, then its
  // directory is flushed: the last change to the disk before it returns.
  const long lastWrite = LastAt(log, HostOperation::Write, draft);
  const long fileSync = LastAt(log, HostOperation::SyncFile, draft);
  const long rename = LastAt(log, HostOperation::Rename, draft);
  const long directorySync = LastAt(log, HostOperation::SyncDirectory, directory);
  ASSERT_GE(lastWrite, 0);
  EXPECT_GT(fileSync, lastWrite);
  EXPECT_GT(rename, fileSync);
  EXPECT_GT(directorySync, rename);
  for (std::size_t i = static_cast<std::size_t>(directorySync) + 1; i < log.size(); ++i) {
    EXPECT_NE(log[i].op, HostOperation::Write) << i;
    EXPECT_NE(log[i].op, HostOperation::Rename) << i;
    EXPECT_NE(log[i].op, HostOperation::Unlink) << i;
  }

  std::size_t made = 0;
  for (const JournalEntry& entry : AllEntries()) {
    Log();
    AppendJournalEntry(*files, journal, entry);
    ++made;
    EXPECT_EQ(ReadText(JournalPath()), FormatJournal(WithEntries(plan, made)));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().op, HostOperation::SyncFile) << "entry " << made;
    EXPECT_EQ(log.back().path, journalPath);
    EXPECT_GE(LastAt(log, HostOperation::Write, journalPath), 0);
  }
  EXPECT_EQ(journal.journal, WithEntries(plan, made));

  Log();
  RemoveJournal(*files, journal);
  EXPECT_FALSE(fs::exists(JournalPath()));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().op, HostOperation::SyncDirectory);
  EXPECT_EQ(log.back().path, directory);
  EXPECT_GE(LastAt(log, HostOperation::Unlink, journalPath), 0);
}

// A crash at every operation of a journal's life: no journal, or one that
// reads as the plan and a prefix of the entries, at least those whose
// append had returned. A later run reads it and appends the rest.
TEST_F(JournalFileTest, ACrashAtAnyOperationLeavesNoJournalOrAPrefixOfItsEntries) {
  const SavePlan plan = LongPlan();
  const std::vector<JournalEntry> entries = AllEntries();
  // Returns how many of the steps (create, each append, remove) returned.
  auto runAll = [&](std::size_t* returned) {
    JournalFile journal;
    CreateJournal(*files, home, plan, journal);
    ++*returned;
    for (const JournalEntry& entry : entries) {
      AppendJournalEntry(*files, journal, entry);
      ++*returned;
    }
    RemoveJournal(*files, journal);
    ++*returned;
  };
  std::size_t returned = 0;
  runAll(&returned);
  const long operations = faulty.operations();
  ASSERT_GT(operations, 20);

  // Both halves of a write cut in two are met: a draft with part of the
  // plan, and a journal with part of an entry.
  int draftsLeft = 0;
  int cutEntries = 0;
  for (long n = 1; n <= operations; ++n) {
    fs::remove_all(homeDir);
    fs::create_directories(homeDir);
    NewRun();
    faulty.CrashAt(n);
    returned = 0;
    try {
      runAll(&returned);
    } catch (const SimulatedCrash&) {
    }
    const std::string at = "crash at operation " + std::to_string(n);
    ASSERT_TRUE(faulty.crashed()) << at;
    NewRun();  // the next start

    if (!fs::exists(JournalPath())) {
      // Before the journal was named, or once its removal was under way.
      EXPECT_TRUE(returned == 0 || returned == entries.size() + 1) << at << ", " << returned;
      if (returned == 0) {
        // A draft, if any, is never taken for a journal: it is removed.
        const bool draftLeft = fs::exists(DraftPath());
        draftsLeft += draftLeft ? 1 : 0;
        EXPECT_EQ(RemoveJournalDraft(*files, home), draftLeft) << at;
        EXPECT_FALSE(fs::exists(DraftPath())) << at;
      }
      continue;
    }
    // Named once the plan was flushed; perhaps before its creation returned.
    EXPECT_FALSE(fs::exists(DraftPath())) << at;
    JournalFile journal;
    JournalReading reading;
    ASSERT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::Read)
        << at << ": " << reading.problem;
    cutEntries += reading.cutLineIgnored ? 1 : 0;
    const std::vector<JournalEntry>& made = reading.journal.entries;
    ASSERT_LE(made.size(), entries.size()) << at;
    EXPECT_TRUE(std::equal(made.begin(), made.end(), entries.begin())) << at;
    EXPECT_EQ(reading.journal, WithEntries(plan, made.size())) << at;
    // Every append that returned is there; at most the one under way is
    // there besides.
    const std::size_t appendsReturned = returned == 0 ? 0 : std::min(returned - 1, entries.size());
    EXPECT_GE(made.size(), appendsReturned) << at;
    EXPECT_LE(made.size(), returned == 0 ? 0 : appendsReturned + 1) << at;

    // The next run goes on where it stopped.
    for (std::size_t i = made.size(); i < entries.size(); ++i) {
      AppendJournalEntry(*files, journal, entries[i]);
    }
    const JournalReading after = ParseJournal(ReadText(JournalPath()));
    ASSERT_FALSE(after.damaged) << at << ": " << after.problem;
    EXPECT_EQ(after.journal, WithEntries(plan, entries.size())) << at;
    RemoveJournal(*files, journal);
    EXPECT_FALSE(fs::exists(JournalPath())) << at;
  }
  EXPECT_GT(draftsLeft, 0);
  EXPECT_GT(cutEntries, 0);
}

// A disk that fills while an entry is written: the stop is fatal, the entry
// was not made, and once there is room again the next run makes it.
TEST_F(JournalFileTest, AnEntryCutShortByAFullDiskIsMadeAgainByTheNextRun) {
  const SavePlan plan = LongPlan();
  const std::vector<JournalEntry> entries = AllEntries();
  JournalFile journal;
  CreateJournal(*files, home, plan, journal);
  AppendJournalEntry(*files, journal, entries[0]);
  AppendJournalEntry(*files, journal, entries[1]);
  AppendJournalEntry(*files, journal, entries[2]);
  faulty.Reset();
  faulty.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Write; });
  faulty.ShortWriteAt(2);  // the second block of the long HDR entry
  try {
    AppendJournalEntry(*files, journal, entries[3]);
    ADD_FAILURE() << "a short write passed";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.code(), DiskWriteError);
  }
  faulty.SetFilter({});
  const std::string cut = ReadText(JournalPath());
  const std::string complete = FormatJournal(WithEntries(plan, 3));
  ASSERT_GT(cut.size(), complete.size() + 8192);  // a part of the entry is there
  EXPECT_EQ(cut.substr(0, complete.size()), complete);

  NewRun();
  JournalFile again;
  JournalReading reading;
  ASSERT_EQ(OpenJournal(*files, home, again, &reading), JournalFound::Read) << reading.problem;
  EXPECT_TRUE(reading.cutLineIgnored);
  EXPECT_EQ(reading.journal, WithEntries(plan, 3));
  EXPECT_EQ(again.appendAt, complete.size());
  // A shorter entry over the cut one: what is left after it is a cut line
  // again, and ignored again.
  AppendJournalEntry(*files, again, JournalEntry{SaveStepId::RenameHeaders, {"FDB1.HDR"}});
  const JournalReading shorter = ParseJournal(ReadText(JournalPath()));
  ASSERT_FALSE(shorter.damaged) << shorter.problem;
  EXPECT_TRUE(shorter.cutLineIgnored);
  EXPECT_EQ(shorter.journal.entries.size(), 4u);
  for (std::size_t i = 4; i < entries.size(); ++i) AppendJournalEntry(*files, again, entries[i]);
  const JournalReading full = ParseJournal(ReadText(JournalPath()));
  ASSERT_FALSE(full.damaged) << full.problem;
  EXPECT_EQ(full.journal.entries.size(), entries.size());
}

TEST_F(JournalFileTest, TheJournalIsFoundInAnyCaseAndADamagedOneIsNotActedOn) {
  JournalFile journal;
  JournalReading reading;
  EXPECT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::None);
  EXPECT_FALSE(journal.draftThere);
  EXPECT_FALSE(RemoveJournalDraft(*files, home));

  const SaveJournal plan = WithEntries(LongPlan(), 1);
  WriteText(homeDir / "quorvel.jnl", FormatJournal(plan));
  ASSERT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::Read) << reading.problem;
  EXPECT_EQ(journal.journal, plan);
  EXPECT_FALSE(reading.cutLineIgnored);
  // A second journal is never made over one whose save is not complete.
  JournalFile second;
  try {
    CreateJournal(*files, home, LongPlan(), second);
    ADD_FAILURE() << "a journal was made over another";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.code(), DosAccessDenied);
  }
  EXPECT_FALSE(fs::exists(DraftPath()));
  RemoveJournal(*files, journal);
  EXPECT_FALSE(fs::exists(homeDir / "quorvel.jnl"));

  NewRun();  // a journal is looked for at the start of a run
  const std::string twice = FormatJournal(plan) + FormatJournalEntry(AllEntries()[0]);
  WriteText(homeDir / "Quorvel.Jnl", twice);
  const fs::path damaged = homeDir / "Quorvel.Jnl";
  EXPECT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::Damaged);
  EXPECT_NE(reading.problem.find("done files.bak-kept a second time"), std::string::npos) << reading.problem;
  EXPECT_FALSE(journal.file.isOpen());
  EXPECT_EQ(ReadText(damaged), twice);  // untouched

  fs::permissions(damaged, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::Damaged);
  EXPECT_EQ(reading.problem, "it cannot be opened for reading and writing (DOS error 5)");

  WriteText(homeDir / "quorvel.new", "QUORVEL.JNL version 1\nhome");
  EXPECT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::Damaged);
  EXPECT_TRUE(journal.draftThere);  // seen in the same reading of the directory
  EXPECT_TRUE(RemoveJournalDraft(*files, home));
  EXPECT_FALSE(fs::exists(homeDir / "quorvel.new"));
}

// The journal's name must stand for one regular file: anything else is not
// read, and not taken for "no journal" either, so that no start edits over a
// save it cannot see.
TEST_F(JournalFileTest, AJournalThatIsNotOneRegularFileIsNotRead) {
  const std::string text = FormatJournal(WithEntries(LongPlan(), 1));
  struct Case {
    const char* what;
    void (*make)(const fs::path& home, const std::string& text);
    const char* problem;
  };
  const Case cases[] = {
      {"a twin in another case",
       [](const fs::path& h, const std::string& t) {
         WriteText(h / "QUORVEL.JNL", t);
         WriteText(h / "quorvel.jnl", t);
       },
       "which differ only in case"},
      {"a dangling link",
       [](const fs::path& h, const std::string&) { fs::create_symlink(h / "gone", h / "QUORVEL.JNL"); },
       "QUORVEL.JNL is a symbolic link"},
      {"a link to a journal",
       [](const fs::path& h, const std::string& t) {
         WriteText(h / "elsewhere", t);
         fs::create_symlink(h / "elsewhere", h / "QUORVEL.JNL");
       },
       "QUORVEL.JNL is a symbolic link"},
      {"a FIFO", [](const fs::path& h, const std::string&) { ASSERT_EQ(mkfifo((h / "QUORVEL.JNL").c_str(), 0644), 0); },
       "QUORVEL.JNL is a FIFO"},
      {"a directory",
       [](const fs::path& h, const std::string&) { fs::create_directory(h / "Quorvel.Jnl"); },
       "Quorvel.Jnl is a directory"},
  };
  for (const Case& c : cases) {
    fs::remove_all(homeDir);
    fs::create_directories(homeDir);
    c.make(homeDir, text);
    NewRun();
    JournalFile journal;
    JournalReading reading;
    EXPECT_EQ(OpenJournal(*files, home, journal, &reading), JournalFound::NotOneFile) << c.what;
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << c.what << ": " << reading.problem;
    EXPECT_FALSE(journal.file.isOpen()) << c.what;
  }
}

TEST_F(JournalFileTest, AnEntryOutOfTurnOrAPlanTheReaderRefusesIsNeverWritten) {
  SavePlan bad = LongPlan();
  bad.positions[1] = bad.positions[0];  // one record at two positions
  JournalFile journal;
  EXPECT_THROW(CreateJournal(*files, home, bad, journal), std::invalid_argument);
  EXPECT_TRUE(fs::is_empty(homeDir));

  CreateJournal(*files, home, LongPlan(), journal);
  const std::string before = ReadText(JournalPath());
  EXPECT_THROW(AppendJournalEntry(*files, journal, AllEntries()[1]), std::invalid_argument);
  EXPECT_EQ(ReadText(JournalPath()), before);
  RemoveJournal(*files, journal);
}

}  // namespace
}  // namespace quorvel

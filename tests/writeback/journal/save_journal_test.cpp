// The journal's text: what it holds, read back as written at every point of
// a save, a cut last line left out, every kind of damage refused, and the
// checksum that ends every line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "writeback/journal/journal_reading.h"

namespace quorvel {
namespace {

// Builds one sample save by hand, as a plan, its entries and the text that both should give, and
// checks the journal code against it in both directions. The formatters are compared with the
// sample text, and ParseJournal must turn formatted text back into an equal journal. Most tests
// then cut or alter that text and expect either a shorter journal or a named damage. Journals are
// grown with AddEntry in the order of the save's steps, because an entry out of its turn is
// refused. Plan, entries and both text constants describe the same save, so a change to one has to
// be carried into the others.
PlannedPosition At(std::uint16_t record, std::uint16_t area) { return MovedArea{record, area}; }
// A position without an area. It still takes a number in the new order and a line of its own in
// the journal, "position 2 empty" in the sample.
const PlannedPosition Empty{};

// Makes the entry that stands for a step as a whole. The values are the words that follow the
// step's own words on its line, in the order in which they are written.
JournalEntry Entry(SaveStepId step, std::vector<std::string> values = {}) {
  return JournalEntry{step, std::move(values)};
}

// A line of a part of the step's work: a batch of the copy pass.
JournalEntry Part(SaveStepId step, std::vector<std::string> values) {
  // The third field marks the entry as a part. A part is written as a "batch" line instead of a
  // "done" line, and it does not stand in for the step's own entry, which has to come first.
  return JournalEntry{step, std::move(values), true};
}

// What a problem says, or nothing.
std::string Said(const Problem& problem) { return problem ? problem->reason : ""; }

// The values hang together: record 2 holds area 7 and record 1 holds area 3, so areas differ from
// their records and the plan must say that it numbers areas. With that flag off, the same
// positions are refused.
SavePlan SamplePlan() {
  SavePlan plan;
  plan.raHome = "C:\\RA\\";
  plan.fileBase = "C:\\RA\\FILEBASE\\";
  plan.numbersAreas = true;
  // Each pair is a record, then an area. The gap in the middle makes a batch over positions 1 to 3
  // cover two areas only, which is why the sample batch carries six sizes, three for each area.
  plan.positions = {At(2, 7), Empty, At(1, 3)};
  plan.savedAt = "2024-03-01 21:15:02";
  plan.users.directory = "C:\\RA\\MSGBASE\\";
  // The old number is an area and the new one is its place in the list, counted from 1. Area 7
  // stands at position 1, so 7 becomes 1; "7 to 3" would be refused because position 3 holds area
  // 3.
  plan.failedScan.from = 7;
  plan.failedScan.to = 1;
  // Only two of the five name settings are set to lower case, the home and the first kind, which
  // is written as "hdr". The other three show up as "upper", so a mix-up between fields would
  // change the text.
  plan.lowerCaseNames.home = true;
  plan.lowerCaseNames.kinds[0] = true;
  return plan;
}

// Starts with the plan and no entries, the state before the first step is recorded.
SaveJournal SampleJournal() { return SaveJournal{SamplePlan(), {}}; }

// Every entry of a save, in order.
std::vector<JournalEntry> SampleEntries() {
  // The order is the order of the steps and matters, since AddEntry and the reader both refuse a
  // step before its predecessors. The batch follows the CopyBack entry for the same reason. The
  // mixed case of FDB3.IDX and fdb7.idx shows that names are kept as spelled. The kept USERS.BBS
  // carries the optional "new" and "live" groups, so their fields are covered too.
  return {Entry(SaveStepId::KeepFilesRa),
          Entry(SaveStepId::KeepFilesRdx),
          Entry(SaveStepId::WriteFilesRa, {"504", "1A2B3C4D", "10", "0F0E0D0C"}),
          Entry(SaveStepId::RenameHeaders, {"FDB3.HDR", "FDB7.HDR"}),
          Entry(SaveStepId::RenameIndexes, {"FDB3.IDX", "fdb7.idx"}),
          Entry(SaveStepId::RenameTexts),
          Entry(SaveStepId::CopyBack),
          Part(SaveStepId::CopyBack, {"1", "3", "copied", "100", "20", "300", "40", "0", "60"}),
          Entry(SaveStepId::KeepUsersBbs, {"8128", "5A0C3E71", "new", "8128", "6B0A3E72", "8", "7", "0", "0", "live",
                                           "1234", "8128", "1700000000000000000", "1700000000000000001"}),
          Entry(SaveStepId::ReplaceUsersBbs,
                {"8128", "6B0A3E72", "file", "5678", "8128", "1700000000100000000", "1700000000100000002"}),
          Entry(SaveStepId::KeepConfigRa, {"6400", "0B1D2C3F"}),
          Entry(SaveStepId::ReplaceConfigRa, {"6400", "0C1D2C30"}),
          Entry(SaveStepId::WriteAreaMap, {"180", "1234ABCD"})};
}

// The lines without their checksums, as a sysop reads them.
const std::string SamplePlanText =
    "QUORVEL.JNL version 3\n"
    "home C:\\RA\\\n"
    "filebase C:\\RA\\FILEBASE\\\n"
    "numbered yes\n"
    "filesrdx none\n"
    "positions 3\n"
    "position 1 record 2 area 7\n"
    "position 2 empty\n"
    "position 3 record 1 area 3\n"
    "saved 2024-03-01 21:15:02\n"
    "users in C:\\RA\\MSGBASE\\\n"
    "failedscan 7 to 1\n"
    "names home lower msgbase upper hdr lower idx upper txt upper\n";

const std::string SampleEntryText =
    "done files.bak-kept\n"
    "done filesrdx.bak-kept\n"
    "done files.ra-written 504 1A2B3C4D 10 0F0E0D0C\n"
    "renames HDR FDB3.HDR FDB7.HDR\n"
    "renames IDX FDB3.IDX fdb7.idx\n"
    "renames TXT\n"
    "done copy-begun\n"
    "batch 1 3 copied 100 20 300 40 0 60\n"
    "done users.bak-kept 8128 5A0C3E71 new 8128 6B0A3E72 8 7 0 0 live 1234 8128 1700000000000000000 "
    "1700000000000000001\n"
    "done users.bbs-replaced 8128 6B0A3E72 file 5678 8128 1700000000100000000 1700000000100000002\n"
    "done config.bak-kept 6400 0B1D2C3F\n"
    "done config.ra-replaced 6400 0C1D2C30\n"
    "done quorvel.map-written 180 1234ABCD\n";

// Each line of `text` with the checksum of its text appended.
std::string Checked(const std::string& text) {
  // The checksum covers the text of a line without its line end and without the " crc=" that
  // follows, because getline strips the end before the sum is taken. Building the expected text
  // here keeps it independent of the journal's own formatter.
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    char crc[9];
    // Eight digits, padded with zeros and in capitals, are the form the reader asks for; the ninth
    // byte of the buffer holds the terminating zero. A line "123456789" would become "123456789
    // crc=CBF43926".
    std::snprintf(crc, sizeof crc, "%08X", Crc32(line));
    out += line + " crc=" + crc + "\n";
  }
  return out;
}

TEST(Crc32, IsTheChecksumOfZipAndZlib) {
  // The nine digits are the customary check input for this CRC-32, and CBF43926 is its published
  // result. It pins polynomial, bit order and final inversion at once, so journals stay readable
  // with any standard implementation.
  EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);
  // With no bytes the sum is 0, which is also the value to start from when a sum is continued over
  // several blocks.
  EXPECT_EQ(Crc32(std::string_view("")), 0u);
  // Continued over two parts, as a file read block by block.
  EXPECT_EQ(Crc32(std::string_view("6789"), Crc32(std::string_view("12345"))), 0xCBF43926u);
}

TEST(SaveJournalText, ReadsAsASysopWouldWriteIt) {
  // Entries are added one by one and formatted one by one, so the text of the single parts can be
  // compared as well as the text of the whole journal.
  SaveJournal journal = SampleJournal();
  EXPECT_EQ(FormatJournalPlan(journal.plan), Checked(SamplePlanText));
  std::string entries;
  for (const JournalEntry& entry : SampleEntries()) {
    // Comparing the reason with nothing, instead of only testing for a problem, makes a failure
    // print why the entry was refused.
    ASSERT_EQ(Said(AddEntry(journal, entry)), "");
    entries += FormatJournalEntry(entry);
  }
  EXPECT_EQ(entries, Checked(SampleEntryText));
  // The whole journal must be exactly the plan's text followed by the entries' texts. That is what
  // allows a save to append an entry's line without rewriting what stands before it.
  EXPECT_EQ(FormatJournal(journal), Checked(SamplePlanText + SampleEntryText));
  EXPECT_EQ(journal.entries, SampleEntries());
}

// The plan and every prefix of the entries come back as they went in.
TEST(SaveJournalText, EveryStateOfASaveReadsBackAsWritten) {
  struct Plan {
    const char* what;
    SavePlan plan;
  };
  // The plans differ in what they leave out: areas that keep their records as numbers, files that
  // stay unchanged, an order with no positions, and names that need escaping.
  std::vector<Plan> plans = {{"the sample", SamplePlan()}};
  SavePlan unnumbered;
  unnumbered.raHome = "";  // the current directory
  // A directory of the root alone is the shortest one that still ends in a backslash, as the
  // plan's check demands.
  unnumbered.fileBase = "\\";
  // Each area equals its record, which a plan that numbers no areas requires. 65533 is the highest
  // record allowed. Position 3 is empty on purpose: the sample batch spans positions 1 to 3 with
  // six sizes, and here too that range holds two areas.
  unnumbered.positions = {At(5, 5), At(1, 1), Empty, Empty, At(65533, 65533)};
  unnumbered.savedAt = "1999-12-31 23:59:59";
  // FailedScanArea 1 becomes 2; USERS.BBS is left alone.
  unnumbered.failedScan.from = 1;
  // Area 1 stands at position 2, so the new number agrees with the order above; any other target
  // would make the plan invalid.
  unnumbered.failedScan.to = 2;
  plans.push_back({"areas numbered by their records, the current directory", unnumbered});
  // No positions are added, so the text goes from the count straight to the "saved" line. The
  // sample's batch cannot belong to such a plan and is passed over below.
  SavePlan none;
  none.raHome = "D:\\";
  none.fileBase = "D:\\FILES\\";
  none.savedAt = "2024-02-29 00:00:00";
  plans.push_back({"no area in the new list, and no other file changes", none});
  // Bytes that would break a line or a field are written as %XX.
  SavePlan odd = SamplePlan();
  // Covers three kinds of escape in one name: the space becomes %20, the percent sign %25, and the
  // two high bytes %81 and %9A. Unescaped, the space would split the name into two values and the
  // percent sign would be read as the start of an escape.
  odd.raHome = "C:\\MY RA\\100%\\\x81\x9A\\";
  odd.fileBase = "/srv/ra base/\\";
  odd.users.directory = "C:\\MY RA\\MSG%\\";
  // This plan has to stay the last one, because the check of the escaped text after the loop takes
  // it with back().
  plans.push_back({"names with spaces, % and code-page bytes", odd});

  for (const Plan& plan : plans) {
    SaveJournal journal{plan.plan, {}};
    std::vector<JournalEntry> entries;
    for (const JournalEntry& entry : SampleEntries()) {
      // The sample's batch is of positions 1 to 3, which a plan of fewer
      // positions does not have.
      if (entry.part && plan.plan.positions.size() < 3) continue;
      // An entry for a file that the plan leaves alone is refused as damage, so the sample entries
      // are first narrowed to the steps that this plan has.
      if (Applies(RowOf(entry.step), plan.plan)) entries.push_back(entry);
    }
    // The upper bound is included: round 0 tests the plan without entries and the last round tests
    // the finished save. The journal is kept between rounds and grows by one entry in each, so
    // every prefix is covered.
    for (std::size_t made = 0; made <= entries.size(); ++made) {
      if (made > 0) {
        ASSERT_FALSE(AddEntry(journal, entries[made - 1]).has_value());
      }
      const std::string text = FormatJournal(journal);
      const JournalReading reading = ParseJournal(text);
      ASSERT_FALSE(reading.damaged) << plan.what << ", " << made << " entries: " << reading.problem;
      // Equality compares the plan as well as the entries, so a value that is written but read
      // back differently fails here even when the text counts as undamaged.
      EXPECT_EQ(reading.journal, journal) << plan.what << ", " << made << " entries";
      // With every line complete, the length covers the entire text; a smaller value would mean
      // that a whole line was taken for a cut one.
      EXPECT_EQ(reading.completeLength, text.size());
      EXPECT_FALSE(reading.cutLineIgnored);
    }
  }
  const std::string oddText = FormatJournalPlan(plans.back().plan);
  // The search text runs on into " crc=", which proves that the name ends where expected and that
  // nothing was added after its last backslash.
  EXPECT_NE(oddText.find("home C:\\MY%20RA\\100%25\\%81%9A\\ crc="), std::string::npos) << oddText;
  EXPECT_NE(oddText.find("users in C:\\MY%20RA\\MSG%25\\ crc="), std::string::npos)
      << oddText;
}

// A crash while an entry is appended leaves its line without a line end:
// the entry was never made, its step never taken, and the rest is read.
TEST(SaveJournalText, ACutLastEntryIsLeftOutAndTheRestIsRead) {
  const std::vector<JournalEntry> entries = SampleEntries();
  SaveJournal journal = SampleJournal();
  // Holds complete lines only. Each round tries its cuts behind this text and then adds the full
  // line, so the next entry is cut behind one more complete entry.
  std::string text = Checked(SamplePlanText);
  for (const JournalEntry& entry : entries) {
    const std::string line = FormatJournalEntry(entry);
    // Every cut: one byte of the line up to all of it but its line end.
    for (std::size_t kept = 1; kept < line.size(); ++kept) {
      // The last cut keeps the whole entry and its correct checksum and lacks only the line end.
      // It is left out all the same: the line end, not the checksum, decides whether an entry was
      // made.
      const JournalReading reading = ParseJournal(text + line.substr(0, kept));
      ASSERT_FALSE(reading.damaged) << line.substr(0, kept) << ": " << reading.problem;
      EXPECT_EQ(reading.journal, journal) << line.substr(0, kept);
      // The complete length stops at the end of the last whole line, so the bytes of the cut one
      // are not counted.
      EXPECT_EQ(reading.completeLength, text.size());
      EXPECT_TRUE(reading.cutLineIgnored);
    }
    // Added only after all cuts of its line were read, so until then the expected journal is the
    // state before this entry.
    ASSERT_FALSE(AddEntry(journal, entry).has_value());
    text += line;
  }
  // What is left of a longer line that a shorter entry was written over is
  // a cut last line too.
  const std::string overwritten =
      Checked(SamplePlanText + "done files.bak-kept\n") + "DB7.HDR FDB9.HDR crc=12345678";
  // The leftover has text and something shaped like a checksum but no line end. It must be dropped
  // without its checksum being judged, and the complete entry in front of it must survive.
  const JournalReading reading = ParseJournal(overwritten);
  ASSERT_FALSE(reading.damaged) << reading.problem;
  EXPECT_TRUE(reading.journal.Has(SaveStepId::KeepFilesRa));
  EXPECT_FALSE(reading.journal.Has(SaveStepId::WriteFilesRa));
  EXPECT_TRUE(reading.cutLineIgnored);
}

// The plan is on the disk whole before the journal bears its name: a
// journal that ends inside it, cut or not, is damaged.
TEST(SaveJournalText, AJournalThatEndsInsideItsPlanIsDamaged) {
  const std::string plan = Checked(SamplePlanText);
  // Goes from no bytes at all to everything but the last line end. Unlike a cut entry, a cut plan
  // line is never forgiven, because no entry means anything without the full plan.
  for (std::size_t kept = 0; kept < plan.size(); ++kept) {
    const JournalReading reading = ParseJournal(plan.substr(0, kept));
    EXPECT_TRUE(reading.damaged) << "cut after " << kept << " bytes";
    EXPECT_FALSE(reading.problem.empty());
  }
  EXPECT_EQ(ParseJournal("").problem, "the journal is empty");
  EXPECT_EQ(ParseJournal(plan.substr(0, plan.size() - 1)).problem,
            "line 13: the journal ends inside its plan, at names");
  // This cut falls exactly between two lines. No line was begun, so the message names what is due
  // next and carries no line number.
  EXPECT_EQ(ParseJournal(plan.substr(0, plan.find("positions"))).problem,
            "the journal ends before its positions");
}

// Changes the first occurrence only, so a search text must be long enough to hit the intended
// line: "8128 5A0C3E71" picks the kept USERS.BBS, while "8128" alone would be ambiguous. A text
// that is not found fails the test, since the case would otherwise run on an unaltered journal.
// EXPECT is used because ASSERT cannot leave a function that returns a value.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Damage written with valid checksums: what a reader must refuse on its
// own terms, whatever the checksums say.
TEST(SaveJournalText, DamageIsRefusedWithWhatAndWhere) {
  // A valid journal of 26 lines. Each case starts from it or from its plan, so the one change made
  // is the reason for the refusal.
  const std::string whole = SamplePlanText + SampleEntryText;
  struct Case {
    std::string text;  // checksums are added
    std::string problem;
  };
  const Case cases[] = {
      {Replaced(whole, "version 3", "version 4"),
       "line 1: a journal of another version (4; this is 3)"},
      {"QUORVEL.JNL\n" + whole.substr(whole.find('\n') + 1), "line 1: not a QUORVEL journal"},
      {Replaced(whole, "home C:\\RA\\\n", ""), "line 2: \"home\" expected"},
      {Replaced(whole, "home C:\\RA\\", "home C:\\RA"),
       "the plan: the home \"C:\\RA\" does not end in a backslash"},
      {Replaced(whole, "home C:\\RA\\", "home C:\\%2"), "line 2: a malformed %XX in \"C:\\%2\""},
      {Replaced(whole, "home C:\\RA\\", "home C:\\%G1"), "line 2: a malformed %XX in \"C:\\%G1\""},
      {Replaced(whole, "home C:\\RA\\", "home C:\\ RA\\"),
       "line 2: \"home\" with the wrong number of values"},
      {Replaced(whole, "filebase C:\\RA\\FILEBASE\\", "filebase"),
       "line 3: \"filebase\" with the wrong number of values"},
      {Replaced(whole, "numbered yes", "numbered maybe"), "line 4: \"numbered\" is neither yes nor no"},
      {Replaced(whole, "positions 3", "positions  3"), "line 6: a stray space"},
      {Replaced(whole, "positions 3", "positions 10000"), "line 6: count of positions 10000 is out of range"},
      {Replaced(whole, "positions 3", "positions 03"), "line 6: \"03\" is not a count of positions"},
      {Replaced(whole, "positions 3", "positions 4"), "line 10: \"position\" expected"},
      {Replaced(SamplePlanText.substr(0, SamplePlanText.find("saved")), "positions 3", "positions 4"),
       "the journal ends before its position 4"},
      {Replaced(whole, "positions 3", "positions 2"), "line 9: \"saved\" expected"},
      {Replaced(whole, "position 2 empty", "position 3 empty"),
       "line 8: position 3 where position 2 is due"},
      {Replaced(whole, "position 2 empty", "position 1 empty"),
       "line 8: position 1 where position 2 is due"},
      {Replaced(whole, "position 2 empty", "position 2 vacant"),
       "line 8: a position is either \"empty\" or \"record R area A\""},
      {Replaced(whole, "record 2 area 7", "record 0 area 7"),
       "the plan: position 1: record 0 is out of range (1 to 65533)"},
      {Replaced(whole, "record 2 area 7", "record 65534 area 7"), "line 7: record 65534 is out of range"},
      {Replaced(whole, "record 2 area 7", "record -2 area 7"), "line 7: \"-2\" is not a record"},
      {Replaced(whole, "record 2 area 7", "record 2 area 65536"), "line 7: area 65536 is out of range"},
      {Replaced(whole, "record 2 area 7", "record 2 area 0"), "the plan: position 1: area number 0"},
      {Replaced(whole, "record 1 area 3", "record 2 area 3"),
       "the plan: positions 1 and 3 both hold record 2"},
      {Replaced(whole, "record 1 area 3", "record 1 area 7"),
       "the plan: positions 1 and 3 both hold area 7"},
      {Replaced(whole, "numbered yes", "numbered no"),
       "the plan: position 1: area 7 is not its record 2, yet FILES.RA numbers no area"},
      {Replaced(whole, "done files.bak-kept\n", ""),
       "line 14: done filesrdx.bak-kept before done files.bak-kept"},
      {Replaced(whole, "done filesrdx.bak-kept\n", "done files.bak-kept\n"),
       "line 15: done files.bak-kept a second time"},
      {Replaced(whole, "done files.ra-written 504 1A2B3C4D 10 0F0E0D0C\n", "done files.bak-kept\n"),
       "line 16: done files.bak-kept after done filesrdx.bak-kept"},
      {Replaced(whole, "numbered yes\nfilesrdx none", "numbered no\nfilesrdx there"),
       "the plan: a FILES.RDX kept, yet FILES.RA numbers no area"},
      {Replaced(whole, "renames HDR FDB3.HDR FDB7.HDR\n", ""),
       "line 17: renames IDX before renames HDR"},
      {Replaced(whole, "renames TXT\n", "renames TXT\nrenames IDX FDB9.IDX\n"),
       "line 20: renames IDX after renames TXT"},
      {Replaced(whole, "renames IDX FDB3.IDX fdb7.idx\n", "renames IDX FDB3.IDX\nrenames IDX FDB3.IDX\n"),
       "line 19: \"FDB3.IDX\" is listed twice"},
      {Replaced(whole, "done copy-begun\n", "done copy-begun\ndone copy-begun\n"),
       "line 21: done copy-begun a second time"},
      {Replaced(whole, "done files.ra-written", "done everything"), "line 16: not understood"},
      {Replaced(whole, "done files.ra-written 504 1A2B3C4D", "done files.ra-written 504"),
       "line 16: done files.ra-written without the size and the CRC-32 of each file it wrote"},
      {Replaced(whole, "done files.ra-written 504 1A2B3C4D 10 0F0E0D0C", "done files.ra-written"),
       "line 16: done files.ra-written without the size and the CRC-32 of each file it wrote"},
      {Replaced(whole, "done copy-begun\nbatch 1 3 copied 100 20 300 40 0 60\n",
                "batch 1 3 copied 100 20 300 40 0 60\ndone copy-begun\n"),
       "line 20: batch before done copy-begun"},
      {Replaced(whole, "batch 1 3 copied 100 20 300 40 0 60", "batch 1 3 copied 100 20"),
       "line 21: a batch of positions 1 to 3 with 2 sizes, not three for each area"},
      {Replaced(whole, "batch 1 3 copied", "batch 2 3 copied"), "line 21: a batch of positions 2 to 3 out of its order"},
      {Replaced(whole, "batch 1 3 copied", "batch 1 4 copied"),
       "line 21: a batch of positions 1 to 4, out of the plan's"},
      {Replaced(whole, "batch 1 3 copied", "batch 1 3 made"),
       "line 21: a batch that is neither \"F L begun\" nor \"F L copied\" with its sizes"},
      {Replaced(whole, "batch 1 3 copied", "batch 1 3 begun\nbatch 1 2 copied"),
       "line 22: a batch of positions 1 to 2 after one begun and not copied"},
      {Replaced(whole, "done copy-begun\n", "done copy-begun\nbatch 1 1 copied 1 2 3\n"),
       "line 22: a batch of positions 1 to 3 out of its order"},
      {Replaced(whole, "renames TXT", "renames BAK"), "line 19: not understood"},
      {Replaced(whole, "FDB7.HDR", "FDB7.IDX"), "line 17: \"FDB7.IDX\" is no FDB*.HDR file"},
      {Replaced(whole, "FDB7.HDR", "FDB7.HDR.OLD"), "line 17: \"FDB7.HDR.OLD\" is no FDB*.HDR file"},
      {Replaced(whole, "FDB7.HDR", "..%2FFDB7.HDR"), "line 17: \"../FDB7.HDR\" is no FDB*.HDR file"},
      {Replaced(whole, "FDB7.HDR", "fdb3.hdr"), "line 17: \"fdb3.hdr\" is listed twice"},
      {Replaced(whole, "done copy-begun", "done copy-begun "), "line 20: a stray space"},
      {whole + "frobnicate\n", "line 27: not understood"},
      // The time of the save, USERS.BBS and FailedScanArea.
      {Replaced(whole, "saved 2024-03-01 21:15:02", "saved 2024-13-01 21:15:02"),
       "the plan: the time \"2024-13-01 21:15:02\" is not YYYY-MM-DD HH:MM:SS"},
      {Replaced(whole, "saved 2024-03-01 21:15:02", "saved 2024-03-01"),
       "line 10: \"saved\" with the wrong number of values"},
      {Replaced(whole, "users in C:\\RA\\MSGBASE\\", "users none"),
       "line 11: \"users\" is either \"unchanged\" or \"in DIRECTORY\""},
      {Replaced(whole, "users in C:\\RA\\MSGBASE\\", "users at C:\\RA\\MSGBASE\\"),
       "line 11: \"users\" is either \"unchanged\" or \"in DIRECTORY\""},
      {Replaced(whole, "in C:\\RA\\MSGBASE\\", "in C:\\RA\\MSGBASE"),
       "the plan: the message base \"C:\\RA\\MSGBASE\" does not end in a backslash"},
      {Replaced(whole, "failedscan 7 to 1", "failedscan 7 to 3"),
       "the plan: FailedScanArea 7 is not area 3 of the new order"},
      {Replaced(whole, "failedscan 7 to 1", "failedscan 3 to 3"),
       "the plan: FailedScanArea 3 keeps its number, yet CONFIG.RA changes"},
      {Replaced(whole, "failedscan 7 to 1", "failedscan 0 to 1"), "line 12: FailedScanArea 0 changes nothing"},
      {Replaced(whole, "failedscan 7 to 1", "failedscan 7 as 1"),
       "line 12: \"failedscan\" is either \"unchanged\" or \"A to B\""},
      {Replaced(whole, "8128 5A0C3E71", "8128"),
       "line 22: done users.bak-kept without a size and a CRC-32 of eight hexadecimal digits"},
      {Replaced(whole, "8128 5A0C3E71", "8128 5a0c3e71"),
       "line 22: done users.bak-kept without a size and a CRC-32 of eight hexadecimal digits"},
      {Replaced(whole, "8128 5A0C3E71", "08128 5A0C3E71"),
       "line 22: done users.bak-kept without a size and a CRC-32 of eight hexadecimal digits"},
      // The new file written beside a kept copy, and the identity of a file
      // put in place.
      {Replaced(whole, "new 8128 6B0A3E72 8 7 0 0", "new 8128 6B0A3E72 8 9 0 0"),
       "line 22: done users.bak-kept with a new file that is not \"new\" SIZE CRC RECORDS CHANGED FROM TO, perhaps "
       "followed by \"live\" INODE SIZE MODIFIED CHANGED"},
      {Replaced(whole, "new 8128 6B0A3E72 8 7 0 0 live", "old 8128 6B0A3E72 8 7 0 0 live"),
       "line 22: done users.bak-kept with a new file that is not \"new\" SIZE CRC RECORDS CHANGED FROM TO, perhaps "
       "followed by \"live\" INODE SIZE MODIFIED CHANGED"},
      {Replaced(whole, "live 1234 8128 1700000000000000000 ", "live 1234 8128 "),
       "line 22: done users.bak-kept with a new file that is not \"new\" SIZE CRC RECORDS CHANGED FROM TO, perhaps "
       "followed by \"live\" INODE SIZE MODIFIED CHANGED"},
      {Replaced(whole, "file 5678 8128 1700000000100000000 ", "file 5678 8128 "),
       "line 23: done users.bbs-replaced without the size and the CRC-32 of each file it wrote"},
      {Replaced(whole, "file 5678", "file -5678"),
       "line 23: done users.bbs-replaced without the size and the CRC-32 of each file it wrote"},
      // The case of the names the save makes.
      {Replaced(whole, "names home lower msgbase", "names home lowered msgbase"),
       "line 13: \"names\" is neither lower nor upper"},
      {Replaced(whole, "upper hdr lower idx upper", "upper hdr lower ibx upper"),
       "line 13: \"names\" holds \"ibx\" where \"idx\" is due"},
      {Replaced(whole, "names home lower msgbase upper hdr lower idx upper txt upper", "names home lower"),
       "line 13: \"names\" with the wrong number of values"},
      {Replaced(whole, "users in C:\\RA\\MSGBASE\\", "users unchanged"),
       "line 22: done users.bak-kept, yet the plan leaves that file alone"},
      {Replaced(whole, "failedscan 7 to 1", "failedscan unchanged"),
       "line 24: done config.bak-kept, yet the plan leaves that file alone"},
      {Replaced(whole, "done users.bbs-replaced 8128 6B0A3E72 file 5678 8128 1700000000100000000 1700000000100000002\n",
                ""),
       "line 23: done config.bak-kept before done users.bbs-replaced"},
      {Replaced(whole, "done users.bbs-replaced 8128 6B0A3E72", "done users.bbs-replaced 8128 6b0a3e72"),
       "line 23: done users.bbs-replaced without the size and the CRC-32 of each file it wrote"},
      {Replaced(whole, "done config.ra-replaced 6400 0C1D2C30\n", ""),
       "line 25: done quorvel.map-written before done config.ra-replaced"},
  };
  for (const Case& c : cases) {
    // The sums are computed after the damage was done and therefore match, which leaves the
    // reader's own rules as the only ground for refusal.
    const JournalReading reading = ParseJournal(Checked(c.text));
    EXPECT_TRUE(reading.damaged) << c.problem;
    EXPECT_EQ(reading.problem, c.problem);
    // Even when the damage is in the last line, the journal handed back must equal a fresh one, so
    // a caller cannot act on the entries read before it.
    EXPECT_EQ(reading.journal, SaveJournal{}) << c.problem;  // nothing half read is handed on
  }
}

// A hand edit that keeps the journal plausible is caught by its checksums,
// and so is any byte that is not what was written.
TEST(SaveJournalText, ALineWhoseChecksumFailsIsDamage) {
  // Here the sums are added first and the text is changed afterwards, the reverse of the test
  // above, so an altered line no longer agrees with its sum.
  const std::string whole = Checked(SamplePlanText + SampleEntryText);
  struct Case {
    std::string text;
    std::string problem;
  };
  // The first case works out both sums: the stored one starts 17 characters into "numbered yes
  // crc=", the length of that text, and the other is taken from a freshly checked "numbered no".
  // An empty problem stands for any mismatch message. The line with a space too many shows that
  // the checksum is judged before the form of the line, which would otherwise be reported as a
  // stray space. The carriage return goes into the first line only, since Replaced stops after one
  // change.
  const Case cases[] = {
      {Replaced(whole, "numbered yes", "numbered no"),
       "line 4: its checksum " + whole.substr(whole.find("numbered yes crc=") + 17, 8) +
           " does not match its text (" +
           Checked("numbered no\n").substr(std::string("numbered no crc=").size(), 8) + ")"},
      {Replaced(whole, "renames HDR FDB3.HDR FDB7.HDR", "renames HDR FDB3.HDR"), ""},
      {Replaced(whole, "position 2 empty crc=", "position 2 empty  crc="), ""},
      {Replaced(whole, " crc=", " CRC="), "line 1: the line has no checksum"},
      {SamplePlanText + SampleEntryText, "line 1: the line has no checksum"},
      {Replaced(whole, "\n", "\r\n"),
       "line 1: byte 0x0D (a carriage return) where only printable text belongs"},
      {Replaced(whole, "C:\\RA\\ crc", std::string("C:\\R\0A\\ crc", 10)),
       "line 2: byte 0x00 where only printable text belongs"},
      {Replaced(whole, "done copy-begun", "\n"), "line 20: an empty line"},
      // Damage comes first: a cut last line does not hide it.
      {Replaced(whole, "done copy-begun", "done copy-began") + "done co", ""},
  };
  for (const Case& c : cases) {
    const JournalReading reading = ParseJournal(c.text);
    EXPECT_TRUE(reading.damaged) << c.text;
    if (!c.problem.empty()) {
      EXPECT_EQ(reading.problem, c.problem);
    } else {
      // The exact sums are left open for these cases; it is enough that the refusal is for the
      // checksum and not for some later rule.
      EXPECT_NE(reading.problem.find("does not match its text"), std::string::npos) << reading.problem;
    }
  }
}

// A journal of an earlier version is not read: only the program that wrote
// it completes it, and the reading says which one that is. Version 1 had no
// checksums; version 2 had them on every line.
TEST(SaveJournalText, AJournalOfAnEarlierVersionNamesTheProgramThatCompletesIt) {
  // The first text has no checksums and the second has them, as their versions wrote them. The
  // version must therefore be recognised before a checksum is demanded: a version 3 journal
  // without sums is refused with "the line has no checksum", which would tell the user nothing
  // about which program to run.
  const struct {
    std::string text;
    const char* program;
  } earlier[] = {
      {Replaced(SamplePlanText + SampleEntryText, "version 3", "version 1"), "version 1, written by Quorvel 1.3.0"},
      {Checked(Replaced(SamplePlanText + SampleEntryText, "version 3", "version 2")),
       "version 2, written by Quorvel 1.4.0"},
  };
  for (const auto& journal : earlier) {
    const JournalReading reading = ParseJournal(journal.text);
    EXPECT_TRUE(reading.damaged) << journal.program;
    // The flag sets an older journal apart from other damage, which is also reported as damaged,
    // so that a caller need not search the message.
    EXPECT_TRUE(reading.previousVersion) << journal.program;
    EXPECT_NE(reading.problem.find(journal.program), std::string::npos) << reading.problem;
    EXPECT_NE(reading.problem.find("this program reads version 3"), std::string::npos) << reading.problem;
  }
  // A current journal must leave the flag unset, or it would say nothing about the version.
  EXPECT_FALSE(ParseJournal(Checked(SamplePlanText)).previousVersion);
}

// A pass that finds more to move after its listed names lists them in a
// further entry of its own; they add to its list.
TEST(SaveJournalText, FurtherNamesOfTheLastRenamePassAddToItsList) {
  // Three entries of the same pass in a row: one name, none, then one more. Repeating the pass is
  // allowed only while it is the latest step; the same line after a later pass is refused as out
  // of order.
  const std::string text = Checked(SamplePlanText +
                                   "done files.bak-kept\n"
                                   "done filesrdx.bak-kept\n"
                                   "done files.ra-written 504 1A2B3C4D 10 0F0E0D0C\n"
                                   "renames HDR FDB3.HDR\n"
                                   "renames HDR\n"
                                   "renames HDR FDB7.HDR\n");
  const JournalReading reading = ParseJournal(text);
  ASSERT_FALSE(reading.damaged) << reading.problem;
  // The lists are joined in the order of their entries, and the entry without names adds nothing.
  EXPECT_EQ(reading.journal.NamesListed(SaveStepId::RenameHeaders),
            (std::vector<std::string>{"FDB3.HDR", "FDB7.HDR"}));
  EXPECT_FALSE(reading.journal.Has(SaveStepId::RenameIndexes));
  // Written back, the file is as it was read.
  EXPECT_EQ(FormatJournal(reading.journal), text);
}

// The journal counts a step done by its row's rule: a step recorded after
// it is done by its own entry; a step whose entry allows it, by the entry of
// a later step.
TEST(SaveJournalText, CountsEachStepDoneByItsRowsRule) {
  SaveJournal journal = SampleJournal();
  // Captures the journal by reference, so each call sees the entries added so far.
  auto done = [&](SaveStepId step) { return journal.CountsDone(RowOf(step)); };
  EXPECT_FALSE(done(SaveStepId::KeepFilesRa));
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::KeepFilesRa)).has_value());
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::KeepFilesRdx)).has_value());
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::WriteFilesRa, {"504", "1A2B3C4D"})).has_value());
  EXPECT_TRUE(done(SaveStepId::KeepFilesRa));
  EXPECT_TRUE(done(SaveStepId::WriteFilesRa));
  // This step has no entry of its own. The entry of WriteFilesRa, which precedes it, says nothing
  // about it; only the entry of the following step proves that it was passed.
  EXPECT_FALSE(done(SaveStepId::ListArchivers));
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::RenameHeaders, {"FDB1.HDR"})).has_value());
  EXPECT_TRUE(done(SaveStepId::ListArchivers));
  // The entry of a rename pass lists the names it is about to move and is no proof that they were
  // moved. The pass counts as done once the next step has its entry.
  EXPECT_FALSE(done(SaveStepId::RenameHeaders));
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::RenameIndexes)).has_value());
  EXPECT_TRUE(done(SaveStepId::RenameHeaders));
  EXPECT_FALSE(done(SaveStepId::RenameIndexes));
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::RenameTexts)).has_value());
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::CopyBack)).has_value());
  EXPECT_TRUE(done(SaveStepId::RenameTexts));
  // The copy pass runs whole again after any stop until a later step has
  // its entry, its batches' lines or not.
  EXPECT_FALSE(done(SaveStepId::CopyBack));
  // A batch gets two lines, "begun" and then "copied" with its sizes. The six sizes fit the two
  // areas in positions 1 to 3.
  ASSERT_EQ(Said(AddEntry(journal, Part(SaveStepId::CopyBack, {"1", "3", "begun"}))), "");
  ASSERT_EQ(Said(AddEntry(journal, Part(SaveStepId::CopyBack, {"1", "3", "copied", "1", "2", "3", "4", "5", "6"}))), "");
  EXPECT_FALSE(done(SaveStepId::CopyBack));
  // Both lines are folded into one batch: positions 1 to 3, copied, with the sizes turned from
  // text into numbers.
  EXPECT_EQ(journal.BatchesOf(SaveStepId::CopyBack),
            (std::vector<JournalBatch>{{1, 3, true, {1, 2, 3, 4, 5, 6}}}));
  // Size and checksum alone are enough here, as the "new" and "live" groups are optional. This
  // entry closes the copy pass and at the same time proves its own step, since the copy it records
  // already exists.
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::KeepUsersBbs, {"8128", "5A0C3E71"})).has_value());
  EXPECT_TRUE(done(SaveStepId::CopyBack));
  EXPECT_TRUE(done(SaveStepId::KeepUsersBbs));
  EXPECT_FALSE(done(SaveStepId::ReplaceUsersBbs));
}

// Drives AddEntry directly, without any text, so the rules of order and content are shown to hold
// for the writer as well as for the reader.
TEST(SaveJournalText, AnEntryOutOfTurnIsRefusedAndChangesNothing) {
  SaveJournal journal = SampleJournal();
  const SaveJournal before = journal;
  // Many steps are missing at this point, and the message names the first of them, the one that is
  // due next.
  EXPECT_EQ(Said(AddEntry(journal, Entry(SaveStepId::CopyBack))),
            "done copy-begun before done files.bak-kept");
  // ListArchivers is a real step of the save but has no line in the journal, so an entry for it is
  // refused whatever its place.
  EXPECT_EQ(Said(AddEntry(journal, Entry(SaveStepId::ListArchivers))),
            "a step that the journal never records");
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::KeepFilesRa)).has_value());
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::KeepFilesRdx)).has_value());
  ASSERT_FALSE(AddEntry(journal, Entry(SaveStepId::WriteFilesRa, {"504", "1A2B3C4D"})).has_value());
  const SaveJournal written = journal;
  // The turn is right this time and only the name is wrong, a TXT file in the HDR pass, so the
  // refusal comes from the check of the values.
  EXPECT_EQ(Said(AddEntry(journal, Entry(SaveStepId::RenameHeaders, {"FDB1.TXT"}))),
            "\"FDB1.TXT\" is no FDB*.HDR file");
  // The refused entry must leave no trace, not even an entry without its names, or the next line
  // written would follow a state that is not in the file.
  EXPECT_EQ(journal, written);
  // Shows that equality does see entries; without that, the comparison above would prove nothing.
  EXPECT_NE(before, written);
}

// Asks PlanProblem directly, so a plan can be turned down before any text is made from it. The
// messages lack the "the plan:" that the reader puts in front.
TEST(SaveJournalText, APlanTheReaderWouldRefuseIsNamed) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(SavePlan&);
    const char* problem;
  };
  // Each limit is passed by exactly one: 10000 positions against 9999, and 0xFFFE, which is 65534,
  // against the highest record 65533. The unchanged plan comes first to show that the sample
  // itself has no problem, so each refusal is due to its change.
  const Case cases[] = {
      {"fine", [](SavePlan&) {}, ""},
      {"no file base", [](SavePlan& p) { p.fileBase.clear(); },
       "the file base \"\" does not end in a backslash"},
      {"too many positions", [](SavePlan& p) { p.positions.assign(10000, Empty); },
       "10000 positions, more than the 9999 a list holds"},
      {"a marker as record", [](SavePlan& p) { p.positions[0] = At(0xFFFE, 7); },
       "position 1: record 65534 is out of range (1 to 65533)"},
  };
  for (const Case& c : cases) {
    // A fresh plan for each case, so that one change does not carry over into the next.
    SavePlan plan = SamplePlan();
    c.change(plan);
    EXPECT_EQ(Said(PlanProblem(plan)), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace quorvel

// The journal's text: what it holds, read back as written at every point of
// a save, a cut last line left out, and every kind of damage refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writeback/save_journal.h"

namespace quorvel {
namespace {

// The leading false marks a filled position: At(2, 7) is written as "record 2 area 7", while the
// default-made Empty is written as "empty".
JournalPosition At(std::uint16_t record, std::uint16_t area) { return {false, record, area}; }
const JournalPosition Empty{};

// The kind and the names only fill the structure here, as a "done" line shows neither.
JournalEntry Step(JournalStep step) { return JournalEntry{step, FdbKind::Header, {}}; }
JournalEntry Renames(FdbKind kind, std::vector<std::string> names) {
  return JournalEntry{JournalStep::Renames, kind, std::move(names)};
}

// Area 7 sits at record 2, which is allowed only because numbersAreas is true; the damage cases
// below flip that one line to have the plan refused. The empty middle position shows that a gap
// keeps its number.
SaveJournal SamplePlan() {
  SaveJournal journal;
  journal.home = "C:\\RA\\";
  journal.fileBase = "C:\\RA\\FILEBASE\\";
  journal.numbersAreas = true;
  journal.positions = {At(2, 7), Empty, At(1, 3)};
  return journal;
}

// Every entry of a save, in order.
std::vector<JournalEntry> SampleEntries() {
  // The order is part of the data: AddEntry and ParseJournal refuse these entries in another
  // sequence. The lower-case fdb7.idx shows that a name keeps its case, and the empty TXT list
  // that a pass with nothing to move still gets its line.
  return {Step(JournalStep::FilesBakKept), Step(JournalStep::FilesRaWritten),
          Renames(FdbKind::Header, {"FDB3.HDR", "FDB7.HDR"}),
          Renames(FdbKind::Index, {"FDB3.IDX", "fdb7.idx"}), Renames(FdbKind::Text, {}),
          Step(JournalStep::CopyBegun)};
}

const std::string SamplePlanText =
    "QUORVEL.JNL version 1\n"
    "home C:\\RA\\\n"
    "filebase C:\\RA\\FILEBASE\\\n"
    "numbered yes\n"
    "positions 3\n"
    "position 1 record 2 area 7\n"
    "position 2 empty\n"
    "position 3 record 1 area 3\n";

const std::string SampleEntryText =
    "done files.bak-kept\n"
    "done files.ra-written\n"
    "renames HDR FDB3.HDR FDB7.HDR\n"
    "renames IDX FDB3.IDX fdb7.idx\n"
    "renames TXT\n"
    "done copy-begun\n";

TEST(SaveJournalText, ReadsAsASysopWouldWriteIt) {
  SaveJournal journal = SamplePlan();
  EXPECT_EQ(FormatJournalPlan(journal), SamplePlanText);
  std::string entries;
  for (const JournalEntry& entry : SampleEntries()) {
    // AddEntry returns a value only when it refuses. On success it updates the journal, so by the
    // end of the loop the journal holds every entry and can be formatted whole.
    ASSERT_FALSE(AddEntry(journal, entry).has_value());
    entries += FormatJournalEntry(entry);
  }
  EXPECT_EQ(entries, SampleEntryText);
  EXPECT_EQ(FormatJournal(journal), SamplePlanText + SampleEntryText);
  // The journal keeps the state and not a list of entries, so this checks that the sequence can be
  // worked out again from that state.
  EXPECT_EQ(EntriesMade(journal), SampleEntries());
}

// The plan and every prefix of the entries come back as they went in.
TEST(SaveJournalText, EveryStateOfASaveReadsBackAsWritten) {
  struct Plan {
    const char* what;
    SaveJournal journal;
  };
  // Each plan here is a valid one at some edge of the format, and goes through the same round trip
  // at every stage of its entries.
  std::vector<Plan> plans = {{"the sample", SamplePlan()}};
  SaveJournal unnumbered;
  unnumbered.home = "";  // the current directory
  unnumbered.fileBase = "\\";
  // Every filled position holds the area equal to its record, as a plan must when FILES.RA numbers
  // no area. 65533 is the highest record the reader accepts.
  unnumbered.positions = {At(5, 5), At(1, 1), Empty, Empty, At(65533, 65533)};
  plans.push_back({"areas numbered by their records, the current directory", unnumbered});
  // With no positions at all the plan is still complete, and must not be taken for one that was
  // cut short.
  SaveJournal none;
  none.home = "D:\\";
  none.fileBase = "D:\\FILES\\";
  plans.push_back({"no area in the new list", none});
  // Bytes that would break a line or a field are written as %XX.
  SaveJournal odd = SamplePlan();
  odd.home = "C:\\MY RA\\100%\\\x81\x9A\\";
  // Forward slashes are accepted inside a path; the rule is only that it ends in a backslash.
  odd.fileBase = "/srv/ra base/\\";
  plans.push_back({"names with spaces, % and code-page bytes", odd});

  for (const Plan& plan : plans) {
    SaveJournal journal = plan.journal;
    const std::vector<JournalEntry> entries = SampleEntries();
    // Zero is the plan alone, and each further round adds one entry to the same journal. Six
    // entries give seven states for each plan.
    for (std::size_t made = 0; made <= entries.size(); ++made) {
      if (made > 0) {
        ASSERT_FALSE(AddEntry(journal, entries[made - 1]).has_value());
      }
      const std::string text = FormatJournal(journal);
      const JournalReading reading = ParseJournal(text);
      ASSERT_FALSE(reading.damaged) << plan.what << ", " << made << " entries: " << reading.problem;
      EXPECT_EQ(reading.journal, journal) << plan.what << ", " << made << " entries";
      // With no cut line, the complete part reaches to the last byte. A shorter length would mean
      // that a whole line had been dropped.
      EXPECT_EQ(reading.completeLength, text.size());
      EXPECT_FALSE(reading.cutLineIgnored);
    }
  }
  const std::string oddText = FormatJournalPlan(plans.back().journal);
  // The space becomes %20, the percent sign %25 and the two high bytes %81 and %9A, while
  // backslashes stay as they are. The round trip alone would not show which form was written.
  EXPECT_NE(oddText.find("home C:\\MY%20RA\\100%25\\%81%9A\\\n"), std::string::npos) << oddText;
}

// A crash while an entry is appended leaves its line without a line end:
// the entry was never made, its step never taken, and the rest is read.
TEST(SaveJournalText, ACutLastEntryIsLeftOutAndTheRestIsRead) {
  const std::vector<JournalEntry> entries = SampleEntries();
  SaveJournal journal = SamplePlan();
  std::string text = SamplePlanText;
  for (const JournalEntry& entry : entries) {
    const std::string line = FormatJournalEntry(entry);
    // Every cut: one byte of the line up to all of it but its line end.
    for (std::size_t kept = 1; kept < line.size(); ++kept) {
      const JournalReading reading = ParseJournal(text + line.substr(0, kept));
      ASSERT_FALSE(reading.damaged) << line.substr(0, kept) << ": " << reading.problem;
      EXPECT_EQ(reading.journal, journal) << line.substr(0, kept);
      // The complete part ends where the last whole line ends, so the cut bytes lie outside it.
      EXPECT_EQ(reading.completeLength, text.size());
      EXPECT_TRUE(reading.cutLineIgnored);
    }
    // Added only after all cuts of its line were tried, so the next entry is cut behind a journal
    // that already holds this one.
    ASSERT_FALSE(AddEntry(journal, entry).has_value());
    text += line;
  }
  // What is left of a longer line that a shorter entry was written over is
  // a cut last line too.
  const std::string overwritten = SamplePlanText + "done files.bak-kept\nDB7.HDR FDB9.HDR";
  // Had the leftover ended in a line end, it would be a line of its own and be refused as damage.
  // Without one it is ignored, and the entry before it stands.
  const JournalReading reading = ParseJournal(overwritten);
  ASSERT_FALSE(reading.damaged) << reading.problem;
  EXPECT_TRUE(reading.journal.filesBakKept);
  EXPECT_FALSE(reading.journal.filesRaWritten);
  EXPECT_TRUE(reading.cutLineIgnored);
}

// The plan is on the disk whole before the journal bears its name: a
// journal that ends inside it, cut or not, is damaged.
TEST(SaveJournalText, AJournalThatEndsInsideItsPlanIsDamaged) {
  // Runs up to the plan without its final line end. A cut line is forgiven among the entries but
  // not here, since the rest of the plan cannot be known.
  for (std::size_t kept = 0; kept < SamplePlanText.size(); ++kept) {
    const JournalReading reading = ParseJournal(SamplePlanText.substr(0, kept));
    EXPECT_TRUE(reading.damaged) << "cut after " << kept << " bytes";
    EXPECT_FALSE(reading.problem.empty());
  }
  EXPECT_EQ(ParseJournal("").problem, "the journal is empty");
  // A cut inside a line names the line and what was being read. The next check ends the text after
  // a whole line, so there is no line to name and only the missing part is given.
  EXPECT_EQ(ParseJournal(SamplePlanText.substr(0, SamplePlanText.size() - 1)).problem,
            "line 8: the journal ends inside its plan, at position 3");
  EXPECT_EQ(ParseJournal(SamplePlanText.substr(0, SamplePlanText.find("positions"))).problem,
            "the journal ends before its positions");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SaveJournalText, DamageIsRefusedWithWhatAndWhere) {
  const std::string whole = SamplePlanText + SampleEntryText;
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {Replaced(whole, "version 1", "version 2"),
       "line 1: a journal of another version (2; this is 1)"},
      {"QUORVEL.JNL\n" + whole.substr(whole.find('\n') + 1), "line 1: not a QUORVEL journal"},
      {Replaced(whole, "\n", "\r\n"),
       "line 1: byte 0x0D (a carriage return) where only printable text belongs"},
      {Replaced(whole, "C:\\RA\\\n", std::string("C:\\R\0A\\\n", 8)),
       "line 2: byte 0x00 where only printable text belongs"},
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
      {Replaced(whole, "positions 3", "positions  3"), "line 5: a stray space"},
      {Replaced(whole, "positions 3", "positions 10000"), "line 5: count of positions 10000 is out of range"},
      {Replaced(whole, "positions 3", "positions 03"), "line 5: \"03\" is not a count of positions"},
      {Replaced(whole, "positions 3", "positions 4"), "line 9: \"position\" expected"},
      {Replaced(SamplePlanText, "positions 3", "positions 4"), "the journal ends before its position 4"},
      {Replaced(whole, "positions 3", "positions 2"), "line 8: not understood"},
      {Replaced(whole, "position 2 empty", "position 3 empty"),
       "line 7: position 3 where position 2 is due"},
      {Replaced(whole, "position 2 empty", "position 1 empty"),
       "line 7: position 1 where position 2 is due"},
      {Replaced(whole, "position 2 empty", "position 2 vacant"),
       "line 7: a position is either \"empty\" or \"record R area A\""},
      {Replaced(whole, "record 2 area 7", "record 0 area 7"),
       "the plan: position 1: record 0 is out of range (1 to 65533)"},
      {Replaced(whole, "record 2 area 7", "record 65534 area 7"), "line 6: record 65534 is out of range"},
      {Replaced(whole, "record 2 area 7", "record -2 area 7"), "line 6: \"-2\" is not a record"},
      {Replaced(whole, "record 2 area 7", "record 2 area 65536"), "line 6: area 65536 is out of range"},
      {Replaced(whole, "record 2 area 7", "record 2 area 0"), "the plan: position 1: area number 0"},
      {Replaced(whole, "record 1 area 3", "record 2 area 3"),
       "the plan: positions 1 and 3 both hold record 2"},
      {Replaced(whole, "record 1 area 3", "record 1 area 7"),
       "the plan: positions 1 and 3 both hold area 7"},
      {Replaced(whole, "numbered yes", "numbered no"),
       "the plan: position 1: area 7 is not its record 2, yet FILES.RA numbers no area"},
      {Replaced(whole, "done files.bak-kept\n", ""),
       "line 9: FILES.RA written before FILES.BAK kept"},
      {Replaced(whole, "done files.ra-written\n", "done files.bak-kept\n"),
       "line 10: FILES.BAK kept a second time"},
      {Replaced(whole, "renames HDR FDB3.HDR FDB7.HDR\n", ""),
       "line 11: the IDX renames before the HDR renames"},
      {Replaced(whole, "renames TXT\n", "renames TXT\nrenames IDX FDB9.IDX\n"),
       "line 14: the IDX renames after the TXT renames"},
      {Replaced(whole, "renames IDX FDB3.IDX fdb7.idx\n", "renames IDX FDB3.IDX\nrenames IDX FDB3.IDX\n"),
       "line 13: \"FDB3.IDX\" is listed twice"},
      {whole + "done copy-begun\n", "line 15: the copy pass begun after the copy pass began"},
      {Replaced(whole, "done files.ra-written", "done everything"),
       "line 10: no step is called \"everything\""},
      {Replaced(whole, "renames TXT", "renames BAK"), "line 13: no kind of file is called \"BAK\""},
      {Replaced(whole, "FDB7.HDR", "FDB7.IDX"), "line 11: \"FDB7.IDX\" is no FDB*.HDR file"},
      {Replaced(whole, "FDB7.HDR", "FDB7.HDR.OLD"), "line 11: \"FDB7.HDR.OLD\" is no FDB*.HDR file"},
      {Replaced(whole, "FDB7.HDR", "..%2FFDB7.HDR"), "line 11: \"../FDB7.HDR\" is no FDB*.HDR file"},
      {Replaced(whole, "FDB7.HDR", "fdb3.hdr"), "line 11: \"fdb3.hdr\" is listed twice"},
      {Replaced(whole, "done copy-begun\n", "\n"), "line 14: an empty line"},
      {Replaced(whole, "done copy-begun", "done copy-begun "), "line 14: a stray space"},
      {whole + "frobnicate\n", "line 15: not understood"},
      // Damage comes first: a cut last line does not hide it.
      {Replaced(whole, "done copy-begun\n", "done everything\ndone co"),
       "line 14: no step is called \"everything\""},
  };
  for (const Case& c : cases) {
    const JournalReading reading = ParseJournal(c.text);
    // The expected problem doubles as the label of the case, since each one differs in its text or
    // in the edit behind it.
    EXPECT_TRUE(reading.damaged) << c.problem;
    EXPECT_EQ(reading.problem, c.problem);
    EXPECT_EQ(reading.journal, SaveJournal{}) << c.problem;  // nothing half read is handed on
  }
}

// A pass that finds more to move after its listed names lists them in a
// further line of its kind; they add to its list.
TEST(SaveJournalText, FurtherNamesOfTheLastRenamePassAddToItsList) {
  const std::string text = SamplePlanText +
                           "done files.bak-kept\n"
                           "done files.ra-written\n"
                           "renames HDR FDB3.HDR\n"
                           "renames HDR\n"
                           "renames HDR FDB7.HDR\n";
  // The bare "renames HDR" in the middle adds nothing and is still accepted. Repeating a kind is
  // allowed only while no later kind has been listed, as the damage case with IDX after TXT shows.
  const JournalReading reading = ParseJournal(text);
  ASSERT_FALSE(reading.damaged) << reading.problem;
  EXPECT_EQ(reading.journal.renames[0], (std::vector<std::string>{"FDB3.HDR", "FDB7.HDR"}));
  // No IDX line was read, so there is no list at all. That differs from a list with no names,
  // which means the pass was listed and had nothing to move.
  EXPECT_FALSE(reading.journal.renames[1].has_value());
  // Written back, the list is one line.
  EXPECT_EQ(FormatJournal(reading.journal),
            SamplePlanText + "done files.bak-kept\ndone files.ra-written\nrenames HDR FDB3.HDR FDB7.HDR\n");
}

TEST(SaveJournalText, AnEntryOutOfTurnIsRefusedAndChangesNothing) {
  SaveJournal journal = SamplePlan();
  const SaveJournal before = journal;
  // The journal has made no entry yet, so the refusal names the first step that is missing, not
  // the one directly before the copy pass.
  EXPECT_EQ(AddEntry(journal, Step(JournalStep::CopyBegun)),
            "the copy pass begun before FILES.BAK kept");
  ASSERT_FALSE(AddEntry(journal, Step(JournalStep::FilesBakKept)).has_value());
  ASSERT_FALSE(AddEntry(journal, Step(JournalStep::FilesRaWritten)).has_value());
  const SaveJournal written = journal;
  // The entry comes at the right time and only its name is wrong, so this reaches the name check
  // and not the order check.
  EXPECT_EQ(AddEntry(journal, Renames(FdbKind::Header, {"FDB1.TXT"})),
            "\"FDB1.TXT\" is no FDB*.HDR file");
  EXPECT_EQ(journal, written);
  // Shows that accepted entries do alter the journal; otherwise the comparison above would hold
  // even if AddEntry did nothing.
  EXPECT_NE(before, written);
}

TEST(SaveJournalText, APlanTheReaderWouldRefuseIsNamed) {
  struct Case {
    const char* what;
    void (*change)(SaveJournal&);
    const char* problem;
  };
  // Each change breaks a single rule of an otherwise valid plan. The 10000 positions are all
  // empty, so no record or area can be repeated and only the count is at fault. 0xFFFE is 65534,
  // one above the highest record.
  const Case cases[] = {
      {"fine", [](SaveJournal&) {}, ""},
      {"no file base", [](SaveJournal& j) { j.fileBase.clear(); },
       "the file base \"\" does not end in a backslash"},
      {"too many positions", [](SaveJournal& j) { j.positions.assign(10000, Empty); },
       "10000 positions, more than the 9999 a list holds"},
      {"a marker as record", [](SaveJournal& j) { j.positions[0] = At(0xFFFE, 7); },
       "position 1: record 65534 is out of range (1 to 65533)"},
  };
  for (const Case& c : cases) {
    // A new plan for each case keeps one change from carrying over into the next.
    SaveJournal journal = SamplePlan();
    c.change(journal);
    // PlanProblem returns nothing for a good plan, which value_or turns into the empty text of the
    // "fine" case. Its messages lack the "the plan:" that ParseJournal puts before them.
    EXPECT_EQ(PlanProblem(journal).value_or(""), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace quorvel

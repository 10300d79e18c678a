/*
 * Holds the rules that a save's plan and its progress entries must meet, and turns both into the
 * journal's text. PlanProblem judges a plan by itself; AddEntry judges an entry against the plan
 * and the entries already made, so the plan must be complete before the first entry is added. The
 * table row of a step decides the words of its line, the values it takes and when it counts as
 * done. The order of the entries carries meaning: the last one shows how far the save got.
 */
#include "writeback/journal/save_journal.h"

#include <algorithm>
#include <set>
#include <utility>

#include "areas/area_list.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_wildcard.h"
#include "writeback/journal/journal_fields.h"

namespace quorvel {

namespace {

using namespace journal_fields;

// Takes the values as KeptCopyValues gives them. Another count, or one value that does not parse,
// gives nothing at all, never half a copy.
std::optional<KeptCopy> ParsedKeptCopy(const std::vector<std::string>& values) {
  if (values.size() != 2) return std::nullopt;
  // The largest 64-bit number, 18446744073709551615, has 20 digits.
  const auto size = ParsedDecimal(values[0], 20, UINT64_MAX);
  const auto crc = ParsedHex8(values[1]);
  if (!size || !crc) return std::nullopt;
  return KeptCopy{*size, *crc};
}

// The names a rename pass may list: what its pattern FDB*.<kind> matches,
// each once in any case (the check before the save refuses two names that
// differ only in case).
std::optional<std::string> NamesProblem(FdbKind kind, const std::vector<std::string>& names) {
  const std::string pattern = "FDB*." + std::string(FdbKindName(kind));
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (!WildcardMatches(pattern, name)) {
      return "\"" + Escaped(name) + "\" is no " + pattern + " file";
    }
    // The set holds upper-cased names, so fdb3.hdr after FDB3.HDR is refused; the message shows
    // the name as it was listed.
    if (!seen.insert(AsciiUpperCased(name)).second) {
      return "\"" + Escaped(name) + "\" is listed twice";
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> KeptCopyValues(const KeptCopy& copy) {
  return {std::to_string(copy.size), Hex8(copy.crc)};
}

std::optional<KeptCopy> SaveJournal::KeptCopyOf(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
    // The first entry of the step decides, as AddEntry lets only a rename pass have several.
    // Values that do not parse give the same answer as no entry.
    if (entry.step == step) return ParsedKeptCopy(entry.values);
  }
  return std::nullopt;
}

bool SaveJournal::Has(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
    if (entry.step == step) return true;
  }
  return false;
}

bool SaveJournal::CountsDone(const SaveStepRow& row) const {
  switch (row.doneWhen) {
    case DoneWhen::OwnEntry: return Has(row.step);
    case DoneWhen::LaterEntry: break;
  }
  // Entries follow the table's order, so the last one alone tells whether the save got past this
  // row. An entry of the row's own step is not enough here, and an empty journal counts nothing
  // done.
  return !entries.empty() && PlaceOf(entries.back().step) > PlaceOf(row.step);
}

std::vector<std::string> SaveJournal::NamesListed(SaveStepId step) const {
  std::vector<std::string> names;
  for (const JournalEntry& entry : entries) {
    if (entry.step == step) names.insert(names.end(), entry.values.begin(), entry.values.end());
  }
  return names;
}

std::optional<std::string> AddEntry(SaveJournal& journal, const JournalEntry& entry) {
  const SaveStepRow& row = RowOf(entry.step);
  const std::string words(row.entry);
  // A row without entry text has no line in the journal, so there is nothing an entry for it could
  // be written as.
  if (row.entry.empty()) return "a step that the journal never records";
  if (!Applies(row, journal.plan)) return words + ", yet the plan leaves that file alone";
  if (row.values == EntryValues::None && !entry.values.empty()) return words + " with values";
  if (row.values == EntryValues::KeptCopy && !ParsedKeptCopy(entry.values)) {
    return words + " without a size and a CRC-32 of eight hexadecimal digits";
  }
  const std::size_t place = PlaceOf(entry.step);
  if (!journal.entries.empty()) {
    const SaveStepId lastStep = journal.entries.back().step;
    const std::size_t last = PlaceOf(lastStep);
    // A rename pass that finds more to move once its listed names are moved
    // lists those in another entry of its own, right after the first.
    if (place == last && row.values == EntryValues::Names) {
      // The new names are checked together with those of the pass's earlier entries: FDB3.HDR in
      // the first entry and again in the second is refused, though each list is fine alone.
      std::vector<std::string> names = journal.NamesListed(entry.step);
      names.insert(names.end(), entry.values.begin(), entry.values.end());
      if (auto problem = NamesProblem(row.kind, names)) return problem;
      journal.entries.push_back(entry);
      return std::nullopt;
    }
    if (place == last) return words + " a second time";
    if (place < last) return words + " after " + std::string(RowOf(lastStep).entry);
  }
  // No recorded step between the last one and this one is left out.
  for (std::size_t between = journal.entries.empty() ? 0 : PlaceOf(journal.entries.back().step) + 1;
       between < place; ++between) {
    // With the last entry at place 2 and this one at place 5, rows 3 and 4 are looked at. Without
    // entries the search starts at row 0, so a first entry must be the first recorded step that
    // applies to the plan.
    const SaveStepRow& skipped = SaveTable()[between];
    if (!skipped.entry.empty() && Applies(skipped, journal.plan)) {
      return words + " before " + std::string(skipped.entry);
    }
  }
  // Reached only for the first entry of a pass, as further ones returned above. An empty list of
  // names passes.
  if (row.values == EntryValues::Names) {
    if (auto problem = NamesProblem(row.kind, entry.values)) return problem;
  }
  journal.entries.push_back(entry);
  return std::nullopt;
}

std::optional<std::string> PlanProblem(const SavePlan& plan) {
  // An empty home is allowed, and is written as the bare word "home"; an empty file base is
  // refused below.
  if (!plan.raHome.empty() && plan.raHome.back() != '\\') {
    return "the home \"" + Escaped(plan.raHome) + "\" does not end in a backslash";
  }
  if (plan.fileBase.empty() || plan.fileBase.back() != '\\') {
    return "the file base \"" + Escaped(plan.fileBase) + "\" does not end in a backslash";
  }
  if (plan.filesRdxThere && !plan.numbersAreas) return "a FILES.RDX kept, yet FILES.RA numbers no area";
  if (plan.positions.size() > MaxPositions) {
    return Number(static_cast<std::uint32_t>(plan.positions.size())) +
           " positions, more than the " + Number(MaxPositions) + " a list holds";
  }
  std::set<std::pair<std::uint16_t, std::size_t>> records;  // record, position
  std::set<std::pair<std::uint16_t, std::size_t>> areas;    // area, position
  for (std::size_t i = 0; i < plan.positions.size(); ++i) {
    const PlannedPosition& at = plan.positions[i];
    // An empty position holds nothing to check, but still uses up its number.
    if (!at) continue;
    const std::string position = "position " + Number(static_cast<std::uint32_t>(i + 1));
    if (at->oldRecord < 1 || at->oldRecord > MaxRecords) {
      return position + ": record " + Number(at->oldRecord) + " is out of range (1 to " +
             Number(MaxRecords) + ")";
    }
    if (at->oldAreaNumber < 1) return position + ": area number 0";
    if (!plan.numbersAreas && at->oldAreaNumber != at->oldRecord) {
      return position + ": area " + Number(at->oldAreaNumber) + " is not its record " +
             Number(at->oldRecord) + ", yet FILES.RA numbers no area";
    }
    // Positions are stored counting from 1, so {record, 0} sorts before every pair of that record
    // and lower_bound lands on the pair if there is one. With {2, 1} stored, record 2 at position
    // 3 is reported as held by positions 1 and 3.
    const auto sameRecord = records.lower_bound({at->oldRecord, 0});
    if (sameRecord != records.end() && sameRecord->first == at->oldRecord) {
      return "positions " + Number(static_cast<std::uint32_t>(sameRecord->second)) + " and " +
             Number(static_cast<std::uint32_t>(i + 1)) + " both hold record " +
             Number(at->oldRecord);
    }
    records.insert({at->oldRecord, i + 1});
    const auto sameArea = areas.lower_bound({at->oldAreaNumber, 0});
    if (sameArea != areas.end() && sameArea->first == at->oldAreaNumber) {
      return "positions " + Number(static_cast<std::uint32_t>(sameArea->second)) + " and " +
             Number(static_cast<std::uint32_t>(i + 1)) + " both hold area " +
             Number(at->oldAreaNumber);
    }
    areas.insert({at->oldAreaNumber, i + 1});
  }
  if (!IsSavedAt(plan.savedAt)) {
    // Shown as written, its one blank too.
    const std::size_t blank = std::min(plan.savedAt.find(' '), plan.savedAt.size());
    // Without a blank, min turns find's npos into the length: the whole text is escaped and
    // nothing follows. Only the first blank is kept as it is.
    const std::string shown = Escaped(plan.savedAt.substr(0, blank)) +
                              (blank < plan.savedAt.size() ? " " + Escaped(plan.savedAt.substr(blank + 1)) : "");
    return "the time \"" + shown + "\" is not YYYY-MM-DD HH:MM:SS";
  }
  if (plan.users.Changes() && plan.users.directory.back() != '\\') {
    return "the message base \"" + Escaped(plan.users.directory) + "\" does not end in a backslash";
  }
  const PlannedFailedScan& failedScan = plan.failedScan;
  if (failedScan.Changes()) {
    const std::size_t to = failedScan.to;
    // `to` counts from 1, and its range must be tested before it serves as an index.
    // FailedScanArea 7 may become 3 only when position 3 holds old area 7.
    if (to < 1 || to > plan.positions.size() || !plan.positions[to - 1] ||
        plan.positions[to - 1]->oldAreaNumber != failedScan.from) {
      return "FailedScanArea " + Number(failedScan.from) + " is not area " + Number(failedScan.to) +
             " of the new order";
    }
    if (failedScan.from == failedScan.to) {
      return "FailedScanArea " + Number(failedScan.from) + " keeps its number, yet CONFIG.RA changes";
    }
  } else if (failedScan.to != 0) {
    // The text of an unchanged scan is only "failedscan unchanged", so a new number held here
    // would be lost in writing.
    return "FailedScanArea 0 becomes " + Number(failedScan.to);
  }
  return std::nullopt;
}

// Checks nothing itself: whether the plan may be written is PlanProblem's to say.
std::string FormatJournalPlan(const SavePlan& plan) {
  std::string text = Line(FirstLine());
  text += Line(plan.raHome.empty() ? std::string("home") : "home " + Escaped(plan.raHome));
  text += Line("filebase " + Escaped(plan.fileBase));
  text += Line(std::string("numbered ") + (plan.numbersAreas ? "yes" : "no"));
  text += Line(std::string("filesrdx ") + (plan.filesRdxThere ? "there" : "none"));
  text += Line("positions " + Number(static_cast<std::uint32_t>(plan.positions.size())));
  for (std::size_t i = 0; i < plan.positions.size(); ++i) {
    const PlannedPosition& at = plan.positions[i];
    std::string line = "position " + Number(static_cast<std::uint32_t>(i + 1));
    if (at) {
      line += " record " + Number(at->oldRecord) + " area " + Number(at->oldAreaNumber);
    } else {
      line += " empty";
    }
    text += Line(line);
  }
  // Written without escaping, so that the blank between date and time stays; PlanProblem has to
  // have accepted its form.
  text += Line("saved " + plan.savedAt);
  text += Line("users " + (plan.users.Changes() ? "in " + Escaped(plan.users.directory) : "unchanged"));
  text += Line(plan.failedScan.Changes() ? "failedscan " + Number(plan.failedScan.from) + " to " +
                                               Number(plan.failedScan.to)
                                         : std::string("failedscan unchanged"));
  return text;
}

std::string FormatJournalEntry(const JournalEntry& entry) {
  std::string text(RowOf(entry.step).entry);
  // A single space parts the values, and escaping leaves none inside them, so a line can be split
  // at its spaces again.
  for (const std::string& value : entry.values) text += " " + Escaped(value);
  return Line(text);
}

std::string FormatJournal(const SaveJournal& journal) {
  std::string text = FormatJournalPlan(journal.plan);
  // The result equals the plan's text with each entry's line appended in turn, which is how the
  // file grows during a save.
  for (const JournalEntry& entry : journal.entries) text += FormatJournalEntry(entry);
  return text;
}

}  // namespace quorvel

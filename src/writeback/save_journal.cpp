/*
 * Turns a save's plan and the entries of its finished or running steps into text lines, and reads
 * such text back. On the way out, `FormatJournalPlan` and `FormatJournalEntry` pass their lines
 * through `Line`, which adds a CRC-32. On the way in, `ParseJournal` hands the text to a
 * `JournalReader`, which reads the plan first, has `PlanProblem` check it as a whole, and then
 * gives the entries one by one to `AddEntry`. `AddEntry` judges an entry by the plan and the step
 * table, so the plan must be in the journal before the first entry is added. The writing and
 * reading halves share their layout only by convention: a change to one needs the same change in
 * the other.
 */
#include "writeback/save_journal.h"

#include <algorithm>
#include <set>
#include <utility>

#include "areas/area_list.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_wildcard.h"
#include "writeback/crc32.h"

namespace quorvel {

namespace {

// The largest area number a 16-bit field holds; `ReadPlan` and `ReadFailedScan` check against it
// before they narrow a number to `std::uint16_t`.
constexpr std::uint32_t MaxArea = 0xFFFF;
constexpr std::string_view FirstLinePrefix = "QUORVEL.JNL version ";
constexpr std::string_view ChecksumLead = " crc=";
// Four bits a digit, so eight digits hold a whole CRC-32.
constexpr std::size_t ChecksumDigits = 8;

std::string FirstLine() { return std::string(FirstLinePrefix) + std::to_string(JournalVersion); }

std::string Number(std::uint32_t value) { return std::to_string(value); }

// Exactly eight digits, padded with zeros: 0x1AF gives "000001AF". The reader relies on this fixed
// width to find the checksum at the end of a line.
std::string Hex8(std::uint32_t value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text(ChecksumDigits, '0');
  // Filled from the right, lowest four bits first. The test comes before the decrement, so `i`
  // runs from 7 down to 0 and the unsigned index never wraps inside the body.
  for (std::size_t i = ChecksumDigits; i-- > 0; value >>= 4) text[i] = Hex[value & 15];
  return text;
}

// A line as it stands in the file: its text, its checksum, the line end.
std::string Line(std::string_view text) {
  // The CRC covers the text alone, not " crc=" nor the line end; `TakeLine` cuts the same part off
  // before it computes the CRC again.
  return std::string(text) + std::string(ChecksumLead) + Hex8(Crc32(text)) + "\n";
}

// The blank lies just below '!', so it is escaped too: fields are split at blanks, and a blank
// inside a value would otherwise make two fields of it. '%' is escaped because it starts an escape
// itself.
bool NeedsEscape(unsigned char c) { return c < '!' || c > '~' || c == '%'; }

// Makes one field of printable ASCII out of any bytes: "A B%" becomes "A%20B%25". `Unescaped`
// turns it back.
std::string Escaped(std::string_view value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : value) {
    // Where `char` is signed, a byte from 0x80 up is negative; without the cast, the shift below
    // would give an index outside `Hex`.
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      text.push_back(c);
      continue;
    }
    text.push_back('%');
    text.push_back(Hex[byte >> 4]);
    text.push_back(Hex[byte & 15]);
  }
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Gives nothing if a '%' is not followed by two hexadecimal digits. Digits in lower case are
// accepted here, though `Escaped` writes upper case.
std::optional<std::string> Unescaped(std::string_view field) {
  std::string value;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      value.push_back(field[i]);
      continue;
    }
    // The second digit stands at `i + 2` and must lie inside the field: "%4" has size 2 and is
    // refused, "%41" has size 3 and passes.
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = HexDigit(field[i + 1]);
    const int low = HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    value.push_back(static_cast<char>(high * 16 + low));
    // With the loop's own step this passes over three characters, the '%' and its two digits.
    i += 2;
  }
  return value;
}

// A decimal number as the journal writes it: digits only, no leading zero.
std::optional<std::uint32_t> ParsedNumber(std::string_view field) {
  // Six digits give at most 999999, so the sum below cannot overflow 32 bits. The range that a
  // certain number must keep is checked by `Value`.
  if (field.empty() || field.size() > 6) return std::nullopt;
  // "0" alone passes, "007" does not, so a number has one spelling only.
  if (field.size() > 1 && field.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// A decimal number of up to `digits` digits, no leading zero, at most `most`.
std::optional<std::uint64_t> ParsedDecimal(std::string_view field, std::size_t digits,
                                           std::uint64_t most) {
  if (field.empty() || field.size() > digits) return std::nullopt;
  if (field.size() > 1 && field.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// Eight hexadecimal digits in upper case, as Hex8 writes them.
std::optional<std::uint32_t> ParsedHex8(std::string_view field) {
  if (field.size() != ChecksumDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    const int digit = HexDigit(c);
    // `HexDigit` takes lower case as well, so it has to be turned away here.
    if (digit < 0 || (c >= 'a' && c <= 'f')) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Reads the values in the order `KeptCopyValues` writes them: the size, then the CRC. `AddEntry`
// uses it as a check and `KeptCopyOf` to get at the numbers, so both agree on what is well formed.
std::optional<KeptCopy> ParsedKeptCopy(const std::vector<std::string>& values) {
  if (values.size() != 2) return std::nullopt;
  const auto size = ParsedDecimal(values[0], 20, UINT64_MAX);
  const auto crc = ParsedHex8(values[1]);
  if (!size || !crc) return std::nullopt;
  return KeptCopy{*size, *crc};
}

// "YYYY-MM-DD HH:MM:SS" with each part in its range.
bool IsSavedAt(std::string_view text) {
  if (text.size() != 19) return false;
  // A 'd' stands for any digit; the other characters must be there as they are. The size test
  // above keeps `text[i]` in bounds.
  constexpr std::string_view Shape = "dddd-dd-dd dd:dd:dd";
  for (std::size_t i = 0; i < Shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (Shape[i] == 'd' ? !digit : text[i] != Shape[i]) return false;
  }
  // Reads two digits as a number. It is called only after the loop has found digits at these
  // places: month at 5, day at 8, hour at 11, minute at 14, second at 17.
  auto part = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  // The parts are checked one by one, not against each other; a second of 60, as in a leap second,
  // is accepted.
  return part(5) >= 1 && part(5) <= 12 && part(8) >= 1 && part(8) <= 31 && part(11) <= 23 &&
         part(14) <= 59 && part(17) <= 60;
}

// Split at single spaces; two spaces in a row, or one at either end, give
// an empty field, which no line has.
std::vector<std::string_view> Fields(std::string_view line) {
  // The fields are views into `line` and last no longer than its text. There is at least one,
  // since even an empty line gives one empty field; `Keyword` counts on that when it looks at
  // `fields[0]`.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    // At the last field `space` is npos and the count comes out far too large, which `substr` cuts
    // to the end of the line.
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return fields;
}

// The row whose entry's line begins with `words`.
const SaveStepRow* RowWithEntry(std::string_view words) {
  for (const SaveStepRow& row : SaveTable()) {
    // A row with empty words stands for a step that the journal does not record, so it is never a
    // match.
    if (!row.entry.empty() && row.entry == words) return &row;
  }
  return nullptr;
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
    // `second` is false when the upper-cased name is in the set already, so "fdb1" and "FDB1" with
    // the same extension count as one name. DOS would take them for the same file.
    if (!seen.insert(AsciiUpperCased(name)).second) {
      return "\"" + Escaped(name) + "\" is listed twice";
    }
  }
  return std::nullopt;
}

}  // namespace

// The values of an entry that records a kept copy, size first. `ParsedKeptCopy` reads them back by
// position, so the order must stay.
std::vector<std::string> KeptCopyValues(const KeptCopy& copy) {
  return {std::to_string(copy.size), Hex8(copy.crc)};
}

// Looks at the first entry of the step, which is the only one in a journal built by `AddEntry`, as
// that refuses a second entry for a step without names. Gives nothing if the step has no entry or
// its values are malformed.
std::optional<KeptCopy> SaveJournal::KeptCopyOf(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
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

// For a step marked `OwnEntry`, its entry is the proof. For one marked `LaterEntry`, its own entry
// is not enough: an entry of a row further down the table must follow. Looking at the last entry
// suffices, because `AddEntry` keeps the entries in table order.
bool SaveJournal::CountsDone(const SaveStepRow& row) const {
  switch (row.doneWhen) {
    case DoneWhen::OwnEntry: return Has(row.step);
    case DoneWhen::LaterEntry: break;
  }
  return !entries.empty() && PlaceOf(entries.back().step) > PlaceOf(row.step);
}

// A rename pass may have several entries; their names are joined in the order of the entries.
std::vector<std::string> SaveJournal::NamesListed(SaveStepId step) const {
  std::vector<std::string> names;
  for (const JournalEntry& entry : entries) {
    if (entry.step == step) names.insert(names.end(), entry.values.begin(), entry.values.end());
  }
  return names;
}

// Appends `entry` if it may come next, and returns nothing. Otherwise it returns what is wrong,
// worded to stand after a line number, and leaves the journal as it was.
std::optional<std::string> AddEntry(SaveJournal& journal, const JournalEntry& entry) {
  const SaveStepRow& row = RowOf(entry.step);
  const std::string words(row.entry);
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
      // The names listed before and the new ones are checked together, so that a name from an
      // earlier entry cannot be listed again in a later one.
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
    // With the last entry at place 3 and this one at place 6, rows 4 and 5 are looked at; with no
    // entry yet, the look starts at row 0.
    const SaveStepRow& skipped = SaveTable()[between];
    // Only a row that has an entry and that this plan calls for counts as left out; the others may
    // be passed over.
    if (!skipped.entry.empty() && Applies(skipped, journal.plan)) {
      return words + " before " + std::string(skipped.entry);
    }
  }
  if (row.values == EntryValues::Names) {
    if (auto problem = NamesProblem(row.kind, entry.values)) return problem;
  }
  journal.entries.push_back(entry);
  return std::nullopt;
}

// Checks what no single line can show, such as whether two positions share a record. Returns the
// first problem found, or nothing.
std::optional<std::string> PlanProblem(const SavePlan& plan) {
  // File names are put straight behind a directory, so the backslash must be there. The home may
  // be empty, the file base may not.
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
    // An empty position holds no area and takes no part in the checks, but it still counts in the
    // numbering.
    if (!at) continue;
    const std::string position = "position " + Number(static_cast<std::uint32_t>(i + 1));
    if (at->oldRecord < 1 || at->oldRecord > MaxRecords) {
      return position + ": record " + Number(at->oldRecord) + " is out of range (1 to " +
             Number(MaxRecords) + ")";
    }
    if (at->oldAreaNumber < 1) return position + ": area number 0";
    // Where FILES.RA numbers no area, the record number is the area number, so the two must be
    // equal.
    if (!plan.numbersAreas && at->oldAreaNumber != at->oldRecord) {
      return position + ": area " + Number(at->oldAreaNumber) + " is not its record " +
             Number(at->oldRecord) + ", yet FILES.RA numbers no area";
    }
    // Positions start at 1, so a search for {record, 0} lands on the first pair with that record,
    // if there is one. If position 2 stored {7, 2} and position 5 holds record 7 too, the search
    // for {7, 0} finds {7, 2}, and the message names positions 2 and 5.
    const auto sameRecord = records.lower_bound({at->oldRecord, 0});
    if (sameRecord != records.end() && sameRecord->first == at->oldRecord) {
      return "positions " + Number(static_cast<std::uint32_t>(sameRecord->second)) + " and " +
             Number(static_cast<std::uint32_t>(i + 1)) + " both hold record " +
             Number(at->oldRecord);
    }
    records.insert({at->oldRecord, i + 1});
    // The same search by area number: record numbers can all differ while two of them carry the
    // same area number.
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
    // `Escaped` would show the blank as %20, so the parts on either side of it are escaped apart.
    // With no blank, the first part is the whole text.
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
    // `to` is a position counted from 1. A change from 12 to 3 is right only if position 3,
    // `positions[2]`, holds old area 12. The tests on the range must come first, as they keep `to
    // - 1` inside the list.
    if (to < 1 || to > plan.positions.size() || !plan.positions[to - 1] ||
        plan.positions[to - 1]->oldAreaNumber != failedScan.from) {
      return "FailedScanArea " + Number(failedScan.from) + " is not area " + Number(failedScan.to) +
             " of the new order";
    }
    if (failedScan.from == failedScan.to) {
      return "FailedScanArea " + Number(failedScan.from) + " keeps its number, yet CONFIG.RA changes";
    }
  } else if (failedScan.to != 0) {
    return "FailedScanArea 0 becomes " + Number(failedScan.to);
  }
  return std::nullopt;
}

// Writes the lines in the order in which `ReadPlan` expects them. The number of positions goes
// ahead of the positions, so the reader knows where they end.
std::string FormatJournalPlan(const SavePlan& plan) {
  std::string text = Line(FirstLine());
  // An empty home is the bare word: "home " with a blank behind it would leave an empty last
  // field, which the reader refuses as a stray space.
  text += Line(plan.raHome.empty() ? std::string("home") : "home " + Escaped(plan.raHome));
  text += Line("filebase " + Escaped(plan.fileBase));
  text += Line(std::string("numbered ") + (plan.numbersAreas ? "yes" : "no"));
  text += Line(std::string("filesrdx ") + (plan.filesRdxThere ? "there" : "none"));
  text += Line("positions " + Number(static_cast<std::uint32_t>(plan.positions.size())));
  for (std::size_t i = 0; i < plan.positions.size(); ++i) {
    const PlannedPosition& at = plan.positions[i];
    // Gives "position 1 record 5 area 12" for a filled position and "position 2 empty" for an
    // empty one.
    std::string line = "position " + Number(static_cast<std::uint32_t>(i + 1));
    if (at) {
      line += " record " + Number(at->oldRecord) + " area " + Number(at->oldAreaNumber);
    } else {
      line += " empty";
    }
    text += Line(line);
  }
  // Not escaped: the blank between date and time splits it into two fields, which `ReadSavedAt`
  // joins again.
  text += Line("saved " + plan.savedAt);
  text += Line("users " + (plan.users.Changes() ? "in " + Escaped(plan.users.directory) : "unchanged"));
  text += Line(plan.failedScan.Changes() ? "failedscan " + Number(plan.failedScan.from) + " to " +
                                               Number(plan.failedScan.to)
                                         : std::string("failedscan unchanged"));
  return text;
}

std::string FormatJournalEntry(const JournalEntry& entry) {
  // The words of the entry must be two, parted by one blank, because `ReadEntry` finds the row by
  // the first two fields and takes the rest as values.
  std::string text(RowOf(entry.step).entry);
  for (const std::string& value : entry.values) text += " " + Escaped(value);
  return Line(text);
}

// The whole journal is the plan followed by the entries, so an entry can be added to an existing
// journal by appending its line.
std::string FormatJournal(const SaveJournal& journal) {
  std::string text = FormatJournalPlan(journal.plan);
  for (const JournalEntry& entry : journal.entries) text += FormatJournalEntry(entry);
  return text;
}

namespace {

// Reads one journal text from start to end. It keeps views into the text, which must outlive the
// reader, and `next_` only moves forward, so `Read` is meant to be called once. The reading
// methods return false once they have noted the problem in `reading_`, and their callers just pass
// that on.
class JournalReader {
 public:
  explicit JournalReader(std::string_view text) : text_(text) {
    std::size_t start = 0;
    // Only text closed by a line end becomes a line. "a\nb\nc" gives the lines "a" and "b", a
    // complete length of 4 and a cut line "c".
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
      lines_.push_back(text.substr(start, end - start));
    }
    // `start` now stands just behind the last line end, which is the length of the part made of
    // complete lines.
    reading_.completeLength = start;
    cutLine_ = start < text.size();
  }

  JournalReading Read() {
    if (text_.empty()) return Damaged("the journal is empty");
    if (!ReadPlan()) return reading_;
    while (next_ < lines_.size()) {
      if (!ReadEntry()) return reading_;
    }
    // A cut line behind a complete plan is no damage: it is left out, and the caller is told.
    // Inside the plan it is damage, which `NextLine` reports.
    reading_.cutLineIgnored = cutLine_;
    return reading_;
  }

 private:
  // Empties the journal, so that a half-read plan or list of entries does not reach the caller.
  // `completeLength` and `previousVersion` keep their values.
  JournalReading Damaged(std::string problem) {
    reading_.damaged = true;
    reading_.problem = std::move(problem);
    reading_.journal = SaveJournal{};
    return reading_;
  }

  bool Fail(std::string what) {
    // `TakeLine` has already moved `next_` past the line in hand, so `next_` is the number of that
    // line counted from 1.
    Damaged("line " + Number(static_cast<std::uint32_t>(next_)) + ": " + what);
    return false;
  }

  // The next line of the plan, checked to hold only what a journal writes.
  bool NextLine(std::string_view part, std::vector<std::string_view>* fields) {
    // No complete line is left. The line that is due would be number `next_ + 1`, as none has been
    // taken for it.
    if (next_ == lines_.size()) {
      const std::uint32_t line = static_cast<std::uint32_t>(next_ + 1);
      Damaged(cutLine_ ? "line " + Number(line) + ": the journal ends inside its plan, at " +
                             std::string(part)
                       : "the journal ends before its " + std::string(part));
      return false;
    }
    return TakeLine(fields);
  }

  bool TakeLine(std::vector<std::string_view>* fields) {
    // Moves on before any check, so that `Fail` names this line.
    std::string_view line = lines_[next_++];
    if (line.empty()) return Fail("an empty line");
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      // Comes before the checksum, so the messages further down quote printable text only. A file
      // with CR LF line ends stops here at its first line.
      if (byte < ' ' || byte > '~') {
        constexpr char Hex[] = "0123456789ABCDEF";
        std::string shown = "0x";
        shown.push_back(Hex[byte >> 4]);
        shown.push_back(Hex[byte & 15]);
        return Fail("byte " + shown + (byte == '\r' ? " (a carriage return)" : "") +
                    " where only printable text belongs");
      }
    }
    // The checksum first: a line it does not match is not read further.
    const std::size_t suffix = ChecksumLead.size() + ChecksumDigits;
    // The suffix is 5 + 8 = 13 characters. A line of just that length has no text in front of its
    // checksum and is refused as well.
    if (line.size() <= suffix || line.substr(line.size() - suffix, ChecksumLead.size()) != ChecksumLead) {
      return Fail("the line has no checksum");
    }
    const std::string_view written = line.substr(line.size() - ChecksumDigits);
    line = line.substr(0, line.size() - suffix);
    // Compared as text, so a checksum in lower case does not match even if its value is right.
    if (written != Hex8(Crc32(line))) {
      return Fail("its checksum " + std::string(written) + " does not match its text (" +
                  Hex8(Crc32(line)) + ")");
    }
    *fields = Fields(line);
    for (const std::string_view field : *fields) {
      if (field.empty()) return Fail("a stray space");
    }
    return true;
  }

  // `least` and `most` count the keyword itself: "home" with 1 to 2 fields has at most one value.
  bool Keyword(const std::vector<std::string_view>& fields, std::string_view word,
               std::size_t least, std::size_t most) {
    if (fields[0] != word) return Fail("\"" + std::string(word) + "\" expected");
    if (fields.size() < least || fields.size() > most) {
      return Fail("\"" + std::string(word) + "\" with the wrong number of values");
    }
    return true;
  }

  bool Name(std::string_view field, std::string* value) {
    std::optional<std::string> name = Unescaped(field);
    if (!name.has_value()) return Fail("a malformed %XX in \"" + std::string(field) + "\"");
    *value = std::move(*name);
    return true;
  }

  // Two different failures: for an area, "1234567" is too long to be read as a number at all,
  // while "70000" is a number but above 65535, so out of range.
  bool Value(std::string_view field, std::uint32_t most, std::string_view what,
             std::uint32_t* value) {
    const std::optional<std::uint32_t> number = ParsedNumber(field);
    if (!number.has_value()) {
      return Fail("\"" + std::string(field) + "\" is not a " + std::string(what));
    }
    if (*number > most) {
      return Fail(std::string(what) + " " + std::string(field) + " is out of range");
    }
    *value = *number;
    return true;
  }

  // The first line: this version's, or the previous one's, which has no
  // checksum.
  bool ReadFirstLine() {
    // With no complete line, the whole text is looked at, so a first line of version 1 is known
    // even without its line end.
    const std::string_view first = lines_.empty() ? text_ : lines_[0];
    // Must come before `NextLine`, which would refuse this line for its lack of a checksum. The
    // rest is compared whole, so "12" is not taken for version 1.
    if (first.substr(0, FirstLinePrefix.size()) == FirstLinePrefix &&
        first.substr(FirstLinePrefix.size()) == "1") {
      reading_.previousVersion = true;
      Damaged("a journal of version 1, written by " + std::string(PreviousJournalProgram) +
              ", which completes it (this program reads version " + Number(JournalVersion) + ")");
      return false;
    }
    std::vector<std::string_view> fields;
    if (!NextLine("its first line", &fields)) return false;
    // `NextLine` has found the checksum by now, so there are enough characters to cut off. The
    // line is compared whole, not field by field.
    const std::string_view line = lines_[0].substr(0, lines_[0].size() - ChecksumLead.size() - ChecksumDigits);
    if (line != FirstLine()) {
      if (line.substr(0, FirstLinePrefix.size()) == FirstLinePrefix) {
        return Fail("a journal of another version (" +
                    std::string(line.substr(FirstLinePrefix.size())) + "; this is " +
                    Number(JournalVersion) + ")");
      }
      return Fail("not a QUORVEL journal");
    }
    return true;
  }

  // Fills the plan in `reading_` as it goes; a failure on the way clears it again through
  // `Damaged`.
  bool ReadPlan() {
    SavePlan& plan = reading_.journal.plan;
    if (!ReadFirstLine()) return false;
    std::vector<std::string_view> fields;
    if (!NextLine("home", &fields) || !Keyword(fields, "home", 1, 2)) return false;
    // A lone "home" leaves `raHome` empty, as `FormatJournalPlan` writes it.
    if (fields.size() == 2 && !Name(fields[1], &plan.raHome)) return false;
    if (!NextLine("filebase", &fields) || !Keyword(fields, "filebase", 2, 2)) return false;
    if (!Name(fields[1], &plan.fileBase)) return false;
    if (!NextLine("numbered", &fields) || !Keyword(fields, "numbered", 2, 2)) return false;
    if (fields[1] != "yes" && fields[1] != "no") return Fail("\"numbered\" is neither yes nor no");
    plan.numbersAreas = fields[1] == "yes";
    if (!NextLine("filesrdx", &fields) || !Keyword(fields, "filesrdx", 2, 2)) return false;
    if (fields[1] != "there" && fields[1] != "none") return Fail("\"filesrdx\" is neither there nor none");
    plan.filesRdxThere = fields[1] == "there";
    std::uint32_t count = 0;
    if (!NextLine("positions", &fields) || !Keyword(fields, "positions", 2, 2)) return false;
    if (!Value(fields[1], MaxPositions, "count of positions", &count)) return false;
    for (std::uint32_t k = 1; k <= count; ++k) {
      // The bounds 3 and 6 let both forms through; the tests below then ask for exactly 3 or
      // exactly 6 fields.
      if (!NextLine("position " + Number(k), &fields) || !Keyword(fields, "position", 3, 6)) {
        return false;
      }
      std::uint32_t number = 0;
      if (!Value(fields[1], MaxPositions, "position", &number)) return false;
      // The numbers must run 1, 2, 3 without a gap, since the place in `positions` is all that is
      // kept of them.
      if (number != k) {
        return Fail("position " + Number(number) + " where position " + Number(k) + " is due");
      }
      if (fields.size() == 3 && fields[2] == "empty") {
        plan.positions.emplace_back();
        continue;
      }
      if (fields.size() != 6 || fields[2] != "record" || fields[4] != "area") {
        return Fail("a position is either \"empty\" or \"record R area A\"");
      }
      std::uint32_t record = 0;
      std::uint32_t area = 0;
      if (!Value(fields[3], MaxRecords, "record", &record)) return false;
      if (!Value(fields[5], MaxArea, "area", &area)) return false;
      plan.positions.push_back(
          MovedArea{static_cast<std::uint16_t>(record), static_cast<std::uint16_t>(area)});
    }
    // Evaluated from left to right, stopping at the first failure, which is the order of the lines
    // in the journal.
    if (!ReadSavedAt(plan) || !ReadUsers(plan.users) || !ReadFailedScan(plan.failedScan)) {
      return false;
    }
    if (std::optional<std::string> problem = PlanProblem(plan)) {
      // Reported without a line number, because such a problem can lie between several lines.
      Damaged("the plan: " + *problem);
      return false;
    }
    return true;
  }

  // "saved YYYY-MM-DD HH:MM:SS"
  bool ReadSavedAt(SavePlan& plan) {
    std::vector<std::string_view> fields;
    if (!NextLine("saved", &fields) || !Keyword(fields, "saved", 3, 3)) return false;
    // Only joined here; `PlanProblem` checks the shape and the ranges.
    plan.savedAt = std::string(fields[1]) + " " + std::string(fields[2]);
    return true;
  }

  // "users unchanged" or "users in DIRECTORY"
  bool ReadUsers(PlannedUsers& users) {
    std::vector<std::string_view> fields;
    if (!NextLine("users", &fields) || !Keyword(fields, "users", 2, 3)) return false;
    if (fields.size() == 2 && fields[1] == "unchanged") return true;
    if (fields.size() != 3 || fields[1] != "in") {
      return Fail("\"users\" is either \"unchanged\" or \"in DIRECTORY\"");
    }
    return Name(fields[2], &users.directory);
  }

  // "failedscan unchanged" or "failedscan A to B"
  bool ReadFailedScan(PlannedFailedScan& failedScan) {
    std::vector<std::string_view> fields;
    if (!NextLine("failedscan", &fields) || !Keyword(fields, "failedscan", 2, 4)) return false;
    if (fields.size() == 2 && fields[1] == "unchanged") return true;
    if (fields.size() != 4 || fields[2] != "to") {
      return Fail("\"failedscan\" is either \"unchanged\" or \"A to B\"");
    }
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (!Value(fields[1], MaxArea, "area", &from) || !Value(fields[3], MaxArea, "area", &to)) {
      return false;
    }
    // No change has one spelling, "unchanged".
    if (from == 0) return Fail("FailedScanArea 0 changes nothing");
    failedScan.from = static_cast<std::uint16_t>(from);
    failedScan.to = static_cast<std::uint16_t>(to);
    return true;
  }

  // Takes a line directly with `TakeLine`, as `Read` has made sure that one is left.
  bool ReadEntry() {
    std::vector<std::string_view> fields;
    if (!TakeLine(&fields)) return false;
    const SaveStepRow* row =
        fields.size() >= 2 ? RowWithEntry(std::string(fields[0]) + " " + std::string(fields[1]))
                           : nullptr;
    if (row == nullptr) return Fail("not understood");
    JournalEntry entry;
    entry.step = row->step;
    for (std::size_t i = 2; i < fields.size(); ++i) {
      std::string value;
      if (!Name(fields[i], &value)) return false;
      entry.values.push_back(std::move(value));
    }
    // Checked against the plan and the entries read so far, so an entry out of order or one too
    // many is reported at its own line.
    if (std::optional<std::string> problem = AddEntry(reading_.journal, entry)) {
      return Fail(*problem);
    }
    return true;
  }

  std::string_view text_;
  std::vector<std::string_view> lines_;
  bool cutLine_ = false;
  std::size_t next_ = 0;  // the lines taken so far; the last one taken is line next_
  JournalReading reading_;
};

}  // namespace

JournalReading ParseJournal(std::string_view text) { return JournalReader(text).Read(); }

}  // namespace quorvel

#include "writeback/journal/journal_reading.h"

#include <utility>

#include "platform/crc32.h"
#include "writeback/journal/journal_fields.h"

namespace quorvel {

namespace {

using namespace journal_fields;

// The row whose entry's line begins with `words`.
const SaveStepRow* RowWithEntry(std::string_view words) {
  for (const SaveStepRow& row : SaveTable()) {
    if (!row.entry.empty() && row.entry == words) return &row;
  }
  return nullptr;
}

class JournalReader {
 public:
  explicit JournalReader(std::string_view text) : text_(text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
      lines_.push_back(text.substr(start, end - start));
    }
    reading_.completeLength = start;
    cutLine_ = start < text.size();
  }

  JournalReading Read() {
    if (text_.empty()) return Damaged("the journal is empty");
    if (!ReadPlan()) return reading_;
    while (next_ < lines_.size()) {
      if (!ReadEntry()) return reading_;
    }
    reading_.cutLineIgnored = cutLine_;
    return reading_;
  }

 private:
  JournalReading Damaged(std::string problem) {
    reading_.damaged = true;
    reading_.problem = std::move(problem);
    reading_.journal = SaveJournal{};
    return reading_;
  }

  bool Fail(const std::string& what) {
    Damaged("line " + Number(static_cast<std::uint32_t>(next_)) + ": " + what);
    return false;
  }

  // The next line of the plan, checked to hold only what a journal writes.
  bool NextLine(std::string_view part, std::vector<std::string_view>* fields) {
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
    std::string_view line = lines_[next_++];
    if (line.empty()) return Fail("an empty line");
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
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
    if (line.size() <= suffix || line.substr(line.size() - suffix, ChecksumLead.size()) != ChecksumLead) {
      return Fail("the line has no checksum");
    }
    const std::string_view written = line.substr(line.size() - ChecksumDigits);
    line = line.substr(0, line.size() - suffix);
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
    const std::string_view first = lines_.empty() ? text_ : lines_[0];
    if (first.substr(0, FirstLinePrefix.size()) == FirstLinePrefix &&
        first.substr(FirstLinePrefix.size()) == "1") {
      reading_.previousVersion = true;
      Damaged("a journal of version 1, written by " + std::string(PreviousJournalProgram) +
              ", which completes it (this program reads version " + Number(JournalVersion) + ")");
      return false;
    }
    std::vector<std::string_view> fields;
    if (!NextLine("its first line", &fields)) return false;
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

  bool ReadPlan() {
    SavePlan& plan = reading_.journal.plan;
    if (!ReadFirstLine()) return false;
    std::vector<std::string_view> fields;
    if (!NextLine("home", &fields) || !Keyword(fields, "home", 1, 2)) return false;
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
      if (!NextLine("position " + Number(k), &fields) || !Keyword(fields, "position", 3, 6)) {
        return false;
      }
      std::uint32_t number = 0;
      if (!Value(fields[1], MaxPositions, "position", &number)) return false;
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
    if (!ReadSavedAt(plan) || !ReadUsers(plan.users) || !ReadFailedScan(plan.failedScan)) {
      return false;
    }
    if (std::optional<std::string> problem = PlanProblem(plan)) {
      Damaged("the plan: " + *problem);
      return false;
    }
    return true;
  }

  // "saved YYYY-MM-DD HH:MM:SS"
  bool ReadSavedAt(SavePlan& plan) {
    std::vector<std::string_view> fields;
    if (!NextLine("saved", &fields) || !Keyword(fields, "saved", 3, 3)) return false;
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
    if (from == 0) return Fail("FailedScanArea 0 changes nothing");
    failedScan.from = static_cast<std::uint16_t>(from);
    failedScan.to = static_cast<std::uint16_t>(to);
    return true;
  }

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

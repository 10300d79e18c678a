/*
 * Turns a journal's text back into its plan and entries, or into a message about what is wrong
 * with it. The constructor cuts the text at its line ends; Read then takes the first line, the
 * plan and the entries in that order, because an entry is judged against the plan and the entries
 * before it. PlanLines drives the reading of the plan: it calls Line back, and the nested
 * LineFields moves the fields into the plan. The shared state is next_, the count of lines taken,
 * and reading_, whose journal Damaged empties when something is refused.
 */
#include "writeback/journal/journal_reading.h"

#include <utility>

#include "platform/crc32.h"
#include "writeback/journal/journal_fields.h"
#include "writeback/journal/journal_plan_lines.h"

namespace quorvel {

namespace {

using namespace journal_fields;

// The row whose entry's line begins with `words`.
const SaveStepRow* RowWithEntry(std::string_view words) {
  for (const SaveStepRow& row : SaveTable()) {
    // A row with an empty entry is a step that the journal does not record, so no line may lead to
    // it.
    if (!row.entry.empty() && row.entry == words) return &row;
  }
  return nullptr;
}

// The row whose part lines begin with `word`.
const SaveStepRow* RowWithParts(std::string_view word) {
  for (const SaveStepRow& row : SaveTable()) {
    if (!row.parts.empty() && row.parts == word) return &row;
  }
  return nullptr;
}

// Good for one reading: next_ only moves forward. The lines are views into the caller's text,
// which has to outlive the reader.
class JournalReader {
 public:
  explicit JournalReader(std::string_view text) : text_(text) {
    std::size_t start = 0;
    // "a\nb\nc" gives the lines "a" and "b" and leaves start at 4; that is the complete length,
    // and as the text has 5 bytes, "c" is a cut line.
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
    // Reached once the plan is whole and the entries are accepted; a cut line met earlier, inside
    // the plan, is damage and is reported by NextLine.
    reading_.cutLineIgnored = cutLine_;
    return reading_;
  }

 private:
  // Only the journal is emptied: completeLength and previousVersion keep what was set before, and
  // ReadFirstLine relies on that. A second call would overwrite the first message.
  JournalReading Damaged(std::string problem) {
    reading_.damaged = true;
    reading_.problem = std::move(problem);
    reading_.journal = SaveJournal{};
    return reading_;
  }

  bool Fail(const std::string& what) {
    // TakeLine has already counted the line, so next_ is its number, starting from 1.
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
      // In a signed char, bytes from 0x80 up would be negative and could not index Hex. A carriage
      // return is 13: 13 >> 4 is 0 and 13 & 15 is 13, shown as 0x0D.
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
    // The length is tested first so that the subtractions cannot wrap; `<=` also refuses a line
    // that is a checksum and nothing else.
    if (line.size() <= suffix || line.substr(line.size() - suffix, ChecksumLead.size()) != ChecksumLead) {
      return Fail("the line has no checksum");
    }
    const std::string_view written = line.substr(line.size() - ChecksumDigits);
    line = line.substr(0, line.size() - suffix);
    // Compared as text, so the digits have to be spelled just as Hex8 spells them.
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

  // `least` and `most` count the keyword too, hence the + 1 where Line passes them.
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

  // The first line: this version's, or an earlier one's (version 1 has no
  // checksum, version 2 has), which only the program that wrote it
  // completes.
  bool ReadFirstLine() {
    // Without a complete line the whole text is looked at, so an earlier version's journal cut
    // within its first line is still recognized.
    std::string_view first = lines_.empty() ? text_ : lines_[0];
    if (first.substr(0, FirstLinePrefix.size()) == FirstLinePrefix) {
      std::string_view version = first.substr(FirstLinePrefix.size());
      version = version.substr(0, version.find(' '));
      // Done before NextLine looks for a checksum: a version 1 line has none and would be refused
      // for that instead of being named as an earlier version.
      for (int earlier = 1; earlier < JournalVersion; ++earlier) {
        if (version != Number(static_cast<std::uint32_t>(earlier))) continue;
        reading_.previousVersion = true;
        Damaged("a journal of version " + Number(static_cast<std::uint32_t>(earlier)) + ", written by " +
                std::string(PreviousJournalProgram(earlier)) + ", which completes it (this program reads version " +
                Number(JournalVersion) + ")");
        return false;
      }
    }
    std::vector<std::string_view> fields;
    if (!NextLine("its first line", &fields)) return false;
    // NextLine has shown the line to be longer than its checksum, so the subtraction cannot wrap.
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
    // A reference into reading_: when Damaged empties the journal, this plan is emptied with it.
    SavePlan& plan = reading_.journal.plan;
    if (!ReadFirstLine()) return false;
    PlanLines(*this, plan);
    if (failed_) return false;
    // Rule does nothing during the reading, so the rules are judged here, on the finished plan;
    // their message therefore names no line.
    if (Problem problem = PlanProblem(plan)) {
      Damaged("the plan: " + problem->reason);
      return false;
    }
    return true;
  }

 public:
  // The plan's lines are read by their description (journal_plan_lines.h):
  // each line is taken, its keyword and its count of values checked, and
  // its values read into the plan. The first failure stops the reading.
  template <typename Body>
  void Line(std::string_view keyword, const std::string& part, Body&& body) {
    if (failed_) return;
    std::vector<std::string_view> fields;
    // The counts come from the same body that reads the values, so changing a line's description
    // changes its count check as well.
    const MeasuredFields measured = Measured(body);
    if (!NextLine(part, &fields) || !Keyword(fields, keyword, measured.least + 1, measured.most + 1)) {
      failed_ = true;
      return;
    }
    LineFields values(*this, fields, keyword);
    body(values);
    if (!values.ok) {
      // A line refused without a word of why is refused all the same: a plan
      // read halfway is never taken for a whole one.
      if (!reading_.damaged) Fail("\"" + std::string(keyword) + "\" is not as this program writes it");
      failed_ = true;
    }
  }
  template <typename Judged> void Rule(Judged&&) {}

 private:
  // The values of one line, read from its fields in turn. While `probing`
  // an alternative, only its words are compared and its fields counted.
  class LineFields {
   public:
    LineFields(JournalReader& reader, const std::vector<std::string_view>& fields, std::string_view keyword)
        : reader_(reader), fields_(fields), keyword_(keyword) {}
    // Once false it stays false: Take then gives nothing, so the remaining calls of the body have
    // no effect.
    bool ok = true;

    void Name(std::string& value) {
      if (const auto field = Take()) ok = probing_ || reader_.Name(*field, &value);
    }
    void OptionalName(std::string& value) {
      // Only the end of the line shows that the name was left out; a line that put another value
      // after it would have that value read as the name.
      if (next_ < fields_.size()) Name(value);
    }
    void Choice(bool& flag, std::string_view yes, std::string_view no) {
      const auto field = Take();
      // Probing returns before the comparison, so the words of a Choice do not tell two
      // alternatives apart; those of Word do.
      if (!field || probing_) return;
      if (*field != yes && *field != no) {
        Fail("\"" + std::string(keyword_) + "\" is neither " + std::string(yes) + " nor " + std::string(no));
        return;
      }
      flag = *field == yes;
    }
    template <typename N> void Number(N& value, std::uint32_t most, std::string_view what) {
      const auto field = Take();
      if (!field || probing_) return;
      std::uint32_t number = 0;
      if (!reader_.Value(*field, most, what, &number)) {
        ok = false;
        return;
      }
      // The cast checks nothing, so `most` has to fit into N.
      value = static_cast<N>(number);
    }
    // Each such line repeats its own position, so a line lost, doubled or moved shows up as, say,
    // position 4 where 3 is due.
    void Index(std::size_t k) {
      std::uint32_t number = 0;
      Number(number, MaxPositions, "position");
      if (!ok || probing_ || number == k) return;
      Fail("position " + journal_fields::Number(number) + " where position " +
           journal_fields::Number(static_cast<std::uint32_t>(k)) + " is due");
    }
    // Joins `count` fields with single spaces and leaves escapes as they are: "a" and "b" become
    // "a b".
    void Raw(std::string& value, std::size_t count) {
      std::string text;
      for (std::size_t i = 0; i < count && ok; ++i) {
        if (const auto field = Take()) text += (i == 0 ? "" : " ") + std::string(*field);
      }
      if (ok && !probing_) value = std::move(text);
    }
    template <typename V> void Size(V& values, std::uint32_t most, std::string_view what) {
      std::uint32_t count = 0;
      Number(count, most, what);
      // Number has held the count to `most` before anything is allocated for it.
      if (ok && !probing_) values.resize(count);
    }
    void Word(std::string_view word) {
      const auto field = Take();
      if (!field || *field == word) return;
      Fail("\"" + std::string(keyword_) + "\" holds \"" + std::string(*field) + "\" where \"" + std::string(word) +
           "\" is due");
    }
    template <typename First, typename Second>
    void Either(bool, std::string_view shape, First&& first, Second&& second) {
      // The flag is of use only to the writer; here the fields decide, and the first form wins if
      // both match.
      if (!ok) return;
      if (Matches(first)) {
        first(*this);
      } else if (Matches(second)) {
        second(*this);
      } else {
        Fail(std::string(shape));
      }
    }
    template <typename O, typename None, typename Some>
    void Optional(O& value, std::string_view shape, None&& none, Some&& some) {
      if (!ok) return;
      if (Matches(none)) {
        value.reset();
        none(*this);
        return;
      }
      auto withValue = [&some](auto& fields) {
        // While probing, `value` may be empty and must not be changed, so `some` fills a throwaway
        // object instead.
        std::remove_cvref_t<decltype(*value)> probe{};
        some(fields, probe);
      };
      if (!Matches(withValue)) {
        Fail(std::string(shape));
        return;
      }
      value.emplace();
      some(*this, *value);
    }
    void Check(bool holds, std::string_view message) {
      if (ok && !probing_ && !holds) Fail(std::string(message));
    }

   private:
    std::optional<std::string_view> Take() {
      if (!ok) return std::nullopt;
      if (next_ == fields_.size()) {
        // No message here; Line supplies a general one if nothing else was reported.
        ok = false;
        return std::nullopt;
      }
      return fields_[next_++];
    }
    void Fail(const std::string& what) {
      if (!probing_) reader_.Fail(what);
      ok = false;
    }
    // Whether the rest of the line has the form `alternative` describes:
    // its words where they stand, and no field more or fewer.
    template <typename Alternative>
    bool Matches(Alternative&& alternative) {
      // The probe works on its own position and flag, so after a failed match the next form starts
      // from the same field.
      LineFields probe(reader_, fields_, keyword_);
      probe.next_ = next_;
      probe.probing_ = true;
      alternative(probe);
      return probe.ok && probe.next_ == fields_.size();
    }

    JournalReader& reader_;
    const std::vector<std::string_view>& fields_;
    std::string_view keyword_;
    std::size_t next_ = 1;
    bool probing_ = false;
  };

  bool ReadEntry() {
    std::vector<std::string_view> fields;
    if (!TakeLine(&fields)) return false;
    // For "a b c" the pair "a b" is looked up first, and on a match the values start at c;
    // otherwise "a" is tried as the word of a part, with values from b on.
    const SaveStepRow* row =
        fields.size() >= 2 ? RowWithEntry(std::string(fields[0]) + " " + std::string(fields[1]))
                           : nullptr;
    JournalEntry entry;
    std::size_t firstValue = 2;
    if (row == nullptr) {
      row = RowWithParts(fields[0]);
      entry.part = true;
      firstValue = 1;
    }
    if (row == nullptr) return Fail("not understood");
    entry.step = row->step;
    for (std::size_t i = firstValue; i < fields.size(); ++i) {
      std::string value;
      if (!Name(fields[i], &value)) return false;
      entry.values.push_back(std::move(value));
    }
    // AddEntry appends the entry as well, so the next line is judged with this one in place.
    if (Problem problem = AddEntry(reading_.journal, entry)) return Fail(problem->reason);
    return true;
  }

  std::string_view text_;
  std::vector<std::string_view> lines_;
  bool cutLine_ = false;
  std::size_t next_ = 0;  // the lines taken so far; the last one taken is line next_
  bool failed_ = false;   // a plan line was refused: reading_ says why
  JournalReading reading_;
};

}  // namespace

JournalReading ParseJournal(std::string_view text) { return JournalReader(text).Read(); }

}  // namespace quorvel

/*
 * Holds the rules by which entries may follow one another in a journal, and the conversions
 * between entries and their text. AddEntry checks an entry's values and its place in the order of
 * SaveTable before it appends it; lookups such as WrittenBy, BatchesOf and KeptCopyOf parse the
 * stored values again on each call. The plan's lines are described once, in PlanLines, which
 * drives PlanLineWriter to write them and PlanJudge to find the first broken rule. Functions that
 * write values and those that parse them have to agree on order and count.
 */
#include "writeback/journal/save_journal.h"

#include <algorithm>
#include <set>
#include <utility>

#include "areas/area_list.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_wildcard.h"
#include "writeback/journal/journal_fields.h"
#include "writeback/journal/journal_plan_lines.h"

namespace quorvel {

namespace {

using namespace journal_fields;

// Takes exactly a size and a CRC-32; callers with a longer list pick out the two values first.
std::optional<KeptCopy> ParsedKeptCopy(const std::vector<std::string>& values) {
  if (values.size() != 2) return std::nullopt;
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
    if (!seen.insert(AsciiUpperCased(name)).second) {
      return "\"" + Escaped(name) + "\" is listed twice";
    }
  }
  return std::nullopt;
}

// Markers among an entry's values: "new" and "live" in a keeping entry, "file" in a written one.
// They are part of the text on disk, so after a change here journals that hold the old words are
// refused.
constexpr std::string_view LiveWord = "live";
constexpr std::string_view NewWord = "new";
constexpr std::string_view FileWord = "file";
constexpr std::size_t IdentityNumbers = 4;

// The four numbers of a file's identity, from `at` on.
std::optional<FileIdentity> ParsedIdentity(const std::vector<std::string>& values, std::size_t at) {
  // An equality, so the identity has to end the list: from `at` 3 on, exactly seven values are
  // needed.
  if (values.size() != at + IdentityNumbers) return std::nullopt;
  std::uint64_t numbers[IdentityNumbers];
  for (std::size_t i = 0; i < IdentityNumbers; ++i) {
    const auto number = ParsedDecimal(values[at + i], 20, UINT64_MAX);
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  return FileIdentity{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// Sizes and CRC-32s in pairs, at least one pair, and then perhaps "file"
// and the identity of the file left in place.
struct WrittenValues {
  std::vector<KeptCopy> written;
  std::optional<FileIdentity> identity;
};
// For SIZE CRC "file" and four numbers, the word is found at index 2, the identity is read from
// index 3 and `end` becomes 2, which leaves one pair. Without the word, `end` stays at the size of
// the list and the identity is empty.
std::optional<WrittenValues> ParsedWrittenValues(const std::vector<std::string>& values) {
  std::size_t end = values.size();
  WrittenValues parsed;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] != FileWord) continue;
    parsed.identity = ParsedIdentity(values, i + 1);
    if (!parsed.identity) return std::nullopt;
    end = i;
    break;
  }
  // Zero means that no file was written at all, and an odd count leaves a size without its CRC-32.
  if (end == 0 || end % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < end; i += 2) {
    const auto copy = ParsedKeptCopy({values[i], values[i + 1]});
    if (!copy) return std::nullopt;
    parsed.written.push_back(*copy);
  }
  return parsed;
}
std::optional<std::vector<KeptCopy>> ParsedWritten(const std::vector<std::string>& values) {
  const std::optional<WrittenValues> parsed = ParsedWrittenValues(values);
  if (!parsed) return std::nullopt;
  return parsed->written;
}

// A keeping entry: the copy's size and CRC, then perhaps the new file
// written beside it.
struct KeepingValues {
  KeptCopy kept;  // cppcheck-suppress unusedStructMember ; read by KeptCopyOf through the optional
  std::optional<PreparedFile> prepared;
};
// Three lengths can pass: 2 values for the copy alone, 9 with a new file, and 14 when "live" and
// four numbers follow that.
std::optional<KeepingValues> ParsedKeeping(const std::vector<std::string>& values) {
  if (values.size() < 2) return std::nullopt;
  const auto kept = ParsedKeptCopy({values[0], values[1]});
  if (!kept) return std::nullopt;
  KeepingValues parsed{*kept, std::nullopt};
  if (values.size() == 2) return parsed;
  // "new" size crc records changed from to [live inode size modified changed]
  constexpr std::size_t NewValues = 7;
  if (values.size() < 2 + NewValues || values[2] != NewWord) return std::nullopt;
  const auto written = ParsedKeptCopy({values[3], values[4]});
  const auto records = ParsedDecimal(values[5], 20, UINT64_MAX);
  const auto changed = ParsedDecimal(values[6], 20, UINT64_MAX);
  const auto from = ParsedNumber(values[7]);
  const auto to = ParsedNumber(values[8]);
  // The areas are held to MaxArea before they are narrowed to 16 bits below, and more changed
  // records than records is a contradiction.
  if (!written || !records || !changed || !from || !to || *changed > *records || *from > MaxArea || *to > MaxArea) {
    return std::nullopt;
  }
  PreparedFile prepared{*written, *records, *changed, static_cast<std::uint16_t>(*from),
                        static_cast<std::uint16_t>(*to), std::nullopt};
  if (values.size() > 2 + NewValues) {
    if (values[2 + NewValues] != LiveWord) return std::nullopt;
    // "live" stands at index 9 and its numbers start at 10; ParsedIdentity refuses the entry if
    // the list does not end after the fourth.
    prepared.live = ParsedIdentity(values, 2 + NewValues + 1);
    if (!prepared.live) return std::nullopt;
  }
  parsed.prepared = prepared;
  return parsed;
}

// The positions from `first` to `last` that hold an area.
std::size_t AreasBetween(const SavePlan& plan, std::size_t first, std::size_t last) {
  // Positions count from 1, hence k - 1. Both ends have to lie within the plan: BatchProblem
  // checks the range before it calls this.
  std::size_t areas = 0;
  for (std::size_t k = first; k <= last; ++k) areas += plan.positions[k - 1].has_value() ? 1 : 0;
  return areas;
}

// What is wrong with a batch line that is to come after `earlier`.
std::optional<std::string> BatchProblem(const SavePlan& plan, const std::vector<JournalBatch>& earlier,
                                        const std::vector<std::string>& values) {
  const std::optional<JournalBatch> batch = ParsedBatch(values);
  if (!batch) return "a batch that is neither \"F L begun\" nor \"F L copied\" with its sizes";
  const std::string range = Number(static_cast<std::uint32_t>(batch->first)) + " to " +
                            Number(static_cast<std::uint32_t>(batch->last));
  if (batch->first < 1 || batch->first > batch->last || batch->last > plan.positions.size()) {
    return "a batch of positions " + range + ", out of the plan's";
  }
  // A batch begun has to be followed by the same range as copied. After "1 4 begun" only "1 4
  // copied" with its sizes will do, and the batch after that starts at 5.
  if (!earlier.empty() && !earlier.back().copied) {
    if (!batch->copied || batch->first != earlier.back().first || batch->last != earlier.back().last) {
      return "a batch of positions " + range + " after one begun and not copied";
    }
  } else if (batch->first != (earlier.empty() ? 1 : earlier.back().last + 1)) {
    return "a batch of positions " + range + " out of its order";
  }
  // Positions without an area have no sizes: a batch of positions 1 to 4 with one of them empty
  // holds three areas and so needs 9 sizes.
  if (batch->copied && batch->sizes.size() != 3 * AreasBetween(plan, batch->first, batch->last)) {
    return "a batch of positions " + range + " with " + Number(static_cast<std::uint32_t>(batch->sizes.size())) +
           " sizes, not three for each area";
  }
  return std::nullopt;
}

}  // namespace

// The counterpart of ParsedBatch, which refuses sizes after "begun"; a batch not yet copied must
// therefore come here with none.
std::vector<std::string> BatchValues(const JournalBatch& batch) {
  std::vector<std::string> values = {std::to_string(batch.first), std::to_string(batch.last),
                                     batch.copied ? "copied" : "begun"};
  for (const std::uint64_t size : batch.sizes) values.push_back(std::to_string(size));
  return values;
}

// Judges the form and the upper bound of each position alone. The order of batches, the range
// within the plan and the number of sizes are left to BatchProblem, which knows the plan.
std::optional<JournalBatch> ParsedBatch(const std::vector<std::string>& values) {
  if (values.size() < 3) return std::nullopt;
  const auto first = ParsedDecimal(values[0], 5, MaxPositions);
  const auto last = ParsedDecimal(values[1], 5, MaxPositions);
  if (!first || !last) return std::nullopt;
  JournalBatch batch{static_cast<std::size_t>(*first), static_cast<std::size_t>(*last), false, {}};
  if (values[2] == "begun") return values.size() == 3 ? std::optional(batch) : std::nullopt;
  if (values[2] != "copied") return std::nullopt;
  batch.copied = true;
  for (std::size_t i = 3; i < values.size(); ++i) {
    const auto size = ParsedDecimal(values[i], 20, UINT64_MAX);
    if (!size) return std::nullopt;
    batch.sizes.push_back(*size);
  }
  return batch;
}

// Looks at the step's first entry that is not a part. An empty result means either that there is
// no such entry or that its values do not parse as written files.
std::vector<KeptCopy> SaveJournal::WrittenBy(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
    if (entry.step == step && !entry.part) return ParsedWritten(entry.values).value_or(std::vector<KeptCopy>{});
  }
  return {};
}

// Merges the two lines of a batch into one. From "1 4 begun", "1 4 copied" and "5 8 begun" come
// two batches: 1 to 4 copied, and 5 to 8 not copied. A last batch that is not copied was thus
// begun and not recorded as finished.
std::vector<JournalBatch> SaveJournal::BatchesOf(SaveStepId step) const {
  std::vector<JournalBatch> batches;
  for (const JournalEntry& entry : entries) {
    if (entry.step != step || !entry.part) continue;
    const std::optional<JournalBatch> batch = ParsedBatch(entry.values);
    if (!batch) continue;
    if (!batches.empty() && !batches.back().copied && batches.back().first == batch->first) {
      batches.back() = *batch;
    } else {
      batches.push_back(*batch);
    }
  }
  return batches;
}

// ReadFirstLine asks for each version below JournalVersion, so raising that constant calls for a
// new case here; otherwise the message names no program.
std::string_view PreviousJournalProgram(int version) {
  switch (version) {
    case 1: return "Quorvel 1.3.0";
    case 2: return "Quorvel 1.4.0";
    default: return {};
  }
}

std::vector<std::string> KeptCopyValues(const KeptCopy& copy) {
  return {std::to_string(copy.size), Hex8(copy.crc)};
}

// The first entry of the step decides. The result is empty when there is none and also when its
// values do not parse.
std::optional<KeptCopy> SaveJournal::KeptCopyOf(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
    if (entry.step != step) continue;
    const std::optional<KeepingValues> keeping = ParsedKeeping(entry.values);
    if (!keeping) return std::nullopt;
    return keeping->kept;
  }
  return std::nullopt;
}

// Reads the same entry as KeptCopyOf. Empty also when the entry records a copy but no new file
// beside it.
std::optional<PreparedFile> SaveJournal::PreparedBy(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
    if (entry.step != step) continue;
    const std::optional<KeepingValues> keeping = ParsedKeeping(entry.values);
    if (!keeping) return std::nullopt;
    return keeping->prepared;
  }
  return std::nullopt;
}

// Parts are passed over because their values are batches. The result is empty as well for an entry
// that was written without "file".
std::optional<FileIdentity> SaveJournal::IdentityAfter(SaveStepId step) const {
  for (const JournalEntry& entry : entries) {
    if (entry.step != step || entry.part) continue;
    const std::optional<WrittenValues> parsed = ParsedWrittenValues(entry.values);
    if (!parsed) return std::nullopt;
    return parsed->identity;
  }
  return std::nullopt;
}

// The order here is the one ParsedIdentity reads back, starting just after `word`.
std::vector<std::string> FileIdentityValues(std::string_view word, const FileIdentity& identity) {
  return {std::string(word), std::to_string(identity.inode), std::to_string(identity.size),
          std::to_string(identity.modifiedNs), std::to_string(identity.changedNs)};
}

// Gives only what follows the copy's own size and CRC-32 in a keeping entry, so it belongs after
// the result of KeptCopyValues. That makes 7 values, or 12 with the live file's identity.
std::vector<std::string> PreparedFileValues(const PreparedFile& prepared) {
  std::vector<std::string> values{std::string(NewWord)};
  for (std::string& value : KeptCopyValues(prepared.written)) values.push_back(std::move(value));
  values.push_back(std::to_string(prepared.records));
  values.push_back(std::to_string(prepared.changed));
  values.push_back(Number(prepared.from));
  values.push_back(Number(prepared.to));
  if (prepared.live) {
    for (std::string& value : FileIdentityValues(LiveWord, *prepared.live)) values.push_back(std::move(value));
  }
  return values;
}

// Parts count too, though AddEntry lets a part in only after an entry of its step.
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
  // AddEntry keeps the entries in table order, so the last one has the highest place and is the
  // only one that needs comparing. An empty journal proves no step done.
  return !entries.empty() && PlaceOf(entries.back().step) > PlaceOf(row.step);
}

// Joins the names of several entries, since a rename pass may list more in a further entry.
std::vector<std::string> SaveJournal::NamesListed(SaveStepId step) const {
  std::vector<std::string> names;
  for (const JournalEntry& entry : entries) {
    if (entry.step == step) names.insert(names.end(), entry.values.begin(), entry.values.end());
  }
  return names;
}

// Returns what is wrong, or nothing once the entry is appended; a refused entry leaves the journal
// unchanged. The values are checked before the order, so an entry wrong in both ways is reported
// for its values.
Problem AddEntry(SaveJournal& journal, const JournalEntry& entry) {
  const SaveStepRow& row = RowOf(entry.step);
  const std::string words(row.entry);
  if (row.entry.empty()) return Because("a step that the journal never records");
  if (!Applies(row, journal.plan)) return Because(words + ", yet the plan leaves that file alone");
  if (entry.part) {
    const std::string partWords(row.parts);
    if (row.parts.empty()) return Because(words + " in parts, which it never has");
    // Parts belong directly behind their step's entry or behind another part of it; once a later
    // step is recorded, no more can be added.
    if (journal.entries.empty() || journal.entries.back().step != entry.step) {
      return Because(partWords + " before " + words);
    }
    // BatchesOf has already merged begun and copied lines, so the last batch it gives shows which
    // one is due next.
    if (auto problem = BatchProblem(journal.plan, journal.BatchesOf(entry.step), entry.values)) {
      return Because(*problem);
    }
    journal.entries.push_back(entry);
    return std::nullopt;
  }
  if (row.values == EntryValues::Written) {
    if (!ParsedWritten(entry.values)) {
      return Because(words + " without the size and the CRC-32 of each file it wrote");
    }
  } else if (row.keeps != nullptr) {
    // Tested apart from the new file so that the message can tell which half of the entry is
    // wrong; ParsedKeeping would refuse both alike.
    if (entry.values.size() < 2 || !ParsedKeptCopy({entry.values[0], entry.values[1]})) {
      return Because(words + " without a size and a CRC-32 of eight hexadecimal digits");
    }
    if (!ParsedKeeping(entry.values)) {
      return Because(words + " with a new file that is not \"new\" SIZE CRC RECORDS CHANGED FROM TO, perhaps "
                             "followed by \"live\" INODE SIZE MODIFIED CHANGED");
    }
  } else if (row.values == EntryValues::None && !entry.values.empty()) {
    return Because(words + " with values");
  }
  // A place is the row's index in SaveTable, so comparing places compares the order of the steps.
  const std::size_t place = PlaceOf(entry.step);
  if (!journal.entries.empty()) {
    const SaveStepId lastStep = journal.entries.back().step;
    const std::size_t last = PlaceOf(lastStep);
    // A rename pass that finds more to move once its listed names are moved
    // lists those in another entry of its own, right after the first.
    if (place == last && row.values == EntryValues::Names) {
      // The new names are checked together with those already listed, so a repeat across two
      // entries is found too. A row that records names must have a kind in the table, as it is
      // dereferenced here.
      std::vector<std::string> names = journal.NamesListed(entry.step);
      names.insert(names.end(), entry.values.begin(), entry.values.end());
      if (auto problem = NamesProblem(*row.kind, names)) return Because(*problem);
      journal.entries.push_back(entry);
      return std::nullopt;
    }
    if (place == last) return Because(words + " a second time");
    if (place < last) return Because(words + " after " + std::string(RowOf(lastStep).entry));
  }
  // No recorded step between the last one and this one is left out.
  for (std::size_t between = journal.entries.empty() ? 0 : PlaceOf(journal.entries.back().step) + 1;
       between < place; ++between) {
    // With the last entry at place 3 and this one at 6, rows 4 and 5 are looked at; each has to be
    // a step that is not recorded or one that the plan does not need. An empty journal starts at
    // row 0.
    const SaveStepRow& skipped = SaveTable()[between];
    if (!skipped.entry.empty() && Applies(skipped, journal.plan)) {
      return Because(words + " before " + std::string(skipped.entry));
    }
  }
  // The first list of a pass; an empty one is accepted, as NamesProblem then has nothing to object
  // to.
  if (row.values == EntryValues::Names) {
    if (auto problem = NamesProblem(*row.kind, entry.values)) return Because(*problem);
  }
  journal.entries.push_back(entry);
  return std::nullopt;
}

namespace {

// The plan's lines as the journal holds them, each with its checksum.
class PlanLineWriter {
 public:
  std::string text;

  template <typename Body>
  void Line(std::string_view keyword, const std::string&, Body&& body) {
    Fields fields{std::string(keyword)};
    body(fields);
    text += journal_fields::Line(fields.line);
  }
  // Writing judges nothing; PlanProblem is the place where a plan is held to its rules.
  template <typename Judged> void Rule(Judged&&) {}

 private:
  // Offers the same calls as the reader's LineFields, because one description serves both. A new
  // kind of value has to be added to both, with the same number of fields in each.
  struct Fields {
    std::string line;

    // The space goes in front, which separates the value from the keyword or from the value before
    // it.
    void Put(std::string_view value) {
      line.push_back(' ');
      line += value;
    }
    void Name(const std::string& value) { Put(Escaped(value)); }
    void OptionalName(const std::string& value) {
      // Nothing is put for an empty name, not even a space, since the reader refuses an empty
      // field.
      if (!value.empty()) Name(value);
    }
    void Choice(bool flag, std::string_view yes, std::string_view no) { Put(flag ? yes : no); }
    template <typename N> void Number(const N& value, std::uint32_t, std::string_view) {
      Put(journal_fields::Number(value));
    }
    void Index(std::size_t k) { Put(journal_fields::Number(static_cast<std::uint32_t>(k))); }
    // Written unescaped: the text has to hold as many words, parted by single spaces, as the count
    // the reader is given.
    void Raw(const std::string& value, std::size_t) { Put(value); }
    template <typename V> void Size(const V& values, std::uint32_t, std::string_view) {
      Put(journal_fields::Number(static_cast<std::uint32_t>(values.size())));
    }
    void Word(std::string_view word) { Put(word); }
    template <typename First, typename Second>
    void Either(bool second, std::string_view, First&& first, Second&& secondForm) {
      // The reader does not see this flag and tries the first form before the second, so a line
      // written in the second form must not fit the first as well.
      if (second) {
        secondForm(*this);
      } else {
        first(*this);
      }
    }
    template <typename O, typename None, typename Some>
    void Optional(const O& value, std::string_view, None&& none, Some&& some) {
      if (value) {
        some(*this, *value);
      } else {
        none(*this);
      }
    }
    void Check(bool, std::string_view) {}
  };
};

// The rules of the plan's lines, the first one broken.
class PlanJudge {
 public:
  std::optional<std::string> problem;

  template <typename Body> void Line(std::string_view, const std::string&, Body&&) {}
  template <typename Judged> void Rule(Judged&& rule) {
    // Once a rule is broken the later ones are not called, so a rule may rely on those before it.
    if (!problem) problem = rule();
  }
};

}  // namespace

// Runs over the plan without reading or writing a line, so it serves a plan built in memory as
// well as one just read by ReadPlan.
Problem PlanProblem(const SavePlan& plan) {
  PlanJudge judge;
  PlanLines(judge, plan);
  if (judge.problem) return Because(*judge.problem);
  return std::nullopt;
}

std::string FormatJournalPlan(const SavePlan& plan) {
  PlanLineWriter writer;
  // The first line is not among those PlanLines describes, so it is written here, as ReadFirstLine
  // reads it separately.
  writer.text = Line(FirstLine());
  PlanLines(writer, plan);
  return writer.text;
}

// Gives one line with its checksum, ready to be appended. The order of entries is not checked
// here; AddEntry does that.
std::string FormatJournalEntry(const JournalEntry& entry) {
  const SaveStepRow& row = RowOf(entry.step);
  std::string text(entry.part ? row.parts : row.entry);
  // The step's words go in as they are, but values are escaped, because ReadEntry splits the line
  // into fields and unescapes each value.
  for (const std::string& value : entry.values) text += " " + Escaped(value);
  return Line(text);
}

// The text is the plan followed by the entries in stored order, the order in which ParseJournal
// passes them to AddEntry again.
std::string FormatJournal(const SaveJournal& journal) {
  std::string text = FormatJournalPlan(journal.plan);
  for (const JournalEntry& entry : journal.entries) text += FormatJournalEntry(entry);
  return text;
}

}  // namespace quorvel

#include "writeback/save_journal.h"

#include <set>
#include <utility>

#include "lists/area_list.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_wildcard.h"

namespace quorvel {

namespace {

// The new list holds at most this many entries beside its dummy.
constexpr std::uint32_t MaxPositions = MaxSlots - 1;
// Record numbers from SlotEmpty on are the lists' markers, never a record.
constexpr std::uint32_t MaxRecord = SlotEmpty - 1;
constexpr std::uint32_t MaxArea = 0xFFFF;

constexpr std::string_view BakKeptWord = "files.bak-kept";
constexpr std::string_view RaWrittenWord = "files.ra-written";
constexpr std::string_view CopyBegunWord = "copy-begun";

std::string FirstLine() { return "QUORVEL.JNL version " + std::to_string(JournalVersion); }

std::string Number(std::uint32_t value) { return std::to_string(value); }

bool NeedsEscape(unsigned char c) { return c < '!' || c > '~' || c == '%'; }

std::string Escaped(std::string_view value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : value) {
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

std::optional<std::string> Unescaped(std::string_view field) {
  std::string value;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      value.push_back(field[i]);
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = HexDigit(field[i + 1]);
    const int low = HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    value.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return value;
}

// A decimal number as the journal writes it: digits only, no leading zero.
std::optional<std::uint32_t> ParsedNumber(std::string_view field) {
  if (field.empty() || field.size() > 6) return std::nullopt;
  if (field.size() > 1 && field.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// Split at single spaces; two spaces in a row, or one at either end, give
// an empty field, which no line has.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return fields;
}

std::optional<FdbKind> KindNamed(std::string_view word) {
  for (const FdbKind kind : FdbKinds) {
    if (FdbKindName(kind) == word) return kind;
  }
  return std::nullopt;
}

// The entries of a save, in order, by their place: 0 FILES.BAK kept,
// 1 FILES.RA written, 2 to 4 the rename passes, 5 the copy pass begun.
constexpr std::size_t EntryPlaces = 3 + FdbKindCount;

std::size_t PlaceOf(const JournalEntry& entry) {
  switch (entry.step) {
    case JournalStep::FilesBakKept:
      return 0;
    case JournalStep::FilesRaWritten:
      return 1;
    case JournalStep::Renames:
      return 2 + static_cast<std::size_t>(entry.kind);
    case JournalStep::CopyBegun:
      break;
  }
  return 2 + FdbKindCount;
}

std::string Describe(const JournalEntry& entry) {
  switch (entry.step) {
    case JournalStep::FilesBakKept:
      return "FILES.BAK kept";
    case JournalStep::FilesRaWritten:
      return "FILES.RA written";
    case JournalStep::Renames:
      return "the " + std::string(FdbKindName(entry.kind)) + " renames";
    case JournalStep::CopyBegun:
      break;
  }
  return "the copy pass begun";
}

// The entry at `place` of the sequence, without its names.
JournalEntry EntryAt(std::size_t place) {
  JournalEntry entry;
  if (place == 0) {
    entry.step = JournalStep::FilesBakKept;
  } else if (place == 1) {
    entry.step = JournalStep::FilesRaWritten;
  } else if (place < 2 + FdbKindCount) {
    entry.step = JournalStep::Renames;
    entry.kind = FdbKinds[place - 2];
  } else {
    entry.step = JournalStep::CopyBegun;
  }
  return entry;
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

}  // namespace

std::vector<JournalEntry> EntriesMade(const SaveJournal& journal) {
  std::vector<JournalEntry> entries;
  // Only the unbroken run from the first entry counts: that is what a
  // journal read back holds.
  for (std::size_t place = 0; place < EntryPlaces; ++place) {
    JournalEntry entry = EntryAt(place);
    bool made = false;
    switch (entry.step) {
      case JournalStep::FilesBakKept:
        made = journal.filesBakKept;
        break;
      case JournalStep::FilesRaWritten:
        made = journal.filesRaWritten;
        break;
      case JournalStep::Renames: {
        const auto& names = journal.renames[static_cast<std::size_t>(entry.kind)];
        made = names.has_value();
        if (made) entry.names = *names;
        break;
      }
      case JournalStep::CopyBegun:
        made = journal.copyBegun;
        break;
    }
    if (!made) break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> AddEntry(SaveJournal& journal, const JournalEntry& entry) {
  const std::size_t due = EntriesMade(journal).size();
  const std::size_t place = PlaceOf(entry);
  // A rename pass that finds more to move once its listed names are moved
  // lists those in another line of its kind, right after the first.
  if (entry.step == JournalStep::Renames && place + 1 == due) {
    std::vector<std::string> names = *journal.renames[static_cast<std::size_t>(entry.kind)];
    names.insert(names.end(), entry.names.begin(), entry.names.end());
    if (auto problem = NamesProblem(entry.kind, names)) return problem;
    journal.renames[static_cast<std::size_t>(entry.kind)] = std::move(names);
    return std::nullopt;
  }
  if (place != due) {
    if (due == EntryPlaces) return Describe(entry) + " after the copy pass began";
    if (place + 1 == due) return Describe(entry) + " a second time";
    if (place < due) return Describe(entry) + " after " + Describe(EntryAt(due - 1));
    return Describe(entry) + " before " + Describe(EntryAt(due));
  }
  switch (entry.step) {
    case JournalStep::FilesBakKept:
      journal.filesBakKept = true;
      break;
    case JournalStep::FilesRaWritten:
      journal.filesRaWritten = true;
      break;
    case JournalStep::Renames:
      if (auto problem = NamesProblem(entry.kind, entry.names)) return problem;
      journal.renames[static_cast<std::size_t>(entry.kind)] = entry.names;
      break;
    case JournalStep::CopyBegun:
      journal.copyBegun = true;
      break;
  }
  return std::nullopt;
}

std::optional<std::string> PlanProblem(const SaveJournal& journal) {
  if (!journal.home.empty() && journal.home.back() != '\\') {
    return "the home \"" + Escaped(journal.home) + "\" does not end in a backslash";
  }
  if (journal.fileBase.empty() || journal.fileBase.back() != '\\') {
    return "the file base \"" + Escaped(journal.fileBase) + "\" does not end in a backslash";
  }
  if (journal.positions.size() > MaxPositions) {
    return Number(static_cast<std::uint32_t>(journal.positions.size())) +
           " positions, more than the " + Number(MaxPositions) + " a list holds";
  }
  std::set<std::pair<std::uint16_t, std::size_t>> records;  // record, position
  std::set<std::pair<std::uint16_t, std::size_t>> areas;    // area, position
  for (std::size_t i = 0; i < journal.positions.size(); ++i) {
    const JournalPosition& at = journal.positions[i];
    if (at.empty) continue;
    const std::string position = "position " + Number(static_cast<std::uint32_t>(i + 1));
    if (at.record < 1 || at.record > MaxRecord) {
      return position + ": record " + Number(at.record) + " is out of range (1 to " +
             Number(MaxRecord) + ")";
    }
    if (at.area < 1) return position + ": area number 0";
    if (!journal.numbersAreas && at.area != at.record) {
      return position + ": area " + Number(at.area) + " is not its record " +
             Number(at.record) + ", yet FILES.RA numbers no area";
    }
    const auto sameRecord = records.lower_bound({at.record, 0});
    if (sameRecord != records.end() && sameRecord->first == at.record) {
      return "positions " + Number(static_cast<std::uint32_t>(sameRecord->second)) + " and " +
             Number(static_cast<std::uint32_t>(i + 1)) + " both hold record " + Number(at.record);
    }
    records.insert({at.record, i + 1});
    const auto sameArea = areas.lower_bound({at.area, 0});
    if (sameArea != areas.end() && sameArea->first == at.area) {
      return "positions " + Number(static_cast<std::uint32_t>(sameArea->second)) + " and " +
             Number(static_cast<std::uint32_t>(i + 1)) + " both hold area " + Number(at.area);
    }
    areas.insert({at.area, i + 1});
  }
  return std::nullopt;
}

std::string FormatJournalPlan(const SaveJournal& journal) {
  std::string text = FirstLine() + "\n";
  text += "home";
  if (!journal.home.empty()) text += " " + Escaped(journal.home);
  text += "\n";
  text += "filebase " + Escaped(journal.fileBase) + "\n";
  text += std::string("numbered ") + (journal.numbersAreas ? "yes" : "no") + "\n";
  text += "positions " + Number(static_cast<std::uint32_t>(journal.positions.size())) + "\n";
  for (std::size_t i = 0; i < journal.positions.size(); ++i) {
    const JournalPosition& at = journal.positions[i];
    text += "position " + Number(static_cast<std::uint32_t>(i + 1));
    if (at.empty) {
      text += " empty\n";
    } else {
      text += " record " + Number(at.record) + " area " + Number(at.area) + "\n";
    }
  }
  return text;
}

std::string FormatJournalEntry(const JournalEntry& entry) {
  switch (entry.step) {
    case JournalStep::FilesBakKept:
      return "done " + std::string(BakKeptWord) + "\n";
    case JournalStep::FilesRaWritten:
      return "done " + std::string(RaWrittenWord) + "\n";
    case JournalStep::Renames: {
      std::string text = "renames " + std::string(FdbKindName(entry.kind));
      for (const std::string& name : entry.names) text += " " + Escaped(name);
      return text + "\n";
    }
    case JournalStep::CopyBegun:
      break;
  }
  return "done " + std::string(CopyBegunWord) + "\n";
}

std::string FormatJournal(const SaveJournal& journal) {
  std::string text = FormatJournalPlan(journal);
  for (const JournalEntry& entry : EntriesMade(journal)) text += FormatJournalEntry(entry);
  return text;
}

namespace {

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

  bool Fail(std::string what) {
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
    const std::string_view line = lines_[next_++];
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

  bool ReadPlan() {
    SaveJournal& journal = reading_.journal;
    std::vector<std::string_view> fields;
    if (!NextLine("its first line", &fields)) return false;
    if (lines_[0] != FirstLine()) {
      const std::string_view versionPrefix = "QUORVEL.JNL version ";
      if (lines_[0].substr(0, versionPrefix.size()) == versionPrefix) {
        return Fail("a journal of another version (" +
                    std::string(lines_[0].substr(versionPrefix.size())) + "; this is " +
                    Number(JournalVersion) + ")");
      }
      return Fail("not a QUORVEL journal");
    }
    if (!NextLine("home", &fields) || !Keyword(fields, "home", 1, 2)) return false;
    if (fields.size() == 2 && !Name(fields[1], &journal.home)) return false;
    if (!NextLine("filebase", &fields) || !Keyword(fields, "filebase", 2, 2)) return false;
    if (!Name(fields[1], &journal.fileBase)) return false;
    if (!NextLine("numbered", &fields) || !Keyword(fields, "numbered", 2, 2)) return false;
    if (fields[1] != "yes" && fields[1] != "no") return Fail("\"numbered\" is neither yes nor no");
    journal.numbersAreas = fields[1] == "yes";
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
      JournalPosition at;
      if (fields.size() == 3 && fields[2] == "empty") {
        journal.positions.push_back(at);
        continue;
      }
      if (fields.size() != 6 || fields[2] != "record" || fields[4] != "area") {
        return Fail("a position is either \"empty\" or \"record R area A\"");
      }
      std::uint32_t record = 0;
      std::uint32_t area = 0;
      if (!Value(fields[3], MaxRecord, "record", &record)) return false;
      if (!Value(fields[5], MaxArea, "area", &area)) return false;
      at.empty = false;
      at.record = static_cast<std::uint16_t>(record);
      at.area = static_cast<std::uint16_t>(area);
      journal.positions.push_back(at);
    }
    if (std::optional<std::string> problem = PlanProblem(journal)) {
      Damaged("the plan: " + *problem);
      return false;
    }
    return true;
  }

  bool ReadEntry() {
    std::vector<std::string_view> fields;
    if (!TakeLine(&fields)) return false;
    JournalEntry entry;
    if (fields[0] == "done" && fields.size() == 2) {
      if (fields[1] == BakKeptWord) {
        entry.step = JournalStep::FilesBakKept;
      } else if (fields[1] == RaWrittenWord) {
        entry.step = JournalStep::FilesRaWritten;
      } else if (fields[1] == CopyBegunWord) {
        entry.step = JournalStep::CopyBegun;
      } else {
        return Fail("no step is called \"" + std::string(fields[1]) + "\"");
      }
    } else if (fields[0] == "renames" && fields.size() >= 2) {
      const std::optional<FdbKind> kind = KindNamed(fields[1]);
      if (!kind.has_value()) return Fail("no kind of file is called \"" + std::string(fields[1]) + "\"");
      entry.step = JournalStep::Renames;
      entry.kind = *kind;
      for (std::size_t i = 2; i < fields.size(); ++i) {
        std::string name;
        if (!Name(fields[i], &name)) return false;
        entry.names.push_back(std::move(name));
      }
    } else {
      return Fail("not understood");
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

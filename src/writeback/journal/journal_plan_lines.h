#pragma once
// The plan's lines of the journal, described once. FormatJournalPlan writes
// the lines by this description, the reader reads them by it, and
// PlanProblem judges a plan by the rules it holds, so that what is written,
// what is read and what is refused cannot drift apart.
//
// The description is a function template over a "line io": one that writes
// a plan, one that reads it, one that judges it. Each line is its keyword
// and what follows it, told through the fields of that io:
//   Name(s)              one name, %XX-escaped
//   OptionalName(s)      a name, or nothing where it is empty
//   Choice(b, yes, no)   one of two words
//   Number(n, most, what)   a decimal number up to `most`
//   Index(k)             the line's own number, which must be k
//   Raw(s, count)        `count` words as they stand, joined by blanks
//   Size(v, most, what)  the count of a list whose lines follow
//   Word(w)              a word of an alternative
//   Either(second, shape, first, secondAlternative)
//                        one of two forms; `second` says which one a plan
//                        takes, `shape` what the reader says of neither
//   Optional(o, shape, none, some)   the same over a std::optional
//   Check(ok, message)   a rule the reader applies to what it just read
// and Rule(r) between the lines: a rule of the whole plan (r() returns what
// is wrong, or nothing), which only the judging io applies.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "areas/area_list.h"
#include "writeback/journal/journal_fields.h"
#include "writeback/save_plan.h"

namespace quorvel::journal_fields {

// How many values a line's description holds at least and at most: what the
// reader asks of a line before it reads its values.
class MeasuredFields {
 public:
  std::size_t least = 0;
  std::size_t most = 0;

  template <typename S> void Name(S&) { Add(1, 1); }
  template <typename S> void OptionalName(S&) { Add(0, 1); }
  template <typename B> void Choice(B&, std::string_view, std::string_view) { Add(1, 1); }
  template <typename N> void Number(N&, std::uint32_t, std::string_view) { Add(1, 1); }
  void Index(std::size_t) { Add(1, 1); }
  template <typename S> void Raw(S&, std::size_t count) { Add(count, count); }
  template <typename V> void Size(V&, std::uint32_t, std::string_view) { Add(1, 1); }
  void Word(std::string_view) { Add(1, 1); }
  template <typename First, typename Second>
  void Either(bool, std::string_view, First&& first, Second&& second) {
    MeasuredFields a, b;
    first(a);
    second(b);
    Add(std::min(a.least, b.least), std::max(a.most, b.most));
  }
  template <typename O, typename None, typename Some>
  void Optional(O&, std::string_view, None&& none, Some&& some) {
    std::remove_cvref_t<decltype(*std::declval<O&>())> value{};
    MeasuredFields a, b;
    none(a);
    some(b, value);
    Add(std::min(a.least, b.least), std::max(a.most, b.most));
  }
  template <typename Ok> void Check(Ok&&, std::string_view) {}

 private:
  void Add(std::size_t fewest, std::size_t many) {
    least += fewest;
    most += many;
  }
};

template <typename Description>
MeasuredFields Measured(Description&& description) {
  MeasuredFields fields;
  description(fields);
  return fields;
}

// "home", "filebase", "numbered" and "filesrdx": where the save works and
// how FILES.RA numbers its areas.
template <typename Io, typename Plan>
void WhereLines(Io& io, Plan& plan) {
  io.Line("home", "home", [&](auto& f) { f.OptionalName(plan.raHome); });
  io.Rule([&]() -> std::optional<std::string> {
    if (plan.raHome.empty() || plan.raHome.back() == '\\') return std::nullopt;
    return "the home \"" + Escaped(plan.raHome) + "\" does not end in a backslash";
  });
  io.Line("filebase", "filebase", [&](auto& f) { f.Name(plan.fileBase); });
  io.Rule([&]() -> std::optional<std::string> {
    if (!plan.fileBase.empty() && plan.fileBase.back() == '\\') return std::nullopt;
    return "the file base \"" + Escaped(plan.fileBase) + "\" does not end in a backslash";
  });
  io.Line("numbered", "numbered", [&](auto& f) { f.Choice(plan.numbersAreas, "yes", "no"); });
  io.Line("filesrdx", "filesrdx", [&](auto& f) { f.Choice(plan.filesRdxThere, "there", "none"); });
  io.Rule([&]() -> std::optional<std::string> {
    if (!plan.filesRdxThere || plan.numbersAreas) return std::nullopt;
    return "a FILES.RDX kept, yet FILES.RA numbers no area";
  });
}

// "positions N", then "position k" for each: the new order.
template <typename Io, typename Plan>
void PositionLines(Io& io, Plan& plan) {
  io.Line("positions", "positions", [&](auto& f) { f.Size(plan.positions, MaxPositions, "count of positions"); });
  io.Rule([&]() -> std::optional<std::string> {
    if (plan.positions.size() <= MaxPositions) return std::nullopt;
    return Number(static_cast<std::uint32_t>(plan.positions.size())) + " positions, more than the " +
           Number(MaxPositions) + " a list holds";
  });
  // Record and area numbers already met, with their positions: no two
  // positions hold one.
  std::set<std::pair<std::uint16_t, std::size_t>> records;
  std::set<std::pair<std::uint16_t, std::size_t>> areas;
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    auto& at = plan.positions[k - 1];
    io.Line("position", "position " + Number(static_cast<std::uint32_t>(k)), [&](auto& f) {
      f.Index(k);
      f.Optional(at, "a position is either \"empty\" or \"record R area A\"",
                 [](auto& none) { none.Word("empty"); },
                 [](auto& some, auto& moved) {
                   some.Word("record");
                   some.Number(moved.oldRecord, MaxRecords, "record");
                   some.Word("area");
                   some.Number(moved.oldAreaNumber, MaxArea, "area");
                 });
    });
    io.Rule([&]() -> std::optional<std::string> {
      if (!at) return std::nullopt;
      const std::string position = "position " + Number(static_cast<std::uint32_t>(k));
      if (at->oldRecord < 1 || at->oldRecord > MaxRecords) {
        return position + ": record " + Number(at->oldRecord) + " is out of range (1 to " + Number(MaxRecords) + ")";
      }
      if (at->oldAreaNumber < 1) return position + ": area number 0";
      if (!plan.numbersAreas && at->oldAreaNumber != at->oldRecord) {
        return position + ": area " + Number(at->oldAreaNumber) + " is not its record " + Number(at->oldRecord) +
               ", yet FILES.RA numbers no area";
      }
      const auto sameRecord = records.lower_bound({at->oldRecord, 0});
      if (sameRecord != records.end() && sameRecord->first == at->oldRecord) {
        return "positions " + Number(static_cast<std::uint32_t>(sameRecord->second)) + " and " +
               Number(static_cast<std::uint32_t>(k)) + " both hold record " + Number(at->oldRecord);
      }
      records.insert({at->oldRecord, k});
      const auto sameArea = areas.lower_bound({at->oldAreaNumber, 0});
      if (sameArea != areas.end() && sameArea->first == at->oldAreaNumber) {
        return "positions " + Number(static_cast<std::uint32_t>(sameArea->second)) + " and " +
               Number(static_cast<std::uint32_t>(k)) + " both hold area " + Number(at->oldAreaNumber);
      }
      areas.insert({at->oldAreaNumber, k});
      return std::nullopt;
    });
  }
}

// "saved", "users" and "failedscan": the time of the save and the other RA
// files it rewrites.
template <typename Io, typename Plan>
void OtherFileLines(Io& io, Plan& plan) {
  io.Line("saved", "saved", [&](auto& f) { f.Raw(plan.savedAt, 2); });
  io.Rule([&]() -> std::optional<std::string> {
    if (IsSavedAt(plan.savedAt)) return std::nullopt;
    // Shown as written, its one blank too.
    const std::size_t blank = std::min(plan.savedAt.find(' '), plan.savedAt.size());
    const std::string shown = Escaped(plan.savedAt.substr(0, blank)) +
                              (blank < plan.savedAt.size() ? " " + Escaped(plan.savedAt.substr(blank + 1)) : "");
    return "the time \"" + shown + "\" is not YYYY-MM-DD HH:MM:SS";
  });
  io.Line("users", "users", [&](auto& f) {
    f.Either(plan.users.Changes(), "\"users\" is either \"unchanged\" or \"in DIRECTORY\"",
             [](auto& unchanged) { unchanged.Word("unchanged"); },
             [&](auto& in) {
               in.Word("in");
               in.Name(plan.users.directory);
             });
  });
  io.Rule([&]() -> std::optional<std::string> {
    if (!plan.users.Changes() || plan.users.directory.back() == '\\') return std::nullopt;
    return "the message base \"" + Escaped(plan.users.directory) + "\" does not end in a backslash";
  });
  io.Line("failedscan", "failedscan", [&](auto& f) {
    f.Either(plan.failedScan.Changes(), "\"failedscan\" is either \"unchanged\" or \"A to B\"",
             [](auto& unchanged) { unchanged.Word("unchanged"); },
             [&](auto& change) {
               change.Number(plan.failedScan.from, MaxArea, "area");
               change.Word("to");
               change.Number(plan.failedScan.to, MaxArea, "area");
               change.Check(plan.failedScan.from != 0, "FailedScanArea 0 changes nothing");
             });
  });
  io.Rule([&]() -> std::optional<std::string> {
    const auto& failedScan = plan.failedScan;
    if (!failedScan.Changes()) {
      if (failedScan.to == 0) return std::nullopt;
      return "FailedScanArea 0 becomes " + Number(failedScan.to);
    }
    const std::size_t to = failedScan.to;
    if (to < 1 || to > plan.positions.size() || !plan.positions[to - 1] ||
        plan.positions[to - 1]->oldAreaNumber != failedScan.from) {
      return "FailedScanArea " + Number(failedScan.from) + " is not area " + Number(failedScan.to) +
             " of the new order";
    }
    if (failedScan.from == failedScan.to) {
      return "FailedScanArea " + Number(failedScan.from) + " keeps its number, yet CONFIG.RA changes";
    }
    return std::nullopt;
  });
}

// "names": the case of the names the save makes in the RA home, the
// message base and the file base's HDR, IDX and TXT.
template <typename Io, typename Plan>
void NameCaseLines(Io& io, Plan& plan) {
  io.Line("names", "names", [&](auto& f) {
    auto& lower = plan.lowerCaseNames;
    f.Word("home");
    f.Choice(lower.home, "lower", "upper");
    f.Word("msgbase");
    f.Choice(lower.messageBase, "lower", "upper");
    f.Word("hdr");
    f.Choice(lower.kinds[0], "lower", "upper");
    f.Word("idx");
    f.Choice(lower.kinds[1], "lower", "upper");
    f.Word("txt");
    f.Choice(lower.kinds[2], "lower", "upper");
  });
  io.Rule([&]() -> std::optional<std::string> {
    if (plan.users.Changes() || !plan.lowerCaseNames.messageBase) return std::nullopt;
    return "names in the message base in lower case, yet USERS.BBS is left alone";
  });
}

// The plan's lines, in their order, after the journal's first line. `Plan`
// is SavePlan for the reader and const SavePlan for the writer and judge.
template <typename Io, typename Plan>
void PlanLines(Io& io, Plan& plan) {
  WhereLines(io, plan);
  PositionLines(io, plan);
  OtherFileLines(io, plan);
  NameCaseLines(io, plan);
}

}  // namespace quorvel::journal_fields

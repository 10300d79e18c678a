#pragma once
// What the checks before a save share: the save as planned, the area model,
// RA's files, and the entries FDB*.* of each kind's directory, read once for
// all the rules that look at them; and the pieces a refusal is made of. A
// check looks and never changes anything; what it finds wrong is a Failure
// that names the directory, file or area at fault (its host path where the
// name resolves), why, and the DOS error code.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_model.h"
#include "platform/failure.h"
#include "ra/fdb_files.h"
#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// The entries of one directory that match a pattern, by their names
// upper-cased: two names in one group differ only in case.
struct ListedEntry {
  std::string name;
  HostStat stat;
};
using EntriesByName = std::map<std::string, std::vector<ListedEntry>>;

struct CheckContext {
  RaFiles& ra;
  const AreaModel& areas;
  const PlannedSave& save;
  std::array<std::optional<EntriesByName>, FdbKindCount> listings{};
  std::array<int, FdbKindCount> listingCodes{};

  const SavePlan& plan() const { return save.plan; }
  const SaveFacts& facts() const { return save.facts; }
  // The entries of the kind's directory (one search over FDB*.* finds the
  // live files and the backups alike), or the refusal of a directory that
  // cannot be read.
  const EntriesByName* Listing(FdbKind kind, Problem* refusal);
};

// The host path a DOS name stands for, for a message the sysop can act on;
// the DOS name itself where it does not resolve (an unmapped drive).
std::string HostNameOf(DosFiles& files, const std::string& name);
std::string InHostDirectory(const std::string& hostDirectory, const std::string& name);

// "<what> (DOS error <code>)" about `name`.
Failure Refuse(int code, std::string name, const std::string& what);
// A directory that a look at it or a search in it could not read.
Failure Unreadable(int code, std::string name);

// Why an entry that the save renames or erases cannot be, judged by what the
// host says of it without opening it; empty when it can be.
std::string WhyItCannotMove(const HostStat& entry, bool directoryAllowed);

// Lists the matches of `pattern`; returns the search's end code (18 when
// every entry was read).
int ListMatches(DosFiles& files, const std::string& pattern, EntriesByName* entries);
// The second name of a group, refused as a twin in another case.
Problem TwinInAnotherCase(const std::vector<ListedEntry>& group, const std::string& hostDirectory);

}  // namespace quorvel

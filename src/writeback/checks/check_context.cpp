/*
 * Gathers directory entries for the checks and words their refusals. Listing searches a kind's
 * directory on first use and keeps both entries and end code in the context, so later rules read
 * the same snapshot. The other functions turn names, codes and host attributes into the parts of a
 * Failure.
 */
#include "writeback/checks/check_context.h"

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"

namespace quorvel {

const EntriesByName* CheckContext::Listing(FdbKind kind, Problem* refusal) {
  const std::size_t k = static_cast<std::size_t>(kind);
  if (!listings[k]) {
    // Filled before the search, so a failed search is not repeated either: its kept code refuses
    // each later call. The pointer returned points into the context and lives no longer.
    listings[k].emplace();
    listingCodes[k] = ListMatches(ra.Files, plan().DirectoryOf(kind) + "FDB*.*", &*listings[k]);
  }
  if (listingCodes[k] != DosNoMoreFiles) {
    *refusal = Unreadable(listingCodes[k], HostNameOf(ra.Files, plan().DirectoryOf(kind)));
    return nullptr;
  }
  return &*listings[k];
}

std::string HostNameOf(DosFiles& files, const std::string& name) {
  std::string host;
  files.ResolveExisting(name, &host);
  if (host.empty()) host = name;
  // A directory's DOS name is given with its closing backslash.
  if (host.size() > 3 && host.back() == '\\') host.pop_back();
  return DosFiles::Shown(host);
}

std::string InHostDirectory(const std::string& hostDirectory, const std::string& name) {
  if (hostDirectory.empty() || hostDirectory.back() == '/') return hostDirectory + name;
  return hostDirectory + "/" + name;
}

Failure Refuse(int code, std::string name, const std::string& what) {
  return Failure{code, std::move(name), what + " (DOS error " + std::to_string(code) + ")"};
}

Failure Unreadable(int code, std::string name) {
  return Refuse(code, std::move(name), code == DosPathNotFound ? "does not exist" : "cannot be read");
}

std::string WhyItCannotMove(const HostStat& entry, bool directoryAllowed) {
  switch (entry.type) {
    case HostEntryType::Regular: break;
    case HostEntryType::Directory:
      if (!directoryAllowed) return "is a directory";
      break;
    case HostEntryType::SymbolicLink: return "is a symbolic link";
    case HostEntryType::Fifo: return "is a FIFO";
    case HostEntryType::Device: return "is a device";
    case HostEntryType::Socket: return "is a socket";
    case HostEntryType::Other: return "is not a regular file";
  }
  // Regular files and allowed directories get here; the type alone does not clear them.
  if (entry.immutable) return "is immutable";
  if (entry.appendOnly) return "is append-only";
  return {};
}

int ListMatches(DosFiles& files, const std::string& pattern, EntriesByName* entries) {
  SearchRecord search;
  for (files.SearchFirst(pattern, AttributeMaskAllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    (*entries)[AsciiUpperCased(search.name)].push_back({search.name, search.entry});
  }
  // The loop ends only on a nonzero code, so even a full listing returns one.
  return search.SearchError;
}

Problem TwinInAnotherCase(const std::vector<ListedEntry>& group, const std::string& hostDirectory) {
  if (group.size() < 2) return std::nullopt;
  // With FDB1.HDR and fdb1.hdr found in that order, the second is named at fault and the first in
  // the reason.
  return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, group[1].name),
                "differs only in case from " + group[0].name);
}

}  // namespace quorvel

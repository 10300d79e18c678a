// DosFiles' directories: the search with DOS wildcards, and what a
// directory is and whether this program may write in it.

#include <algorithm>
#include <functional>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_files_internal.h"
#include "platform/files/dos_wildcard.h"

namespace quorvel {

using namespace dos_files_internal;

// The lookup's two ways to fail stay apart: a name that is not there becomes DosPathNotFound,
// while any other failure passes on the code the resolver gave it.
int DosFiles::ListNames(std::string_view directoryName, std::vector<std::string>* names) {
  names->clear();
  const Lookup directory = Resolver(host_, drives_, *directoryCache_).Resolve(directoryName);
  if (directory.outcome != Lookup::Found) return directory.outcome == Lookup::Missing ? DosPathNotFound : directory.code;
  if (int error = host_.ListDirectory(directory.path, names); error != 0) {
    // Names gathered before the failure are dropped, so that part of a directory is never taken
    // for the whole.
    names->clear();
    return MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Reading);
  }
  return 0;
}

void DosFiles::SearchFirst(std::string_view pattern, std::uint8_t mask, SearchRecord& search) {
  // Starting from a fresh record drops whatever matches an earlier search left in `pending`.
  search = SearchRecord{};
  search.mask = mask;
  // The cut falls after the last separator or drive colon: "C:\RA\*.BBS" gives "C:\RA\" and
  // "*.BBS", "C:*.BBS" gives "C:" and "*.BBS", and a bare "*.BBS" leaves the directory part empty.
  const std::size_t cut = pattern.find_last_of("\\/:");
  const std::size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
  const std::string_view directoryPart = pattern.substr(0, nameStart);
  const std::string_view namePart = pattern.substr(nameStart);

  const Lookup directory = Resolver(host_, drives_, *directoryCache_).Resolve(directoryPart);
  if (directory.outcome != Lookup::Found) {
    search.SearchError =
        directory.outcome == Lookup::Missing ? DosPathNotFound : directory.code;
    return;
  }
  if (directory.stat.has_value() && !directory.stat->isDirectory && directory.stat->isRegular) {
    search.SearchError = DosPathNotFound;
    return;
  }
  std::vector<std::string> names;
  if (int error = host_.ListDirectory(directory.path, &names); error != 0) {
    // A directory that is not there ends the search as DOS ends it; any
    // other failure must never look like the end of the entries.
    search.SearchError =
        MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Reading);
    return;
  }
  const FcbName wanted = PatternFcb(namePart);
  // A host name for which EightDotThree gives no DOS form is passed over, whatever the pattern.
  for (std::string& name : names) {
    const std::optional<FcbName> fcb = EightDotThree(name);
    if (fcb.has_value() && FcbMatches(wanted, *fcb)) search.pending.push_back(std::move(name));
  }
  // Sorted from last to first because SearchNext takes from the back: A, B, C is held as C, B, A,
  // and A comes out first.
  std::sort(search.pending.begin(), search.pending.end(), std::greater<>());
  search.directory = directory.path;
  SearchNext(search);
}

// Each entry is looked at only when its turn comes, and leaves `pending` before that look, so
// after a failure the next call goes on with the following name. On a search whose SearchFirst
// failed, the empty list turns the code into DosNoMoreFiles, so SearchError must be read first.
void DosFiles::SearchNext(SearchRecord& search) {
  while (!search.pending.empty()) {
    std::string name = std::move(search.pending.back());
    search.pending.pop_back();
    HostStat stat;
    if (int error = host_.Stat(JoinHost(search.directory, name), &stat); error != 0) {
      if (MeansAbsent(error)) continue;  // gone since the directory was read
      // Only the code and the name are set here: `entry`, `attributes` and `size` still hold what
      // the previous match left.
      search.SearchError = DosErrorCode(error, ErrnoContext::Reading);
      search.name = std::move(name);
      return;
    }
    // The directory bit is the only part of the mask that filters: mask 32 passes over
    // directories, mask 63 keeps them, and read-only files are found under either.
    if (stat.isDirectory && (search.mask & AttributeDirectory) == 0) continue;
    std::uint8_t attributes = stat.isDirectory ? AttributeDirectory : AttributeArchive;
    // A read-only file ends up with 32 + 1 = 33, a read-only directory with 16 + 1 = 17.
    if ((stat.mode & AnyWritePermissionBits) == 0 && (stat.isDirectory || stat.isRegular)) {
      attributes |= AttributeReadOnly;
    }
    search.SearchError = 0;
    search.name = std::move(name);
    search.entry = stat;
    search.attributes = attributes;
    search.size = stat.isDirectory ? 0 : stat.size;
    return;
  }
  search.SearchError = DosNoMoreFiles;
  search.entry = HostStat{};
  search.name.clear();
  search.attributes = 0;
  search.size = 0;
}

// ---------------------------------------------------------------------------
// Directories as a whole

int DosFiles::LookAtDirectory(std::string_view name, HostStat* stat, std::string* reason,
                              std::string* hostPath) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  std::string ignored;
  // Bound to a local string when the caller wants no reason, so the branches below can assign it
  // without a test.
  std::string& why = reason != nullptr ? *reason : ignored;
  // Set before the outcome is tested, so that a caller can name the path in its message after a
  // failure too.
  if (hostPath != nullptr) *hostPath = lookup.path;
  if (lookup.outcome == Lookup::Missing) {
    why = "no such directory";
    return DosPathNotFound;
  }
  if (lookup.outcome == Lookup::Failed) {
    why = lookup.error == ENOENT || lookup.error == ENOTDIR ? "no such directory" : lookup.reason;
    return lookup.code;
  }
  // Through "/." the directory itself is looked at, also where the name is
  // a link to one; a file that is no directory fails with ENOTDIR.
  if (int error = host_.Stat(JoinHost(lookup.path, "."), stat); error != 0) {
    why = MeansAbsent(error) ? "no such directory" : ErrnoText(error);
    return MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Reading);
  }
  return 0;
}

int DosFiles::MayWriteAndEnter(std::string_view name) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  if (lookup.outcome == Lookup::Missing) return DosPathNotFound;
  if (lookup.outcome == Lookup::Failed) return lookup.code;
  // The Writing context makes an otherwise unclassified host error, such as EIO, a disk write
  // error rather than a read error.
  if (int error = host_.MayWriteAndEnter(lookup.path); error != 0) {
    return MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Writing);
  }
  return 0;
}
}  // namespace quorvel

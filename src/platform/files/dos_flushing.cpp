// DosFiles' flushes to the disk: every file system written to, one file by
// its descriptor, one directory by its DOS name.

#include <algorithm>
#include <cerrno>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel {

using namespace dos_files_internal;

void DosFiles::FlushWrittenToDisk(Where where) {
  std::vector<std::uint64_t> synced;
  for (const std::string& directory : writtenDirectories_) {
    HostStat stat;
    // Through "/." the directory itself is looked at, also where it is a
    // link to one.
    if (int error = host_.Stat(JoinHost(directory, "."), &stat); error != 0) {
      throw FatalError(DiskWriteError, Detail("sync", directory, ErrnoText(error)), where);
    }
    if (std::find(synced.begin(), synced.end(), stat.device) != synced.end()) continue;
    if (int error = host_.SyncFileSystem(directory); error != 0) {
      throw FatalError(DiskWriteError, Detail("sync", directory, ErrnoText(error)), where);
    }
    synced.push_back(stat.device);
  }
  writtenDirectories_.clear();
}

void DosFiles::FlushFile(DosFile& file, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "sync", where);
  if (int error = host_.SyncFile(file.handle); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Writing),
                     Detail("sync", file.hostPath, ErrnoText(error)), where);
  }
}

void DosFiles::FlushDirectory(std::string_view name, Where where) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  if (lookup.outcome == Lookup::Missing) {
    throw FatalError(DosPathNotFound, Detail("sync", lookup.path, ErrnoText(ENOENT)), where);
  }
  if (lookup.outcome == Lookup::Failed) {
    throw FatalError(lookup.code, Detail("sync", lookup.path, lookup.reason), where);
  }
  if (int error = host_.SyncDirectory(lookup.path); error != 0) {
    const int code = MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Writing);
    throw FatalError(code, Detail("sync", lookup.path, ErrnoText(error)), where);
  }
}

}  // namespace quorvel

// DosFiles' erase and renames: a file by its DOS name, found without regard
// to case, erased or given a new name that is free, or the one rename that
// replaces.

#include <cerrno>
#include <optional>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel {

using namespace dos_files_internal;

void DosFiles::EraseFile(DosFile& file, Where where) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(file.name);
  if (lookup.outcome == Lookup::Missing) {
    throw FatalError(DosFileNotFound, Detail("erase", lookup.path, ErrnoText(ENOENT)), where);
  }
  if (lookup.outcome == Lookup::Failed) {
    throw FatalError(lookup.code, Detail("erase", lookup.path, lookup.reason), where);
  }
  // DOS refuses to erase a read-only file, and so does this program, even
  // where the host (as root) would not.
  if (lookup.stat.has_value() && lookup.stat->isRegular && (lookup.stat->mode & AnyWritePermissionBits) == 0) {
    throw FatalError(DosAccessDenied, Detail("erase", lookup.path, "the file is read-only"), where);
  }
  if (int error = host_.Unlink(lookup.path); error != 0) {
    throw FatalError(error == ENOENT ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Writing),
                     Detail("erase", lookup.path, ErrnoText(error)), where);
  }
  RememberWritten(lookup.path);
  directoryCache_->Removed(HostDirectoryOf(lookup.path), NameOf(lookup.path));
}

bool DosFiles::EraseIfExists(std::string_view givenName, Where where) {
  const std::string name(givenName);
  DosFile file;
  if (TryOpenRecordFile(file, name, DefaultRecordSize) != 0) return false;
  CloseFile(file, where);
  EraseFile(file, where);
  return true;
}

bool DosFiles::EraseOwnFile(std::string_view name, Where where) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  if (lookup.outcome == Lookup::Missing) return false;
  if (lookup.outcome == Lookup::Failed) {
    throw FatalError(lookup.code, Detail("erase", lookup.path, lookup.reason), where);
  }
  if (int error = host_.Unlink(lookup.path); error != 0) {
    if (error == ENOENT) return false;
    throw FatalError(DosErrorCode(error, ErrnoContext::Writing), Detail("erase", lookup.path, ErrnoText(error)),
                     where);
  }
  RememberWritten(lookup.path);
  directoryCache_->Removed(HostDirectoryOf(lookup.path), NameOf(lookup.path));
  return true;
}

int DosFiles::ErasableIfExists(std::string_view name) {
  DosFile file;
  const int code = TryOpenRecordFile(file, name, DefaultRecordSize);
  if (code == DosFileNotFound) return 0;
  if (code != 0) return code;
  // CloseFile's failure, as a code.
  if (int error = Release(file); error != 0) return DosErrorCode(error, ErrnoContext::Writing);
  // A file that opens for writing is no read-only one, but its directory
  // may still refuse to lose an entry.
  if (int error = host_.MayWriteAndEnter(HostDirectoryOf(file.hostPath)); error != 0) {
    return MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Writing);
  }
  return 0;
}

void DosFiles::RenameFile(DosFile& file, std::string_view newName, Where where) {
  RenameUnlessTaken(file, newName, true, where);
}

bool DosFiles::RenameFileIfFree(DosFile& file, std::string_view newName, Where where) {
  return RenameUnlessTaken(file, newName, false, where) == 0;
}

DosFiles::OneStepRename DosFiles::RenameInOneStep(DosFile& file, std::string_view newName, Where where) {
  switch (RenameUnlessTaken(file, newName, false, where, true)) {
    case 0: return OneStepRename::Renamed;
    case ENOTSUP: return OneStepRename::NoOneStep;
    default: return OneStepRename::Taken;
  }
}

DosFiles::OneStepRename DosFiles::RenameAllInOneStep(std::string_view directory, std::span<const NameRename> renames,
                                                     std::size_t* stoppedAt, Where where) {
  *stoppedAt = 0;
  if (renames.empty()) return OneStepRename::Renamed;
  const Lookup found = Resolver(host_, drives_, *directoryCache_).Resolve(directory);
  if (found.outcome != Lookup::Found) {
    const int code = found.outcome == Lookup::Missing ? DosPathNotFound : found.code;
    throw FatalError(code, Detail("rename in", found.path, found.outcome == Lookup::Missing ? "no such directory" : found.reason),
                     where);
  }
  const std::string hostDirectory = found.path;
  for (const NameRename& rename : renames) {
    const std::string from = JoinHost(hostDirectory, rename.from);
    const std::string to = JoinHost(hostDirectory, rename.to);
    const int error = host_.RenameNoReplace(from, to);
    if (error == EEXIST) {
      directoryCache_->Drop(hostDirectory);
      return OneStepRename::Taken;
    }
    if (error == ENOTSUP) return OneStepRename::NoOneStep;
    if (error != 0) {
      const int code = error == ENOENT ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Writing);
      throw FatalError(code, "quorvel: rename " + DosFiles::Shown(from) + " to " + DosFiles::Shown(to) + ": " +
                                 ErrnoText(error),
                       where);
    }
    RememberWritten(to);
    directoryCache_->Removed(hostDirectory, rename.from);
    directoryCache_->Added(hostDirectory, rename.to);
    ++*stoppedAt;
  }
  return OneStepRename::Renamed;
}

int DosFiles::RenameUnlessTaken(DosFile& file, std::string_view givenName, bool takenIsFatal,
                                Where where, bool oneStep) {
  const std::string newName(givenName);  // the view may be of file.name itself
  auto fail = [&](int code, const std::string& from, const std::string& to,
                  const std::string& reason) {
    throw FatalError(code, "quorvel: rename " + from + " to " + to + ": " + reason, where);
  };
  auto moved = [&](const std::string& fromPath, const std::string& toPath) {
    RememberWritten(fromPath);
    RememberWritten(toPath);
    directoryCache_->Removed(HostDirectoryOf(fromPath), NameOf(fromPath));
    directoryCache_->Added(HostDirectoryOf(toPath), NameOf(toPath));
    file.name = newName;
    file.hostPath = toPath;
  };
  // A failed rename; returns EEXIST where a taken name is no failure, and
  // ENOTSUP where a one-step rename is asked for and there is none.
  auto refused = [&](int error, const std::string& fromPath, const std::string& toPath) {
    if (error == EEXIST) {
      // The name was taken after all, by an entry that the directory's
      // known entries lacked: they are read afresh next time. The host
      // changed nothing.
      directoryCache_->Drop(HostDirectoryOf(toPath));
      if (!takenIsFatal) return EEXIST;
    }
    if (error == ENOTSUP && oneStep) return ENOTSUP;
    const int code = error == ENOENT ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Writing);
    fail(code, fromPath, toPath, ErrnoText(error));
    return error;
  };
  auto rename = [&](const std::string& fromPath, const std::string& toPath) {
    return oneStep ? host_.RenameNoReplace(fromPath, toPath) : host_.Rename(fromPath, toPath);
  };
  Resolver resolver(host_, drives_, *directoryCache_);

  // A name spelt as on the disk, going to a free name, is renamed straight
  // away: the rename finds the entry as a lookup would, and an exact match
  // is what a lookup takes first. A rename that does not find it, and every
  // other case, looks the name up first.
  if (std::string exact; resolver.ExactPath(file.name, &exact)) {
    const Lookup to = resolver.ResolveNew(newName);
    if (to.outcome == Lookup::Missing) {
      const int error = rename(exact, to.path);
      if (error == 0) {
        moved(exact, to.path);
        return 0;
      }
      if (!MeansAbsent(error)) return refused(error, exact, to.path);
    }
  }

  const Lookup from = resolver.Resolve(file.name);
  if (from.outcome == Lookup::Missing) {
    fail(DosFileNotFound, from.path, newName, ErrnoText(ENOENT));
  }
  if (from.outcome == Lookup::Failed) fail(from.code, from.path, newName, from.reason);
  const Lookup to = resolver.ResolveNew(newName);
  if (to.outcome == Lookup::Found) {
    // Never onto an existing file, in any case: its contents would be lost.
    if (!takenIsFatal) return EEXIST;
    fail(DosAccessDenied, from.path, to.path, ErrnoText(EEXIST));
  }
  if (to.outcome == Lookup::Failed) fail(to.code, from.path, to.path, to.reason);
  if (int error = rename(from.path, to.path); error != 0) {
    return refused(error, from.path, to.path);
  }
  moved(from.path, to.path);
  return 0;
}

void DosFiles::RenameReplacingFile(DosFile& file, std::string_view givenName, Where where) {
  const std::string newName(givenName);  // the view may be of file.name itself
  auto fail = [&](int code, const std::string& from, const std::string& to,
                  const std::string& reason) {
    throw FatalError(code, "quorvel: rename " + from + " to " + to + ": " + reason, where);
  };
  Resolver resolver(host_, drives_, *directoryCache_);
  const Lookup from = resolver.Resolve(file.name);
  if (from.outcome == Lookup::Missing) fail(DosFileNotFound, from.path, newName, ErrnoText(ENOENT));
  if (from.outcome == Lookup::Failed) fail(from.code, from.path, newName, from.reason);
  const Lookup to = resolver.ResolveNew(newName);
  if (to.outcome == Lookup::Failed) fail(to.code, from.path, to.path, to.reason);
  if (to.outcome == Lookup::Found) {
    // DOS never replaces a read-only file, and neither does this program.
    std::optional<HostStat> target = to.stat;
    if (!target.has_value()) {
      HostStat stat;
      if (int error = host_.Stat(to.path, &stat); error != 0) {
        fail(DosErrorCode(error, ErrnoContext::Reading), from.path, to.path, ErrnoText(error));
      }
      target = stat;
    }
    if (!target->isRegular) fail(DosAccessDenied, from.path, to.path, "it is not a file");
    if ((target->mode & AnyWritePermissionBits) == 0) {
      fail(DosAccessDenied, from.path, to.path, "the file there is read-only");
    }
  }
  if (int error = host_.RenameReplacing(from.path, to.path); error != 0) {
    const int code = error == ENOENT ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Writing);
    fail(code, from.path, to.path, ErrnoText(error));
  }
  RememberWritten(from.path);
  RememberWritten(to.path);
  directoryCache_->Removed(HostDirectoryOf(from.path), NameOf(from.path));
  directoryCache_->Added(HostDirectoryOf(to.path), NameOf(to.path));
  file.name = newName;
  file.hostPath = to.path;
}
}  // namespace quorvel

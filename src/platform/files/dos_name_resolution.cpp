// DOS names to host paths: drives, both separators, "." and "..", and
// names found without regard to case through the directory cache.

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel {

namespace dos_files_internal {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinHost(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string HostDirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string Folded(std::string_view name) { return AsciiUpperCased(name); }

std::string DriveVariable(char letter) { return std::string("QUORVEL_DRIVE_") + letter; }

}  // namespace dos_files_internal

using namespace dos_files_internal;

namespace {

Lookup FoundAt(std::string path, std::optional<HostStat> stat = std::nullopt) {
  Lookup lookup;
  lookup.outcome = Lookup::Found;
  lookup.path = std::move(path);
  lookup.stat = stat;
  return lookup;
}

Lookup MissingAt(std::string path) {
  Lookup lookup;
  lookup.outcome = Lookup::Missing;
  lookup.path = std::move(path);
  return lookup;
}

Lookup FailedAt(std::string path, int code, std::string reason) {
  Lookup lookup;
  lookup.outcome = Lookup::Failed;
  lookup.path = std::move(path);
  lookup.code = code;
  lookup.reason = std::move(reason);
  return lookup;
}

Lookup FailedForErrno(std::string path, int code, int error) {
  Lookup lookup = FailedAt(std::move(path), code, ErrnoText(error));
  lookup.error = error;
  return lookup;
}

// A failure of a lookup that is not an absent name: EIO is a read error,
// EACCES access denied, and so on.
Lookup LookupFailure(std::string path, int error, ErrnoContext context) {
  return FailedForErrno(std::move(path), DosErrorCode(error, context), error);
}

bool SameState(const HostStat& a, const HostStat& b) {
  return a.device == b.device && a.inode == b.inode && a.modifiedNs == b.modifiedNs &&
         a.changedNs == b.changedNs;
}

std::vector<std::string> Components(std::string_view name) {
  std::vector<std::string> components;
  std::string component;
  for (char c : name) {
    if (IsSeparator(c)) {
      if (!component.empty()) components.push_back(std::move(component));
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) components.push_back(std::move(component));
  return components;
}

// The directory that is to hold the last component must be one.
bool UsableParent(const Lookup& parent, Lookup* failure) {
  if (parent.outcome == Lookup::Failed) {
    *failure = parent;
    return false;
  }
  if (parent.outcome == Lookup::Missing) {
    *failure = FailedForErrno(parent.path, DosPathNotFound, ENOENT);
    return false;
  }
  if (parent.stat.has_value() && !parent.stat->isDirectory && parent.stat->isRegular) {
    *failure = FailedForErrno(parent.path, DosPathNotFound, ENOTDIR);
    return false;
  }
  return true;
}

std::string Exact(const std::string& base, const std::vector<std::string>& components,
                  std::size_t n) {
  std::string path = base;
  for (std::size_t i = 0; i < n; ++i) path = JoinHost(path, components[i]);
  return path;
}

bool DirectoryHolds(const std::string& directory, const std::string& path) {
  if (directory == "/") return !path.empty() && path.front() == '/';
  return path == directory ||
         (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
          path[directory.size()] == '/');
}

}  // namespace

// ---------------------------------------------------------------------------
// The directory cache

DosFiles::DirectoryCache::Entry* DosFiles::DirectoryCache::Find(const std::string& directory) {
  for (Entry& entry : entries) {
    if (entry.directory == directory) return &entry;
  }
  return nullptr;
}

void DosFiles::DirectoryCache::Drop(const std::string& directory) {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const Entry& entry) { return entry.directory == directory; }),
                entries.end());
}

int DosFiles::DirectoryCache::Matches(HostFiles& host, const std::string& directory,
                                      const HostStat& state, const std::string& name,
                                      std::vector<std::string>* matches) {
  Entry* entry = Find(directory);
  if (entry != nullptr && !SameState(entry->state, state)) {
    const bool onlyOurs =
        entry->ownChange && entry->state.device == state.device &&
        entry->state.inode == state.inode &&
        std::chrono::steady_clock::now() - entry->ownChangeAt < OwnChangeWindow;
    if (onlyOurs) {
      entry->state = state;
      entry->ownChange = false;
    } else {
      Drop(directory);
      entry = nullptr;
    }
  }
  if (entry == nullptr) {
    std::vector<std::string> names;
    if (int error = host.ListDirectory(directory, &names); error != 0) return error;
    if (entries.size() >= Capacity) {
      entries.erase(std::min_element(
          entries.begin(), entries.end(),
          [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
    }
    entries.emplace_back();
    entry = &entries.back();
    entry->directory = directory;
    entry->state = state;
    for (std::string& listed : names) {
      entry->byFoldedName[Folded(listed)].push_back(std::move(listed));
    }
  }
  entry->lastUse = ++uses;
  const auto found = entry->byFoldedName.find(Folded(name));
  matches->clear();
  if (found != entry->byFoldedName.end()) *matches = found->second;
  return 0;
}

void DosFiles::DirectoryCache::Added(const std::string& directory, const std::string& name) {
  if (Entry* entry = Find(directory); entry != nullptr) {
    std::vector<std::string>& names = entry->byFoldedName[Folded(name)];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    MarkOwnChange(*entry);
    DropOtherNamesOf(*entry);
  }
}

void DosFiles::DirectoryCache::Removed(const std::string& directory, const std::string& name) {
  Entry* entry = Find(directory);
  if (entry == nullptr) {
    // Another name of this directory may be known, listing the name still.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& other) {
                                   const auto found = other.byFoldedName.find(Folded(name));
                                   return found != other.byFoldedName.end() &&
                                          std::find(found->second.begin(), found->second.end(), name) !=
                                              found->second.end();
                                 }),
                  entries.end());
    return;
  }
  const auto found = entry->byFoldedName.find(Folded(name));
  if (found != entry->byFoldedName.end()) {
    std::vector<std::string>& names = found->second;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    if (names.empty()) entry->byFoldedName.erase(found);
  }
  MarkOwnChange(*entry);
  DropOtherNamesOf(*entry);
}

void DosFiles::DirectoryCache::DropOtherNamesOf(const Entry& entry) {
  const std::string directory = entry.directory;
  const std::uint64_t device = entry.state.device;
  const std::uint64_t inode = entry.state.inode;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const Entry& other) {
                                 return other.directory != directory && other.state.device == device &&
                                        other.state.inode == inode;
                               }),
                entries.end());
}

void DosFiles::DirectoryCache::MarkOwnChange(Entry& entry) {
  entry.ownChange = true;
  entry.ownChangeAt = std::chrono::steady_clock::now();
}

// ---------------------------------------------------------------------------
// The resolver

namespace dos_files_internal {

Lookup Resolver::Resolve(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    // The host would take the name only up to that byte: an erase or a
    // rename would act on a different, shorter name.
    std::string shown(name.substr(0, name.find('\0')));
    return FailedAt(shown, DosPathNotFound, "the name holds a NUL byte");
  }
  std::string base;
  std::vector<std::string> components;
  if (Lookup failure; !Start(name, &base, &components, &failure)) return failure;
  return Walk(base, components, components.size());
}

bool Resolver::ExactPath(std::string_view name, std::string* path) {
  if (name.find('\0') != std::string_view::npos) return false;
  std::string base;
  std::vector<std::string> components;
  if (Lookup failure; !Start(name, &base, &components, &failure)) return false;
  if (components.empty()) return false;
  *path = Exact(base, components, components.size());
  return true;
}

Lookup Resolver::ResolveNew(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return Resolve(name);
  std::string base;
  std::vector<std::string> components;
  if (Lookup failure; !Start(name, &base, &components, &failure)) return failure;
  const std::size_t n = components.size();
  if (n == 0) return Walk(base, components, 0);
  const Lookup parent = Walk(base, components, n - 1);
  if (Lookup failure; !UsableParent(parent, &failure)) return failure;
  const std::string& last = components[n - 1];
  if (!cache_.Holds(parent.path)) {
    const std::string candidate = JoinHost(parent.path, last);
    HostStat stat;
    const int error = host_.Stat(candidate, &stat);
    if (error == 0) return FoundAt(candidate, stat);
    if (!MeansAbsent(error)) return LookupFailure(candidate, error, ErrnoContext::LookupLast);
    if (error == ENOTDIR) return FailedForErrno(candidate, DosPathNotFound, ENOTDIR);
  }
  return InDirectory(parent, last);
}

// The host directory a name starts from and the components to walk from
// there. On a mapped drive "." and ".." are read by their text, as DOS
// reads them, and ".." at the drive's root stays there: C:\..\OUTSIDE is
// C:\OUTSIDE, never a directory beside the drive's. Elsewhere the host
// resolves them.
bool Resolver::Start(std::string_view name, std::string* base, std::vector<std::string>* components,
                     Lookup* failure) {
  std::string driveRoot;
  if (!Base(name, base, &driveRoot, failure)) return false;
  *components = Components(name);
  if (driveRoot.empty()) return true;
  // The base lies at or below the drive's root: its components below the
  // root come first.
  const std::size_t below = driveRoot == "/" ? 1 : driveRoot.size();
  std::vector<std::string> walked =
      base->size() > below ? Components(std::string_view(*base).substr(below))
                           : std::vector<std::string>{};
  for (std::string& component : *components) {
    if (component == ".") continue;
    if (component == "..") {
      if (!walked.empty()) walked.pop_back();
      continue;
    }
    walked.push_back(std::move(component));
  }
  *components = std::move(walked);
  *base = driveRoot;
  return true;
}

// The host directory a name starts from; strips the drive from `name`.
// *driveRoot is the root of the mapped drive the name lies on, or empty.
bool Resolver::Base(std::string_view& name, std::string* base, std::string* driveRoot,
                    Lookup* failure) {
  driveRoot->clear();
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    const char letter = AsciiUpper(name[0]);
    const std::string& mapped = drives_[static_cast<std::size_t>(letter - 'A')];
    if (mapped.empty()) {
      // Never a guessed directory: a wrong guess could rename the live
      // files of a system the sysop only meant to test on a copy.
      const std::string variable = DriveVariable(letter);
      *failure = FailedAt(std::string(name), DosPathNotFound,
                          std::string("drive ") + letter + ": is not mapped (set " + variable + ")");
      return false;
    }
    *driveRoot = mapped;
    name.remove_prefix(2);
    if (!name.empty() && IsSeparator(name.front())) {
      *base = mapped;
      return true;
    }
    // "C:NAME": the current directory when it lies on drive C, else the
    // drive's root (DOS's current directory of a drive never changed to).
    std::string current;
    if (int error = host_.CurrentDirectory(&current); error != 0) {
      *failure = LookupFailure(mapped, error, ErrnoContext::LookupEarlier);
      return false;
    }
    *base = DirectoryHolds(mapped, current) ? current : mapped;
    return true;
  }

  const bool rooted = !name.empty() && IsSeparator(name.front());
  std::vector<std::string> driveRoots;
  if (rooted) {
    for (const std::string& mapped : drives_) {
      if (!mapped.empty()) driveRoots.push_back(mapped);
    }
    if (driveRoots.empty()) {
      // No drive is mapped: a rooted name is a host path.
      base->assign(1, '/');
      return true;
    }
  }
  std::string current;
  if (int error = host_.CurrentDirectory(&current); error != 0) {
    *failure = LookupFailure(".", error, ErrnoContext::LookupEarlier);
    return false;
  }
  if (!rooted) {
    *base = current;
    return true;
  }
  // A rooted name without a drive lies on the current drive: the mapped
  // drive whose directory holds the current directory (the innermost one
  // when mappings nest), else the host's root.
  std::string best;
  for (const std::string& root : driveRoots) {
    if (DirectoryHolds(root, current) && root.size() > best.size()) best = root;
  }
  *base = best.empty() ? std::string("/") : best;
  *driveRoot = best;
  return true;
}

// Resolves the first n components below base. An exact match is taken
// first, then the one entry that matches without regard to case; two or
// more such entries are ambiguous (5), for a program that renames and
// erases must not guess which one is meant.
Lookup Resolver::Walk(const std::string& base, const std::vector<std::string>& components,
                      std::size_t n) {
  if (n == 0) {
    // The base is looked at like any entry: a drive may be mapped to a
    // directory that is not there, and a name of the drive alone ("Q:")
    // must not then be taken for a new file.
    HostStat stat;
    const int error = host_.Stat(base, &stat);
    if (error == 0) return FoundAt(base, stat);
    if (MeansAbsent(error)) return FailedForErrno(base, DosPathNotFound, error);
    return LookupFailure(base, error, ErrnoContext::LookupEarlier);
  }
  const std::string exact = Exact(base, components, n);
  HostStat stat;
  int error = host_.Stat(exact, &stat);
  if (error == 0) return FoundAt(exact, stat);
  if (!MeansAbsent(error)) return LookupFailure(exact, error, ErrnoContext::LookupLast);

  const Lookup parent = Walk(base, components, n - 1);
  if (Lookup failure; !UsableParent(parent, &failure)) return failure;
  const std::string& component = components[n - 1];
  const std::string candidate = JoinHost(parent.path, component);
  if (candidate != exact) {
    error = host_.Stat(candidate, &stat);
    if (error == 0) return FoundAt(candidate, stat);
    if (!MeansAbsent(error)) return LookupFailure(candidate, error, ErrnoContext::LookupLast);
  }
  if (error == ENOTDIR) return FailedForErrno(candidate, DosPathNotFound, ENOTDIR);
  return InDirectory(parent, component);
}

// The entry of the directory `parent` that equals `component` without
// regard to case, from the directory's entries: the one spelt exactly so
// when there is one, else the only one; two or more others are
// ambiguous. What the entries name is looked at before it is taken.
Lookup Resolver::InDirectory(const Lookup& parent, const std::string& component) {
  const std::string candidate = JoinHost(parent.path, component);
  // The directory's present state, to know whether entries read before
  // still hold: its own stat when that was of the directory itself, else
  // through "/." (the parent may be a link to a directory).
  HostStat state;
  if (parent.stat.has_value() && parent.stat->isDirectory) {
    state = *parent.stat;
  } else if (int error = host_.Stat(JoinHost(parent.path, "."), &state); error != 0) {
    if (MeansAbsent(error)) return FailedForErrno(parent.path, DosPathNotFound, error);
    return LookupFailure(parent.path, error, ErrnoContext::Reading);
  }
  // Entries known from before that have gone since mean the directory
  // changed unseen: it is read once more.
  for (int attempt = 0;; ++attempt) {
    std::vector<std::string> matches;
    int error = cache_.Matches(host_, parent.path, state, component, &matches);
    if (error != 0) {
      if (MeansAbsent(error)) return FailedForErrno(parent.path, DosPathNotFound, error);
      return LookupFailure(parent.path, error, ErrnoContext::Reading);
    }
    if (matches.empty()) return MissingAt(candidate);
    const auto spelt = std::find(matches.begin(), matches.end(), component);
    if (spelt == matches.end() && matches.size() > 1) {
      std::sort(matches.begin(), matches.end());
      std::string reason = "names differ only in case (";
      for (std::size_t i = 0; i < matches.size(); ++i) {
        if (i > 0) reason += ", ";
        reason += matches[i];
      }
      reason += "): which one is meant is not clear";
      return FailedAt(candidate, DosAccessDenied, reason);
    }
    const std::string found =
        JoinHost(parent.path, spelt != matches.end() ? *spelt : matches.front());
    HostStat stat;
    error = host_.Stat(found, &stat);
    if (error == 0) return FoundAt(found, stat);
    if (!MeansAbsent(error)) return LookupFailure(found, error, ErrnoContext::LookupLast);
    if (attempt > 0) return MissingAt(candidate);
    cache_.Drop(parent.path);
  }
}

}  // namespace dos_files_internal

int DosFiles::ResolveExisting(std::string_view name, std::string* hostPath) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  if (hostPath != nullptr) *hostPath = lookup.path;
  switch (lookup.outcome) {
    case Lookup::Found:
      return 0;
    case Lookup::Missing:
      return DosFileNotFound;
    case Lookup::Failed:
      break;
  }
  return lookup.code;
}

}  // namespace quorvel

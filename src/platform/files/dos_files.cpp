#include "platform/files/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_wildcard.h"
#include "platform/program_exit.h"

namespace quorvel {

namespace {

// Sequential record reads fetch this much at once: a whole FILES.RA is read
// in a few hundred calls, not one per record.
constexpr std::size_t ReadAheadSize = 64 * 1024;
// A request at least this large is read straight into the caller's buffer,
// never through the read-ahead: a copy block is moved once, not twice.
constexpr std::size_t DirectReadSize = 4096;

// A host position no file ever has: the next read or write seeks first.
constexpr std::uint64_t UnknownHostPosition = ~std::uint64_t{0};

constexpr std::uint32_t AnyWriteBit = 0222;
constexpr std::uint8_t AttributeReadOnly = 1;
constexpr std::uint8_t AttributeDirectory = 16;
constexpr std::uint8_t AttributeArchive = 32;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinHost(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// The directory that holds a host path's entry.
std::string HostDirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A mapped drive's directory without trailing slashes ("/" stays "/").
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string DriveVariable(char letter) { return std::string("QUORVEL_DRIVE_") + letter; }

bool DirectoryHolds(const std::string& directory, const std::string& path) {
  if (directory == "/") return !path.empty() && path.front() == '/';
  return path == directory ||
         (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
          path[directory.size()] == '/');
}

std::string Detail(std::string_view operation, const std::string& path, const std::string& reason) {
  std::string text = "quorvel: ";
  text.append(operation);
  text.push_back(' ');
  text += path;
  text += ": ";
  text += reason;
  return text;
}

// The name a message shows for a file object: the host path it was opened
// under, or its DOS name when it never was.
const std::string& ShownName(const DosFile& file) {
  return file.hostPath.empty() ? file.name : file.hostPath;
}

[[noreturn]] void ThrowNotOpen(const DosFile& file, std::string_view operation,
                               const CallSite& where) {
  throw FatalError(FileNotOpen, Detail(operation, ShownName(file), "the file is not open"), where);
}

// Root may write any file, yet a file without a write permission bit is
// DOS read-only and refused: the message says why.
std::string ReadOnlyHint(int error) {
  return ErrnoText(error) + " (a file without write permission is read-only)";
}

// The fatal errors of a create, a copy, a source's size and a close, as the
// single calls and CopyFiles both report them.
FatalError CreateFailure(const std::string& path, int error, const CallSite& where) {
  const int code = error == ENOENT ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Writing);
  const std::string reason = error == EACCES ? ReadOnlyHint(error) : ErrnoText(error);
  return FatalError(code, Detail("create", path, reason), where);
}

FatalError CopyFailure(const std::string& from, const std::string& to, int error,
                       const CallSite& where) {
  return FatalError(DosErrorCode(error, ErrnoContext::Writing),
                    Detail("copy", from + " to " + to, ErrnoText(error)), where);
}

FatalError SizeFailure(const std::string& path, int error, const CallSite& where) {
  return FatalError(DosErrorCode(error, ErrnoContext::Reading),
                    Detail("size of", path, ErrnoText(error)), where);
}

FatalError CloseFailure(const std::string& path, int error, bool wasWritable,
                        const CallSite& where) {
  return FatalError(
      DosErrorCode(error, wasWritable ? ErrnoContext::Writing : ErrnoContext::Reading),
      Detail("close", path, ErrnoText(error)), where);
}

void ForgetReadAhead(DosFile& file) {
  file.readAhead.clear();
  file.readAheadStart = 0;
}

// A file object about to be opened or created under `name`: nothing of what
// it held before carries over.
void StartAfresh(DosFile& file, const std::string& name, std::uint32_t recordSize) {
  file.name = name;
  file.recordSize = recordSize;
  file.writable = false;
  file.position = 0;
  ForgetReadAhead(file);
}

}  // namespace

// ---------------------------------------------------------------------------
// DOS names to host paths

namespace {

// Where a DOS name was looked up to.
struct Lookup {
  enum Outcome { Found, Missing, Failed };
  Outcome outcome = Failed;
  // Found: the entry's host path. Missing: where an entry of the given name
  // would be made (its directory exists). Failed: as far as the lookup got.
  std::string path;
  int code = 0;        // Failed: the DOS code
  std::string reason;  // Failed: what went wrong, for a message
  int error = 0;       // Failed: the errno behind it, 0 when it has none
  std::optional<HostStat> stat;  // Found: the entry, when it was looked at
};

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

std::string Folded(std::string_view name) { return AsciiUpperCased(name); }

bool SameState(const HostStat& a, const HostStat& b) {
  return a.device == b.device && a.inode == b.inode && a.modifiedNs == b.modifiedNs &&
         a.changedNs == b.changedNs;
}

}  // namespace

struct DosFiles::DirectoryCache {
  // A handful of directories: the save works in three (HDR, IDX, TXT) and
  // the RA home; the semaphore files touch many, each once.
  static constexpr std::size_t Capacity = 8;
  // How long after a change of our own a changed directory is taken to have
  // changed through that change alone.
  static constexpr std::chrono::seconds OwnChangeWindow{2};

  struct Entry {
    std::string directory;
    HostStat state;  // the directory as it was when its entries were read
    std::unordered_map<std::string, std::vector<std::string>> byFoldedName;
    bool ownChange = false;
    std::chrono::steady_clock::time_point ownChangeAt;
    std::uint64_t lastUse = 0;
  };
  std::vector<Entry> entries;
  std::uint64_t uses = 0;

  Entry* Find(const std::string& directory) {
    for (Entry& entry : entries) {
      if (entry.directory == directory) return &entry;
    }
    return nullptr;
  }

  bool Holds(const std::string& directory) { return Find(directory) != nullptr; }

  void Drop(const std::string& directory) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) { return entry.directory == directory; }),
                  entries.end());
  }

  // The entries of `directory` that equal `name` without regard to case.
  // `state` is the directory as it stands now: entries read when it stood
  // otherwise are read again, unless the only change since was this
  // program's own, just made and already entered here.
  int Matches(HostFiles& host, const std::string& directory, const HostStat& state,
              const std::string& name, std::vector<std::string>* matches) {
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

  // This program made or removed an entry.
  void Added(const std::string& directory, const std::string& name) {
    if (Entry* entry = Find(directory); entry != nullptr) {
      std::vector<std::string>& names = entry->byFoldedName[Folded(name)];
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      MarkOwnChange(*entry);
    }
  }
  void Removed(const std::string& directory, const std::string& name) {
    if (Entry* entry = Find(directory); entry != nullptr) {
      const auto found = entry->byFoldedName.find(Folded(name));
      if (found != entry->byFoldedName.end()) {
        std::vector<std::string>& names = found->second;
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        if (names.empty()) entry->byFoldedName.erase(found);
      }
      MarkOwnChange(*entry);
    }
  }

 private:
  static void MarkOwnChange(Entry& entry) {
    entry.ownChange = true;
    entry.ownChangeAt = std::chrono::steady_clock::now();
  }
};

namespace {

class Resolver {
 public:
  Resolver(HostFiles& host, const DosFiles::DriveRoots& drives, DosFiles::DirectoryCache& cache)
      : host_(host), drives_(drives), cache_(cache) {}

  // The whole name: drive or current directory, then every component.
  Lookup Resolve(std::string_view name) {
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

  // The host path of `name` with every component spelt as given: where a
  // lookup looks first. False for a name that has none (a NUL byte, an
  // unmapped drive, no components); Resolve then says what is wrong.
  bool ExactPath(std::string_view name, std::string* path) {
    if (name.find('\0') != std::string_view::npos) return false;
    std::string base;
    std::vector<std::string> components;
    if (Lookup failure; !Start(name, &base, &components, &failure)) return false;
    if (components.empty()) return false;
    *path = Exact(base, components, components.size());
    return true;
  }

  // A name where an entry is about to be made (the destination of a create
  // or a rename): Found when an entry of that name exists in any case, else
  // Missing at the path to make. In a directory whose entries are known the
  // name is not looked up by itself: the entries tell every case of it, and
  // the exact name is left to the host call, which never replaces it
  // (RENAME_NOREPLACE) or opens what is there (O_EXCL, then the existing
  // file). Elsewhere the name itself is looked at first, as Resolve does.
  Lookup ResolveNew(std::string_view name) {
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

 private:
  static std::vector<std::string> Components(std::string_view name) {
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
  static bool UsableParent(const Lookup& parent, Lookup* failure) {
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

  // The host directory a name starts from and the components to walk from
  // there. On a mapped drive "." and ".." are read by their text, as DOS
  // reads them, and ".." at the drive's root stays there: C:\..\OUTSIDE is
  // C:\OUTSIDE, never a directory beside the drive's. Elsewhere the host
  // resolves them.
  bool Start(std::string_view name, std::string* base, std::vector<std::string>* components,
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
  bool Base(std::string_view& name, std::string* base, std::string* driveRoot,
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
        *base = "/";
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
  Lookup Walk(const std::string& base, const std::vector<std::string>& components,
              std::size_t n) {
    if (n == 0) return FoundAt(base);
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
  Lookup InDirectory(const Lookup& parent, const std::string& component) {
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

  HostFiles& host_;
  const DosFiles::DriveRoots& drives_;
  DosFiles::DirectoryCache& cache_;
};

std::string NameOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

}  // namespace

DosFiles::DosFiles(HostFiles& host, const ProgramEnvironment& environment)
    : host_(host), directoryCache_(std::make_unique<DirectoryCache>()) {
  // The environment is fixed for the run: the drives are read from it once,
  // not for every name looked up.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::optional<std::string> mapped = environment.Variable(DriveVariable(letter));
    if (mapped.has_value() && !mapped->empty()) {
      drives_[static_cast<std::size_t>(letter - 'A')] = WithoutTrailingSlashes(*mapped);
    }
  }
}

DosFiles::~DosFiles() {
  for (int handle : openHandles_) host_.Close(handle);
}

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

std::optional<char> DosFiles::UnmappedDrive(std::string_view name) const {
  if (name.size() < 2 || name[1] != ':') return std::nullopt;
  const char letter = AsciiUpper(name[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  if (!drives_[static_cast<std::size_t>(letter - 'A')].empty()) return std::nullopt;
  return letter;
}

SplitName DosFiles::SplitPath(std::string_view path) {
  SplitName split;
  const std::size_t cut = path.find_last_of("\\/:");
  const std::size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
  split.directory = std::string(path.substr(0, nameStart));
  const std::string_view rest = path.substr(nameStart);
  const std::size_t dot = rest.find('.');
  split.name = std::string(rest.substr(0, dot));
  if (dot != std::string_view::npos) split.extension = std::string(rest.substr(dot));
  return split;
}

// ---------------------------------------------------------------------------
// Opening and closing

void DosFiles::RememberWritten(const std::string& hostPath) {
  // Called for every block written: the directory part is compared in
  // place, and copied only the first time it is met.
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string_view directory(hostPath.data(), slash);
    for (const std::string& known : writtenDirectories_) {
      if (known == directory) return;
    }
  }
  const std::string directory = HostDirectoryOf(hostPath);
  if (std::find(writtenDirectories_.begin(), writtenDirectories_.end(), directory) ==
      writtenDirectories_.end()) {
    writtenDirectories_.push_back(directory);
  }
}

void DosFiles::Opened(DosFile& file, int handle, std::string hostPath, bool writable) {
  file.handle = handle;
  file.hostPath = std::move(hostPath);
  file.writable = writable;
  file.position = 0;
  file.hostPosition = 0;
  ForgetReadAhead(file);
  openHandles_.push_back(handle);
}

int DosFiles::Release(DosFile& file) {
  const int handle = file.handle;
  file.handle = -1;
  ForgetReadAhead(file);
  openHandles_.erase(std::remove(openHandles_.begin(), openHandles_.end(), handle),
                     openHandles_.end());
  return host_.Close(handle);
}

namespace {

// Why an open failed, in the words the operator is given: "no such file",
// "no such directory", "permission denied", or the lookup's own account (a
// drive that is not mapped, names that differ only in case).
std::string OpenFailureReason(const Lookup& lookup) {
  if (lookup.outcome == Lookup::Missing) return "no such file";
  switch (lookup.error) {
    case ENOENT:
    case ENOTDIR:
      return "no such directory";
    case EACCES:
      return "permission denied";
    default:
      return lookup.reason;
  }
}

std::string HostOpenFailureReason(int error) {
  switch (error) {
    case ENOENT:
      return "no such file";
    case EACCES:
      return "permission denied";
    default:
      return ErrnoText(error);
  }
}

}  // namespace

int DosFiles::OpenExisting(DosFile& file, std::string_view givenName, std::uint32_t recordSize,
                           bool forWriting, std::string* reason, bool exactTried) {
  const std::string name(givenName);  // the view may be of file.name itself
  if (file.isOpen()) {
    // Opening an open file object closes it first, as DOS programs expect.
    const bool wasWritable = file.writable;
    if (int error = Release(file); error != 0 && wasWritable) {
      *reason = ErrnoText(error);
      return DosErrorCode(error, ErrnoContext::Writing);
    }
  }
  StartAfresh(file, name, recordSize);
  const HostOpenMode mode = forWriting ? HostOpenMode::ReadWrite : HostOpenMode::ReadOnly;
  Resolver resolver(host_, drives_, *directoryCache_);

  // A name spelt as on the disk is opened straight away: the open finds the
  // entry as a lookup would, and an exact match is what a lookup takes
  // first. Only a name the open does not find is looked up without regard
  // to case.
  if (std::string exact; !exactTried && resolver.ExactPath(name, &exact)) {
    int handle = -1;
    const int error = host_.Open(exact, mode, &handle);
    if (error == 0) {
      Opened(file, handle, std::move(exact), forWriting);
      return 0;
    }
    if (!MeansAbsent(error)) {
      file.hostPath = exact;
      *reason = HostOpenFailureReason(error);
      return DosErrorCode(error, ErrnoContext::LookupLast);
    }
  }

  const Lookup lookup = resolver.Resolve(name);
  file.hostPath = lookup.path;
  if (lookup.outcome != Lookup::Found) {
    *reason = OpenFailureReason(lookup);
    return lookup.outcome == Lookup::Missing ? DosFileNotFound : lookup.code;
  }
  int handle = -1;
  const int error = host_.Open(lookup.path, mode, &handle);
  if (error != 0) {
    *reason = HostOpenFailureReason(error);
    return DosErrorCode(error, ErrnoContext::LookupLast);
  }
  Opened(file, handle, lookup.path, forWriting);
  return 0;
}

int DosFiles::TryOpenRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                                std::string* reason) {
  std::string ignored;
  return OpenExisting(file, name, recordSize, true, reason != nullptr ? reason : &ignored);
}

int DosFiles::TryOpenForReading(DosFile& file, std::string_view name, std::uint32_t recordSize,
                                std::string* reason) {
  std::string ignored;
  return OpenExisting(file, name, recordSize, false, reason != nullptr ? reason : &ignored);
}

void DosFiles::OpenRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                              Where where) {
  std::string reason;
  if (int code = OpenExisting(file, name, recordSize, true, &reason); code != 0) {
    throw FatalError(code, Detail("open", ShownName(file), reason), where);
  }
}

void DosFiles::CreateRecordFile(DosFile& file, std::string_view givenName,
                                std::uint32_t recordSize, Where where) {
  const std::string name(givenName);  // the view may be of file.name itself
  if (file.isOpen()) CloseFile(file, where);
  StartAfresh(file, name, recordSize);

  // An existing file in any case is the one emptied: a second file that
  // differs from it only in case would leave DOS's view of the directory
  // ambiguous.
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).ResolveNew(name);
  file.hostPath = lookup.path;
  if (lookup.outcome == Lookup::Failed) {
    throw FatalError(lookup.code, Detail("create", lookup.path, lookup.reason), where);
  }
  int handle = -1;
  const int error = host_.Open(lookup.path, HostOpenMode::CreateTruncate, &handle);
  if (error != 0) throw CreateFailure(lookup.path, error, where);
  Opened(file, handle, lookup.path, true);
  RememberWritten(lookup.path);
  if (lookup.outcome == Lookup::Missing) {
    directoryCache_->Added(HostDirectoryOf(lookup.path), NameOf(lookup.path));
  }
}

void DosFiles::CloseFile(DosFile& file, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "close", where);
  const bool wasWritable = file.writable;
  if (int error = Release(file); error != 0) {
    throw CloseFailure(file.hostPath, error, wasWritable, where);
  }
}

// ---------------------------------------------------------------------------
// Reading and writing

int DosFiles::BufferedRead(DosFile& file, std::uint8_t* out, std::size_t count,
                           std::size_t* moved, bool wholeCount) {
  *moved = 0;
  while (*moved < count) {
    const std::uint64_t bufferEnd = file.readAheadStart + file.readAhead.size();
    if (file.position >= file.readAheadStart && file.position < bufferEnd) {
      const std::size_t offset = static_cast<std::size_t>(file.position - file.readAheadStart);
      const std::size_t take = std::min(count - *moved, file.readAhead.size() - offset);
      std::memcpy(out + *moved, file.readAhead.data() + offset, take);
      *moved += take;
      file.position += take;
      continue;
    }
    if (count - *moved >= DirectReadSize) {
      ForgetReadAhead(file);
      if (file.hostPosition != file.position) {
        if (int error = host_.Seek(file.handle, file.position); error != 0) return error;
        file.hostPosition = file.position;
      }
      std::size_t got = 0;
      if (int error = host_.Read(file.handle, out + *moved, count - *moved, &got); error != 0) {
        return error;
      }
      *moved += got;
      file.position += got;
      file.hostPosition += got;
      // A file reads short only at its end: unless a whole record is
      // wanted, what one read brought is the answer.
      if (got == 0 || !wholeCount) break;
      continue;
    }
    // Reading on from where the buffer ended (or from the start) is a
    // sequential read and fetches a whole block; a read elsewhere fetches
    // only what it needs, so that single records read in any order cost one
    // call each and no more.
    const bool sequential =
        (file.readAhead.empty() && file.position == 0) ||
        (!file.readAhead.empty() && file.position == bufferEnd);
    const std::size_t want = sequential ? std::max(ReadAheadSize, count - *moved) : count - *moved;
    if (file.hostPosition != file.position) {
      if (int error = host_.Seek(file.handle, file.position); error != 0) {
        ForgetReadAhead(file);
        return error;
      }
      file.hostPosition = file.position;
    }
    file.readAhead.resize(want);
    std::size_t got = 0;
    if (int error = host_.Read(file.handle, file.readAhead.data(), want, &got); error != 0) {
      ForgetReadAhead(file);
      return error;
    }
    file.readAhead.resize(got);
    file.readAheadStart = file.position;
    file.hostPosition += got;
    if (got == 0) break;  // the end of the file
  }
  return 0;
}

int DosFiles::UnbufferedWrite(DosFile& file, const std::uint8_t* data, std::size_t count,
                              std::size_t* moved) {
  *moved = 0;
  ForgetReadAhead(file);
  if (file.hostPosition != file.position) {
    if (int error = host_.Seek(file.handle, file.position); error != 0) return error;
    file.hostPosition = file.position;
  }
  RememberWritten(file.hostPath);
  const int error = host_.Write(file.handle, data, count, moved);
  file.position += *moved;
  file.hostPosition = file.position;
  return error;
}

void DosFiles::ReadRecord(DosFile& file, std::span<std::uint8_t> record, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "read", where);
  if (record.size() != file.recordSize) {
    throw std::invalid_argument("ReadRecord: the buffer is not one record long");
  }
  std::size_t moved = 0;
  if (int error = BufferedRead(file, record.data(), record.size(), &moved, true); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Reading),
                     Detail("read", file.hostPath, ErrnoText(error)), where);
  }
  if (moved != record.size()) {
    throw FatalError(DiskReadError, Detail("read", file.hostPath, "the file ends inside a record"),
                     where);
  }
}

void DosFiles::WriteRecord(DosFile& file, std::span<const std::uint8_t> record, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "write", where);
  if (record.size() != file.recordSize) {
    throw std::invalid_argument("WriteRecord: the buffer is not one record long");
  }
  if (!file.writable) {
    throw FatalError(DosAccessDenied,
                     Detail("write", file.hostPath, "the file is open for reading only"), where);
  }
  std::size_t moved = 0;
  if (int error = UnbufferedWrite(file, record.data(), record.size(), &moved); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Writing),
                     Detail("write", file.hostPath, ErrnoText(error)), where);
  }
  if (moved != record.size()) {
    throw FatalError(DiskWriteError,
                     Detail("write", file.hostPath,
                            "only " + std::to_string(moved) + " of " +
                                std::to_string(record.size()) +
                                " bytes were written (is the disk full?)"),
                     where);
  }
}

void DosFiles::SeekRecord(DosFile& file, std::uint32_t record, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "seek", where);
  // A seek ends the sequential read: the record read after it comes from the
  // disk, not from a read-ahead taken earlier, so a redraw always shows what
  // FILES.RA holds now. The host file moves only when it is next read or
  // written.
  ForgetReadAhead(file);
  file.position = static_cast<std::uint64_t>(record) * file.recordSize;
}

std::uint32_t DosFiles::RecordCount(DosFile& file, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "size of", where);
  std::uint64_t size = 0;
  if (int error = host_.FileSize(file.handle, &size); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Reading),
                     Detail("size of", file.hostPath, ErrnoText(error)), where);
  }
  const std::uint64_t count = file.recordSize == 0 ? 0 : size / file.recordSize;
  return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

std::size_t DosFiles::ReadBytes(DosFile& file, std::span<std::uint8_t> buffer, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "read", where);
  std::size_t moved = 0;
  if (int error = BufferedRead(file, buffer.data(), buffer.size(), &moved, false); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Reading),
                     Detail("read", file.hostPath, ErrnoText(error)), where);
  }
  return moved;
}

std::size_t DosFiles::WriteBytes(DosFile& file, std::span<const std::uint8_t> buffer,
                                 Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "write", where);
  if (!file.writable) {
    throw FatalError(DosAccessDenied,
                     Detail("write", file.hostPath, "the file is open for reading only"), where);
  }
  std::size_t moved = 0;
  if (int error = UnbufferedWrite(file, buffer.data(), buffer.size(), &moved); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Writing),
                     Detail("write", file.hostPath, ErrnoText(error)), where);
  }
  return moved;
}

std::uint64_t DosFiles::CopyWholeFile(DosFile& from, DosFile& to, std::uint64_t* sourceSize,
                                      Where where) {
  *sourceSize = 0;
  if (!from.isOpen()) ThrowNotOpen(from, "copy", where);
  if (!to.isOpen()) ThrowNotOpen(to, "copy", where);
  if (!to.writable) {
    throw FatalError(DosAccessDenied,
                     Detail("write", to.hostPath, "the file is open for reading only"), where);
  }
  const std::string both = from.hostPath + " to " + to.hostPath;
  if (int error = host_.FileSize(from.handle, sourceSize); error != 0) {
    throw SizeFailure(from.hostPath, error, where);
  }
  // The host copies from where both descriptors stand: the source's at its
  // start, the destination's at the DOS position. What was read ahead is
  // of no use afterwards.
  ForgetReadAhead(from);
  ForgetReadAhead(to);
  from.position = 0;
  for (DosFile* file : {&from, &to}) {
    if (file->hostPosition == file->position) continue;
    if (int error = host_.Seek(file->handle, file->position); error != 0) {
      throw FatalError(DosErrorCode(error, file == &from ? ErrnoContext::Reading
                                                         : ErrnoContext::Writing),
                       Detail("copy", both, ErrnoText(error)), where);
    }
    file->hostPosition = file->position;
  }
  RememberWritten(to.hostPath);
  std::uint64_t copied = 0;
  const int error = host_.CopyContents(from.handle, to.handle, &copied);
  // The destination moved on by what it took. Where the source stands after
  // a short copy is the host's to know: it is sought again before its next
  // use.
  to.position += copied;
  to.hostPosition = to.position;
  from.position = copied;
  from.hostPosition = UnknownHostPosition;
  if (error != 0) throw CopyFailure(from.hostPath, to.hostPath, error, where);
  return copied;
}

void DosFiles::CopyAlone(DosFileCopy& copy, bool exactTried, Where where) {
  DosFile from;
  DosFile to;
  const bool haveSource = !copy.source.empty();
  if (haveSource) {
    std::string reason;
    copy.sourceCode = OpenExisting(from, copy.source, 1, false, &reason, exactTried);
    if (copy.sourceCode != 0) return;
  }
  try {
    CreateRecordFile(to, copy.destination, 1, where);
    if (haveSource) {
      copy.copied = CopyWholeFile(from, to, &copy.held, where);
      CloseFile(from, where);
    }
    CloseFile(to, where);
  } catch (const FatalError& error) {
    copy.failure = error;
  }
  // What a failure left open is closed as the end of the program would
  // close it; its failure is not the one reported.
  if (from.isOpen()) Release(from);
  if (to.isOpen()) Release(to);
}

void DosFiles::CopyFiles(std::span<DosFileCopy> copies, Where where) {
  constexpr std::size_t Apart = ~std::size_t{0};
  Resolver resolver(host_, drives_, *directoryCache_);
  std::vector<HostFileCopy> together;
  together.reserve(copies.size());
  // For each copy: its place in `together`, or Apart when it runs alone.
  std::vector<std::size_t> placeOf(copies.size(), Apart);
  std::vector<bool> makesNew(copies.size(), false);
  std::vector<bool> settled(copies.size(), false);
  // The files this call reads and makes, by their exact names without
  // regard to case: a copy that touches a file an earlier one makes, or
  // makes one an earlier one reads, waits for it and runs alone afterwards.
  std::unordered_set<std::string> sources;
  std::unordered_set<std::string> destinations;

  for (std::size_t i = 0; i < copies.size(); ++i) {
    DosFileCopy& copy = copies[i];
    copy.sourceCode = 0;
    copy.held = 0;
    copy.copied = 0;
    copy.failure.reset();
    std::string source;
    std::string destination;
    // A name without an exact host path runs alone, where its open or its
    // create says what is wrong with it.
    if (!copy.source.empty() && !resolver.ExactPath(copy.source, &source)) continue;
    if (!resolver.ExactPath(copy.destination, &destination)) continue;
    const std::string foldedSource = Folded(source);
    const std::string foldedDestination = Folded(destination);
    const bool waits = destinations.count(foldedDestination) != 0 ||
                       sources.count(foldedDestination) != 0 ||
                       (!source.empty() && destinations.count(foldedSource) != 0);
    destinations.insert(foldedDestination);
    if (!source.empty()) sources.insert(foldedSource);
    if (waits) continue;
    // Where the destination is made is known before any copy begins; the
    // source is opened by its exact name, as an open tries first.
    const Lookup to = resolver.ResolveNew(copy.destination);
    if (to.outcome == Lookup::Failed) {
      copy.failure = FatalError(to.code, Detail("create", to.path, to.reason), where);
      settled[i] = true;
      continue;
    }
    makesNew[i] = to.outcome == Lookup::Missing;
    placeOf[i] = together.size();
    HostFileCopy& job = together.emplace_back();
    job.source = std::move(source);
    job.destination = to.path;
  }
  if (!together.empty()) host_.CopyFiles(together);

  // The destinations made are known before anything else is looked up.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (placeOf[i] == Apart) continue;
    const HostFileCopy& done = together[placeOf[i]];
    const bool made = done.failedAt != HostCopyStep::OpenSource &&
                      done.failedAt != HostCopyStep::CreateDestination;
    if (!made) continue;
    RememberWritten(done.destination);
    if (makesNew[i]) directoryCache_->Added(HostDirectoryOf(done.destination), NameOf(done.destination));
  }

  for (std::size_t i = 0; i < copies.size(); ++i) {
    DosFileCopy& copy = copies[i];
    if (settled[i]) continue;
    if (placeOf[i] == Apart) {
      CopyAlone(copy, false, where);
      continue;
    }
    const HostFileCopy& done = together[placeOf[i]];
    copy.held = done.held;
    copy.copied = done.copied;
    switch (done.failedAt) {
      case HostCopyStep::None: break;
      case HostCopyStep::OpenSource:
        // No file of the exact name: the open looks without regard to case.
        if (MeansAbsent(done.error)) {
          CopyAlone(copy, true, where);
        } else {
          copy.sourceCode = DosErrorCode(done.error, ErrnoContext::LookupLast);
        }
        break;
      case HostCopyStep::CreateDestination:
        copy.failure = CreateFailure(done.destination, done.error, where);
        break;
      case HostCopyStep::SourceSize:
        copy.failure = SizeFailure(done.source, done.error, where);
        break;
      case HostCopyStep::Copy:
        copy.failure = CopyFailure(done.source, done.destination, done.error, where);
        break;
      case HostCopyStep::CloseSource:
        copy.failure = CloseFailure(done.source, done.error, false, where);
        break;
      case HostCopyStep::CloseDestination:
        copy.failure = CloseFailure(done.destination, done.error, true, where);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Erase and rename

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
  if (lookup.stat.has_value() && lookup.stat->isRegular && (lookup.stat->mode & AnyWriteBit) == 0) {
    throw FatalError(DosAccessDenied, Detail("erase", lookup.path, "the file is read-only"), where);
  }
  if (int error = host_.Unlink(lookup.path); error != 0) {
    throw FatalError(error == ENOENT ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Writing),
                     Detail("erase", lookup.path, ErrnoText(error)), where);
  }
  RememberWritten(lookup.path);
  directoryCache_->Removed(HostDirectoryOf(lookup.path), NameOf(lookup.path));
}

void DosFiles::RenameFile(DosFile& file, std::string_view newName, Where where) {
  RenameUnlessTaken(file, newName, true, where);
}

bool DosFiles::RenameFileIfFree(DosFile& file, std::string_view newName, Where where) {
  return RenameUnlessTaken(file, newName, false, where);
}

bool DosFiles::RenameUnlessTaken(DosFile& file, std::string_view givenName, bool takenIsFatal,
                                 Where where) {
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
  // A failed rename; returns false where a taken name is no failure.
  auto refused = [&](int error, const std::string& fromPath, const std::string& toPath) {
    if (error == EEXIST) {
      // The name was taken after all, by an entry that the directory's
      // known entries lacked: they are read afresh next time. The host
      // changed nothing.
      directoryCache_->Drop(HostDirectoryOf(toPath));
      if (!takenIsFatal) return false;
    }
    const int code = error == ENOENT ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Writing);
    fail(code, fromPath, toPath, ErrnoText(error));
    return false;
  };
  Resolver resolver(host_, drives_, *directoryCache_);

  // A name spelt as on the disk, going to a free name, is renamed straight
  // away: the rename finds the entry as a lookup would, and an exact match
  // is what a lookup takes first. A rename that does not find it, and every
  // other case, looks the name up first.
  if (std::string exact; resolver.ExactPath(file.name, &exact)) {
    const Lookup to = resolver.ResolveNew(newName);
    if (to.outcome == Lookup::Missing) {
      const int error = host_.Rename(exact, to.path);
      if (error == 0) {
        moved(exact, to.path);
        return true;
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
    if (!takenIsFatal) return false;
    fail(DosAccessDenied, from.path, to.path, ErrnoText(EEXIST));
  }
  if (to.outcome == Lookup::Failed) fail(to.code, from.path, to.path, to.reason);
  if (int error = host_.Rename(from.path, to.path); error != 0) {
    return refused(error, from.path, to.path);
  }
  moved(from.path, to.path);
  return true;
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
    if ((target->mode & AnyWriteBit) == 0) {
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

// ---------------------------------------------------------------------------
// Directory search

void DosFiles::SearchFirst(std::string_view pattern, std::uint8_t mask, SearchRecord& search) {
  search = SearchRecord{};
  search.mask = mask;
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
  for (std::string& name : names) {
    const std::optional<FcbName> fcb = EightDotThree(name);
    if (fcb.has_value() && FcbMatches(wanted, *fcb)) search.pending.push_back(std::move(name));
  }
  std::sort(search.pending.begin(), search.pending.end(), std::greater<>());
  search.directory = directory.path;
  SearchNext(search);
}

void DosFiles::SearchNext(SearchRecord& search) {
  while (!search.pending.empty()) {
    std::string name = std::move(search.pending.back());
    search.pending.pop_back();
    HostStat stat;
    if (int error = host_.Stat(JoinHost(search.directory, name), &stat); error != 0) {
      if (MeansAbsent(error)) continue;  // gone since the directory was read
      search.SearchError = DosErrorCode(error, ErrnoContext::Reading);
      search.name = std::move(name);
      return;
    }
    if (stat.isDirectory && (search.mask & AttributeDirectory) == 0) continue;
    std::uint8_t attributes = stat.isDirectory ? AttributeDirectory : AttributeArchive;
    if ((stat.mode & AnyWriteBit) == 0 && (stat.isDirectory || stat.isRegular)) {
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
  std::string& why = reason != nullptr ? *reason : ignored;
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
  if (int error = host_.MayWriteAndEnter(lookup.path); error != 0) {
    return MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Writing);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Flushing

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

#pragma once
// What the parts of DosFiles share and nothing outside them uses: the lookup
// of a DOS name on the host and the directory cache behind it, host path
// helpers, and the fatal errors that more than one part raises.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include "platform/call_site.h"
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/dos_files.h"
#include "platform/files/host/host_files.h"
#include "platform/program_exit.h"

namespace quorvel {

// The entries of the directories where names were last looked up without
// regard to case, so that a save does not read a directory of thousands of
// files once for every file it renames or creates.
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

  Entry* Find(const std::string& directory);
  bool Holds(const std::string& directory) { return Find(directory) != nullptr; }
  void Drop(const std::string& directory);

  // The entries of `directory` that equal `name` without regard to case.
  // `state` is the directory as it stands now: entries read when it stood
  // otherwise are read again, unless the only change since was this
  // program's own, just made and already entered here. Returns 0 or the
  // errno of the directory's read.
  int Matches(HostFiles& host, const std::string& directory, const HostStat& state,
              const std::string& name, std::vector<std::string>* matches);

  // This program made or removed an entry. The same directory known here
  // under another of its names ("HDR/." beside "HDR", a link) is forgotten,
  // and so is an entry of another name that still lists a name removed in
  // a directory not known here: the change shows in the one entry only.
  void Added(const std::string& directory, const std::string& name);
  void Removed(const std::string& directory, const std::string& name);

 private:
  static void MarkOwnChange(Entry& entry);
  // Forgets the entries of other names of `entry`'s directory (the same
  // device and inode).
  void DropOtherNamesOf(const Entry& entry);
};

namespace dos_files_internal {

// Host paths.
bool IsSeparator(char c);
std::string JoinHost(const std::string& directory, std::string_view name);
// The directory that holds a host path's entry.
std::string HostDirectoryOf(const std::string& path);
// The last component of a host path.
std::string NameOf(const std::string& hostPath);
std::string Folded(std::string_view name);
// The variable that maps a drive: QUORVEL_DRIVE_C for C:.
std::string DriveVariable(char letter);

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

// Resolves DOS names (drives, both separators, case) to host paths through
// the host's own calls and the directory cache.
class Resolver {
 public:
  Resolver(HostFiles& host, const DosFiles::DriveRoots& drives, DosFiles::DirectoryCache& cache)
      : host_(host), drives_(drives), cache_(cache) {}

  // The whole name: drive or current directory, then every component. An
  // exact match is taken first, then the one entry that matches without
  // regard to case; two or more such entries are ambiguous (5), for a
  // program that renames and erases must not guess which one is meant.
  Lookup Resolve(std::string_view name);

  // The host path of `name` with every component spelt as given: where a
  // lookup looks first. False for a name that has none (a NUL byte, an
  // unmapped drive, no components); Resolve then says what is wrong.
  bool ExactPath(std::string_view name, std::string* path);

  // A name where an entry is about to be made (the destination of a create
  // or a rename): Found when an entry of that name exists in any case, else
  // Missing at the path to make. In a directory whose entries are known the
  // name is not looked up by itself: the entries tell every case of it, and
  // the exact name is left to the host call, which never replaces it
  // (RENAME_NOREPLACE) or opens what is there (O_EXCL, then the existing
  // file). Elsewhere the name itself is looked at first, as Resolve does.
  Lookup ResolveNew(std::string_view name);

 private:
  bool Start(std::string_view name, std::string* base, std::vector<std::string>* components,
             Lookup* failure);
  bool Base(std::string_view& name, std::string* base, std::string* driveRoot, Lookup* failure);
  Lookup Walk(const std::string& base, const std::vector<std::string>& components, std::size_t n);
  Lookup InDirectory(const Lookup& parent, const std::string& component);

  HostFiles& host_;
  const DosFiles::DriveRoots& drives_;
  DosFiles::DirectoryCache& cache_;
};

// The fatal stops, and their texts, that more than one part of the file
// services raises: "quorvel: <operation> <path>: <reason>".
std::string Detail(std::string_view operation, const std::string& path, const std::string& reason);
// The name a message shows for a file object: the host path it was opened
// under, or its DOS name when it never was.
const std::string& ShownName(const DosFile& file);
[[noreturn]] void ThrowNotOpen(const DosFile& file, std::string_view operation,
                               const CallSite& where);
FatalError CreateFailure(const std::string& path, int error, const CallSite& where);
FatalError CloseFailure(const std::string& path, int error, bool wasWritable,
                        const CallSite& where);
// A write that the disk took only `written` of `count` bytes of.
FatalError ShortWriteFailure(const std::string& path, std::uint64_t written, std::uint64_t count,
                             const CallSite& where);

}  // namespace dos_files_internal
}  // namespace quorvel

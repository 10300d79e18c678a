#pragma once
// The DOS file services the program is written against, on a Linux host:
// DOS names resolved to host paths (drives, both separators, case), record
// files, directory search with DOS wildcards, and DOS error codes.
//
// Operations whose failure a caller tests (the Try... opens and the search)
// return or record the DOS code. Every other operation throws FatalError with
// the code, the call site's place and a line naming the host path, so the
// caller's `where` is the place printed in the stop message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/call_site.h"
#include "platform/files/dos_directory_lock.h"
#include "platform/files/dos_file_constants.h"
#include "platform/files/host/host_files.h"
#include "platform/program_environment.h"
#include "platform/program_exit.h"

namespace quorvel {

class DosFiles;

// A file object: a name, a record size and, while open, a host descriptor.
// It closes itself when it goes: a file left open by a failure or a return
// is closed then, and what that close says is not reported, as after a
// failure it is no news. An explicit CloseFile reports its failure. A file
// object moves, never copies: one descriptor has one owner.
struct DosFile {
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  std::string name;              // the DOS name the program gave
  std::uint32_t recordSize = DefaultRecordSize;  // DOS's default
  int handle = -1;               // the host descriptor while open, else -1
  std::string hostPath;          // what the name resolved to when opened
  bool writable = false;
  // Read-ahead for sequential record reads; position is the DOS file position.
  std::uint64_t position = 0;
  std::vector<std::uint8_t> readAhead;
  std::uint64_t readAheadStart = 0;
  std::uint64_t hostPosition = 0;  // where the host descriptor stands
  // The file services it is open through, while it is open.
  DosFiles* owner = nullptr;
  bool isOpen() const { return handle >= 0; }
};

struct SearchRecord {
  int SearchError = 0;           // 0 while an entry was found
  std::string name;              // the entry's host name, as listed
  std::uint8_t attributes = 0;
  std::uint64_t size = 0;
  // The entry as the host saw it, a link not followed: its type and flags,
  // for callers that must know what they are about to rename or erase.
  HostStat entry;
  // Internal: the remaining matches of the search, in sorted order from the
  // back (the next one is pending.back()).
  std::vector<std::string> pending;
  std::string directory;         // host directory searched
  std::uint8_t mask = 0;
};

// One file copied whole onto a file made for it: a job of CopyFiles.
struct DosFileCopy {
  std::string source;       // DOS name of the file copied; empty: none, the new file stays empty
  std::string destination;  // DOS name of the file made, or emptied, for the copy
  // What a destination without a source takes as owner, group and mode;
  // nothing: it stays the program's own (0600). One with a source takes
  // the source's.
  std::optional<HostOwnership> emptyOwnership;
  // The outcome.
  int sourceCode = 0;        // the DOS code of the source's open; 0 when it opened
  std::uint64_t held = 0;    // what the source held
  std::uint64_t copied = 0;  // what reached the destination: fewer than held is a full disk
  // What the create, the copy or a close would have thrown; for a
  // destination that took fewer bytes than its source held, 101 with
  // WriteAll's text.
  std::optional<FatalError> failure;
};

struct SplitName {
  std::string directory;  // up to and including the last backslash or colon
  std::string name;       // up to the first dot
  std::string extension;  // from that dot
};

class DosFiles {
 public:
  using Where = CallSite;

  DosFiles(HostFiles& host, const ProgramEnvironment& environment);
  // Releases the handles of files still open, as the end of a DOS program
  // does (after a fatal stop, say): the host must outlive this object.
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Opens an existing file for reading and writing (DOS mode 2): a file with
  // no write permission bit fails with 5, also for root. Returns the DOS code;
  // on a failure `reason` (if given) says why in a few words ("no such file",
  // "no such directory", "permission denied", "drive Q: is not mapped (set
  // QUORVEL_DRIVE_Q)", ...) and file.hostPath holds the host path tried, or
  // the name itself when it did not get that far.
  int TryOpenRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                        std::string* reason = nullptr);
  // Opens an existing file for reading only: for copy sources, whose backup
  // may be read-only, and for CONFIG.RA, which only a save that moves its
  // FailedScanArea rewrites, through a copy. Returns the
  // DOS code, with `reason` as for TryOpenRecordFile.
  int TryOpenForReading(DosFile& file, std::string_view name, std::uint32_t recordSize,
                        std::string* reason = nullptr);
  void OpenRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                      Where where = Where::current());
  // Creates the file, or empties an existing one (found without regard to
  // case). A file made is the program's own, mode 0600, until it is given
  // the owner and mode of the file it stands for (KeepOwnership).
  void CreateRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                        Where where = Where::current());
  // The same for a file made for other programs to find (a semaphore): its
  // mode is what the umask leaves of 0666.
  void CreateSharedFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                        Where where = Where::current());
  // The open file takes the owner, group and permission bits `like` holds,
  // as far as the program may give them (KeepOwnership of the host files):
  // a file made anew takes those of the file it replaces, before it is
  // renamed into place. Fatal with the code of any other failure.
  void KeepOwnership(DosFile& file, const HostOwnership& like, Where where = Where::current());
  // The entry `name` as the host sees it, a link not followed: 0 with its
  // stat, 2 when there is none, else the DOS code of the failure.
  int LookAtFile(std::string_view name, HostStat* stat);
  // Whether the file system of the directory `name` keeps permission bits
  // for each file (not vfat): 0 with the answer, else the DOS code.
  int KeepsModes(std::string_view name, bool* keeps);
  // The program's effective user and groups.
  HostIdentity Identity() { return host_.Identity(); }

  // One whole record at the current position: a short transfer is 100 / 101.
  void ReadRecord(DosFile& file, std::span<std::uint8_t> record, Where where = Where::current());
  void WriteRecord(DosFile& file, std::span<const std::uint8_t> record,
                   Where where = Where::current());
  void SeekRecord(DosFile& file, std::uint32_t record, Where where = Where::current());
  std::uint32_t RecordCount(DosFile& file, Where where = Where::current());
  // Up to `buffer.size()` bytes; returns how many moved. A short count is no error: it
  // comes only at the end of the file.
  std::size_t ReadBytes(DosFile& file, std::span<std::uint8_t> buffer,
                        Where where = Where::current());
  std::size_t WriteBytes(DosFile& file, std::span<const std::uint8_t> buffer,
                         Where where = Where::current());
  // All of `bytes` at the file position in one host write, or a fatal stop:
  // a disk that takes fewer is 101, "write <host path>: only N of M bytes
  // were written (is the disk full?)"; a host failure is its code, as in
  // WriteBytes. Nothing is written for no bytes.
  void WriteAll(DosFile& file, std::span<const std::uint8_t> bytes, Where where = Where::current());
  void CloseFile(DosFile& file, Where where = Where::current());
  // Each copy as TryOpenForReading of its source, CreateRecordFile of its
  // destination, a copy of the whole source and CloseFile of both would
  // make it, with the files made and filled several at a time where the
  // host can. Nothing is thrown for a copy that fails: its outcome holds
  // what those calls would have given, and the caller acts on the outcomes
  // in order. The sources and destinations are looked up before the host
  // copies them; a source that does not open leaves its destination
  // unmade. Copies that touch the same file run one after the other, in
  // order.
  void CopyFiles(std::span<DosFileCopy> copies, Where where = Where::current());

  // On a closed file object, by its name. After a rename the object bears the new name.
  void EraseFile(DosFile& file, Where where = Where::current());
  // DOS's existence test, then the erase: `name` is opened as an existing
  // file for reading and writing (TryOpenRecordFile, record size 128). If it
  // opens, it is closed and erased, each fatal on failure, and the result is
  // true. If it does not open, for whatever reason (absent, read-only, a
  // directory, names that differ only in case, a failing disk), nothing is
  // erased and the result is false.
  bool EraseIfExists(std::string_view name, Where where = Where::current());
  // The check before EraseIfExists, so that the two never disagree: 0 when
  // there is no file of that name in its directory, or when EraseIfExists
  // would erase it; else the DOS code of why it would not, or would stop:
  // the code of the open (3 when the directory is not there, 5 for a
  // read-only file or a directory, ...), of a close that fails, or of a
  // directory that takes no changes (5). Nothing is changed.
  int ErasableIfExists(std::string_view name);
  // Erases a file of the program's own (a temporary file), found without
  // regard to case, read-only or not; false when there is none. Every
  // failure is fatal.
  bool EraseOwnFile(std::string_view name, Where where = Where::current());
  void RenameFile(DosFile& file, std::string_view newName, Where where = Where::current());
  // RenameFile, but a new name that is taken (an entry of that name exists
  // in any case) is no failure: nothing changes and it returns false. Every
  // other failure is fatal, as in RenameFile.
  bool RenameFileIfFree(DosFile& file, std::string_view newName, Where where = Where::current());
  // The rename onto a free name in one step that no other program can come
  // between (HostFiles::RenameNoReplace): a name taken in any case is
  // Taken, with nothing changed; a file system that has no such step is
  // NoOneStep, with nothing changed. Every other failure is fatal.
  enum class OneStepRename { Renamed, Taken, NoOneStep };
  OneStepRename RenameInOneStep(DosFile& file, std::string_view newName, Where where = Where::current());
  // Many such renames in one directory, each from a name to a name spelt
  // as on the disk, with the directory looked up once: for the copy pass,
  // which has read the directory and found every new name free in any
  // case. They are made in order up to the first that is not Renamed,
  // whose outcome is returned with its place in `*stoppedAt`; every other
  // failure is fatal. Renamed, with *stoppedAt the count, when all are.
  struct NameRename {
    std::string from;
    std::string to;
  };
  OneStepRename RenameAllInOneStep(std::string_view directory, std::span<const NameRename> renames,
                                   std::size_t* stoppedAt, Where where = Where::current());
  // The one rename that replaces: the file takes `newName`, and a file of
  // that name (found in any case, and then keeping its spelling) is replaced
  // in the same step. A read-only file there is not replaced (5).
  void RenameReplacingFile(DosFile& file, std::string_view newName, Where where = Where::current());

  // Directory search with DOS wildcards in 8.3 form; attribute mask 63 finds
  // directories too. SearchError is 18 after the last entry, 3 for a missing
  // directory, or the code of any other failure.
  void SearchFirst(std::string_view pattern, std::uint8_t mask, SearchRecord& search);
  void SearchNext(SearchRecord& search);

  // The names of the entries in the directory `name`, as the host lists
  // them, in no particular order and without looking at any of them: 0, 3
  // when there is no such directory, else the DOS code of the failure.
  int ListNames(std::string_view name, std::vector<std::string>* names);

  // What the directory `name` is on the host, links followed: 0 with its
  // stat (device and inode tell one directory from another, whatever names
  // lead to it), 3 when there is no directory by that name, else the DOS
  // code of the failure. On a failure `reason` (if given) says why in a few
  // words ("no such directory", "drive Q: is not mapped (set
  // QUORVEL_DRIVE_Q)", ...); `hostPath` (if given) is the host path the name
  // led to, or as far as it got.
  int LookAtDirectory(std::string_view name, HostStat* stat, std::string* reason = nullptr,
                      std::string* hostPath = nullptr);
  // Whether this program may make, rename and erase entries in the
  // directory `name`, as the kernel answers it: 0, 3 when there is no such
  // directory, else the DOS code (5 for a directory without write access,
  // on a read-only mount, or immutable, for root too).
  int MayWriteAndEnter(std::string_view name);

  // Flushes to the disk every file system that this object has written to
  // since the last call: files created or written, directories whose entries
  // changed. One sync per file system.
  void FlushWrittenToDisk(Where where = Where::current());

  // Takes an exclusive lock on the directory `name` (empty: the current
  // directory) without waiting. It is held until ReleaseDirectoryLock,
  // until the lock object goes, or until this object goes.
  DirectoryLockOutcome LockDirectory(DosDirectoryLock& lock, std::string_view name);
  void ReleaseDirectoryLock(DosDirectoryLock& lock);

  // Resolves a DOS name to a host path, for messages and tests. Returns the
  // DOS code (0 on success); *hostPath holds the path, or as far as it got.
  int ResolveExisting(std::string_view name, std::string* hostPath);

  static SplitName SplitPath(std::string_view path);
  // A name as a message shows it: one that holds a host path (a '/') with
  // a DOS backslash joined to it (an RA home given as a host path, and a
  // file name after it) has every separator '/', each once; a DOS name
  // without a '/' stays as it is.
  static std::string Shown(std::string_view name);
  // The drive letter of `name` ("C:\\RA" -> 'C') when no QUORVEL_DRIVE_x
  // maps it; nothing for a name without a drive or on a mapped one.
  std::optional<char> UnmappedDrive(std::string_view name) const;

  // Flushes what was written to one open file to the disk, its size
  // included; fatal with the code of the failure.
  void FlushFile(DosFile& file, Where where = Where::current());
  // Flushes one directory (empty: the current directory) to the disk: the
  // entries made, renamed or removed in it. Fatal with the code of the
  // failure; a directory that is not there is 3.
  void FlushDirectory(std::string_view name, Where where = Where::current());

  // Internal: the entries of the directories where names were last looked
  // up without regard to case, so that a save does not read a directory of
  // thousands of files once for every file it renames or creates.
  struct DirectoryCache;
  // Internal: the host directory of each drive A: to Z: (QUORVEL_DRIVE_x
  // without trailing slashes), empty where the drive is not mapped.
  using DriveRoots = std::array<std::string, 26>;

 private:
  int OpenExisting(DosFile& file, std::string_view name, std::uint32_t recordSize,
                   bool forWriting, std::string* reason);
  // The copies of CopyFiles numbered in `batch`, in one host copy call.
  void CopyBatch(std::span<DosFileCopy> copies, std::span<const std::size_t> batch, Where where);
  void Opened(DosFile& file, int handle, std::string hostPath, bool writable);
  // Closes the host descriptor and marks the file closed; returns the errno.
  int Release(DosFile& file);
  // The file object that held an open file is now `to`.
  void Moved(const DosFile& from, DosFile& to);
  friend struct DosFile;
  friend struct DosDirectoryLock;
  // RenameFile's and RenameFileIfFree's rename, and RenameInOneStep's where
  // `oneStep` is set: the host's RenameNoReplace, ENOTSUP given back.
  int RenameUnlessTaken(DosFile& file, std::string_view newName, bool takenIsFatal, Where where,
                        bool oneStep = false);
  void Create(DosFile& file, std::string_view name, std::uint32_t recordSize, HostOpenMode mode,
              Where where);
  // Each returns 0 or the errno of the host call that failed. BufferedRead
  // with `wholeCount` reads on until `count` bytes or the end of the file;
  // without it, a large request ends after one host read.
  int BufferedRead(DosFile& file, std::uint8_t* out, std::size_t count, std::size_t* moved,
                   bool wholeCount);
  int UnbufferedWrite(DosFile& file, const std::uint8_t* data, std::size_t count,
                      std::size_t* moved);
  void RememberWritten(const std::string& hostPath);

  HostFiles& host_;
  std::vector<std::string> writtenDirectories_;
  std::vector<DosFile*> openFiles_;        // the file objects still open
  std::vector<DosDirectoryLock*> locks_;   // the locks still held
  std::unique_ptr<DirectoryCache> directoryCache_;
  DriveRoots drives_;
};

}  // namespace quorvel

#pragma once
// A layer over another HostFiles that fails a chosen operation, or stops the
// program there as a crash or a power cut would, for tests that stop a save
// at every point. Every call counts as one operation: lookups and directory
// reads too. The copies of CopyFiles run on the layer's copy threads, so
// that faults and crashes land on them as on the program's own thread; the
// layer's state is guarded by a lock that each operation holds while it
// runs, so that the order of the log is the order in which the operations
// reached the disk.

#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "doubles/power_cut_model.h"
#include "platform/files/host/host_files.h"

namespace quorvel {

enum class HostOperation { Open, Close, Read, Write, Seek, FileSize, CopyContents, Stat, MayWriteAndEnter, ListDirectory, Rename, Unlink, SyncFileSystem, CurrentDirectory, LockDirectory, SyncFile, SyncDirectory, RenameReplacing, FileStat, ChangeOwner, ChangeMode, RenameNoReplace, FileSystemKeepsModes };

const char* HostOperationName(HostOperation op);

// What CrashAt throws: the end of the program as a kill or a power cut ends
// it. It derives from nothing, so no handler of the program (which catch
// FatalError, ProgramExit or std::exception) takes it for an error to report:
// it leaves RunAndReport and reaches the test.
struct SimulatedCrash {
  long operation = 0;  // the number of the operation it came at
};

// One operation the layer counted, in the order they ran.
struct CountedOperation {
  long number = 0;
  // 0 for the program's own thread; 1 to 7 for the helpers of a CopyFiles,
  // numbered in the order they first reached the layer in that call.
  int thread = 0;
  HostOperation op = HostOperation::Open;
  std::string path;
};

// One line for each: "  12 t3 CopyContents /tmp/.../FDB3.HDR".
std::string FormatOperationLog(std::span<const CountedOperation> log);
// The thread of each operation, one digit each ("0000012213..."): the order
// to replay a run of several copy threads in.
std::string ThreadOrder(std::span<const CountedOperation> log);

class FaultyHostFiles : public HostFiles {
 public:
  // `copyThreads`: how many threads CopyFiles runs its copies on; 1 runs
  // them in order on the calling thread, 8 as the real host does.
  explicit FaultyHostFiles(HostFiles& inner, std::size_t copyThreads = 1);

  // Fails operation number `n` (counted from 1 since the last Reset) with
  // `error`; with `fromThenOn`, every operation from the n-th on fails.
  // n = 0 fails nothing.
  void FailAt(long n, int error = EIO, bool fromThenOn = false);
  // Makes operation n, when it is a Write, move only half of its bytes (at
  // least one fewer than asked) and report success: a disk that filled up.
  // A CopyContents so chosen copies half of what the source holds.
  void ShortWriteAt(long n);
  // Operation n throws SimulatedCrash instead of running, and from then on
  // every operation on every thread fails with EIO before it reaches the
  // inner layer (a Close still releases its descriptor, as the end of a
  // process does), so nothing after the crash reaches the disk. A Close
  // never throws, for destructors close files: when operation n is a Close,
  // the crash comes at the next operation that is not one. n = 0 plans no
  // crash. A crash on a copy thread reaches the caller of CopyFiles once
  // every copy thread has stopped.
  void CrashAt(long n);
  // Makes the planned crash a power cut: from this call on, the layer keeps
  // what a power cut would undo (PowerCutModel), and at the crash, once
  // every copy thread has stopped, it undoes it on the disk: data written to
  // a file since its last SyncFile goes back to what the file held then (or
  // now, at this call); the names of a directory made, renamed or removed
  // since its last SyncDirectory are kept where `keepNames` says so for the
  // directory's host path, and elsewhere go back to what they were, each
  // with its file. SyncFileSystem makes everything on its file system
  // durable. Without `keepNames` every directory loses its unflushed names.
  void PowerCutAtCrash(std::function<bool(const std::string& directory)> keepNames = {});
  // Only operations for which the filter returns true are counted and may
  // fail; by default all are. Operations on an open file (Read, Write, Seek,
  // FileSize, Close) pass the path the file was opened under; CopyContents
  // passes the destination's. The filter is called under the layer's lock.
  void SetFilter(std::function<bool(HostOperation, const std::string& path)> filter);
  // Another program at work beside the save: just before operation n runs
  // (on whichever thread it comes), `write` is called, outside the layer's
  // count, to make or change files on the disk as RA would. n = 0: never.
  void BeforeOperation(long n, std::function<void()> write);
  // The host as an ordinary user sees it: Identity gives `uid` and `gid`,
  // and ChangeOwner refuses (EPERM) to give a file another owner, or a
  // group that is not `gid`, before it reaches the inner layer.
  void PretendNotRoot(std::uint32_t uid, std::uint32_t gid);
  // A file system with no rename that cannot replace (RenameNoReplace
  // gives ENOTSUP; Rename still renames, after its look), or one that
  // keeps no permission bits (FileSystemKeepsModes says so, and
  // ChangeMode gives EPERM).
  void RefuseOneStepRenames();
  void PretendNoModes();
  // Files last changed long ago: Stat and FileStat of each path `which`
  // chooses give its modification and change times an hour earlier, as for
  // a file that no program has written for an hour. A change to it still
  // moves both times on.
  void PretendSettled(std::function<bool(const std::string& path)> which);
  // Back to counting from 0 with nothing planned to fail, crash or cut, and
  // an empty log; the filter and the copy threads stay, and so do the
  // pretences above.
  void Reset();
  void SetCopyThreads(std::size_t threads);

  long operations() const;
  // Whether the chosen failure has happened.
  bool failed() const;
  // Whether the planned crash has happened.
  bool crashed() const;
  // The operations counted since the last Reset, in the order they ran.
  std::vector<CountedOperation> log() const;
  // The directories with unflushed names at the last power cut, by path,
  // and whether they kept them; and what the cut could not do exactly
  // (empty when nothing).
  std::vector<PowerCutDirectory> lastPowerCut() const;
  std::string powerCutProblems() const;

  int Open(const std::string& path, HostOpenMode mode, int* fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, std::size_t count, std::size_t* done) override;
  int Write(int fd, const void* buffer, std::size_t count, std::size_t* done) override;
  int Seek(int fd, std::uint64_t offset) override;
  int FileSize(int fd, std::uint64_t* size) override;
  int FileStat(int fd, HostStat* stat) override;
  int ChangeOwner(int fd, std::uint32_t uid, std::uint32_t gid) override;
  int ChangeMode(int fd, std::uint32_t mode) override;
  int CopyContents(int fromFd, int toFd, std::uint64_t* copied) override;
  // Not an operation of its own: each copy runs through this layer's
  // operations (RunHostFileCopies on the layer's copy threads), so that
  // every step is counted and may fail or crash; on one thread in a fixed
  // order.
  void CopyFiles(std::span<HostFileCopy> copies) override;
  int Stat(const std::string& path, HostStat* stat) override;
  int MayWriteAndEnter(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncFileSystem(const std::string& path) override;
  int CurrentDirectory(std::string* path) override;
  int FileSystemKeepsModes(const std::string& path, bool* keeps) override;
  HostIdentity Identity() override;
  int LockDirectory(const std::string& path, int* fd) override;
  int SyncFile(int fd) override;
  int SyncDirectory(const std::string& path) override;

 private:
  // Counts the operation; returns the errno to fail it with, or 0. Throws
  // SimulatedCrash at the planned crash. The caller holds lock_.
  int Next(HostOperation op, const std::string& path, bool* shortWrite = nullptr);
  const std::string& PathOf(int fd) const;
  int ThreadNumber();
  void CutPower();

  HostFiles& inner_;
  // Recursive: a filter may ask for operations() while it is called.
  mutable std::recursive_mutex lock_;
  std::size_t copyThreads_;
  std::function<bool(HostOperation, const std::string&)> filter_;
  long count_ = 0;
  long failAt_ = 0;
  long shortWriteAt_ = 0;
  int error_ = EIO;
  bool fromThenOn_ = false;
  bool failed_ = false;
  long crashAt_ = 0;
  bool crashed_ = false;
  std::map<int, std::string> openPaths_;  // descriptor -> path it was opened under
  std::vector<CountedOperation> log_;
  std::thread::id programThread_;
  std::map<std::thread::id, int> helperNumbers_;  // of the CopyFiles running
  bool copying_ = false;                          // a CopyFiles is running
  // Power-cut mode.
  bool powerCut_ = false;
  std::function<bool(const std::string&)> keepNames_;
  PowerCutModel model_;
  bool cutPending_ = false;  // the crash came on a copy thread
  std::vector<PowerCutDirectory> lastCut_;
  std::string cutProblems_;
  long writeAt_ = 0;
  std::function<void()> write_;
  bool notRoot_ = false;
  HostIdentity pretended_;
  bool noOneStepRenames_ = false;
  bool noModes_ = false;
  std::function<bool(const std::string&)> settled_;
  // The times of `stat` as PretendSettled makes them for `path`.
  void Settle(const std::string& path, HostStat* stat) const;
};

}  // namespace quorvel

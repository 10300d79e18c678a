/*
 * Passes file operations on to an inner HostFiles while counting and logging them, so that a test
 * can fail, shorten or crash a chosen one. A counted call takes lock_, asks Next for a verdict,
 * and reaches inner_ only when that is 0. Plans come from FailAt, ShortWriteAt, CrashAt and the
 * like, normally set after Reset, which wipes them. In power-cut mode the operations also tell
 * model_ what they are about to change or have just made durable, and CutPower has it undo the
 * rest after the crash. CopyFiles sends its copies back through this same layer, possibly on
 * several threads.
 */
#include "doubles/faulty_host_files.h"

#include <sstream>
#include <utility>

#include "platform/files/host/host_copy_runner.h"

namespace quorvel {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// PathOf hands out a reference, so the answer for an unknown descriptor needs an object that
// outlives the call. CurrentDirectory, which has no path of its own, passes it too.
const std::string NoPath;

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point at one
// added without a name here.
const char* HostOperationName(HostOperation op) {
  switch (op) {
    case HostOperation::Open: return "Open";
    case HostOperation::Close: return "Close";
    case HostOperation::Read: return "Read";
    case HostOperation::Write: return "Write";
    case HostOperation::Seek: return "Seek";
    case HostOperation::FileSize: return "FileSize";
    case HostOperation::CopyContents: return "CopyContents";
    case HostOperation::Stat: return "Stat";
    case HostOperation::MayWriteAndEnter: return "MayWriteAndEnter";
    case HostOperation::ListDirectory: return "ListDirectory";
    case HostOperation::Rename: return "Rename";
    case HostOperation::Unlink: return "Unlink";
    case HostOperation::SyncFileSystem: return "SyncFileSystem";
    case HostOperation::CurrentDirectory: return "CurrentDirectory";
    case HostOperation::LockDirectory: return "LockDirectory";
    case HostOperation::SyncFile: return "SyncFile";
    case HostOperation::SyncDirectory: return "SyncDirectory";
    case HostOperation::RenameReplacing: return "RenameReplacing";
    case HostOperation::FileStat: return "FileStat";
    case HostOperation::ChangeOwner: return "ChangeOwner";
    case HostOperation::ChangeMode: return "ChangeMode";
    case HostOperation::RenameNoReplace: return "RenameNoReplace";
    case HostOperation::FileSystemKeepsModes: return "FileSystemKeepsModes";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string FormatOperationLog(std::span<const CountedOperation> log) {
  std::ostringstream text;
  for (const CountedOperation& entry : log) {
    // The width applies to the next insertion alone, so it is set again for each entry: 12 comes
    // out as two spaces and "12".
    text.width(4);
    text << entry.number << " t" << entry.thread << ' ' << HostOperationName(entry.op) << ' '
         << entry.path << '\n';
  }
  return text.str();
}

std::string ThreadOrder(std::span<const CountedOperation> log) {
  std::string order;
  for (const CountedOperation& entry : log) order += std::to_string(entry.thread);
  return order;
}

// The constructing thread counts as thread 0 until Reset or CopyFiles takes the number over for
// its own caller.
FaultyHostFiles::FaultyHostFiles(HostFiles& inner, std::size_t copyThreads)
    : inner_(inner), copyThreads_(copyThreads), programThread_(std::this_thread::get_id()) {}

void FaultyHostFiles::FailAt(long n, int error, bool fromThenOn) {
  const Hold hold(lock_);
  failAt_ = n;
  error_ = error;
  fromThenOn_ = fromThenOn;
}

void FaultyHostFiles::ShortWriteAt(long n) {
  const Hold hold(lock_);
  shortWriteAt_ = n;
}

void FaultyHostFiles::CrashAt(long n) {
  const Hold hold(lock_);
  crashAt_ = n;
}

// The model starts empty here, so changes made before this call are not undone. Reset leaves this
// mode, so call it after a Reset and before the work to be cut.
void FaultyHostFiles::PowerCutAtCrash(std::function<bool(const std::string&)> keepNames) {
  const Hold hold(lock_);
  powerCut_ = true;
  keepNames_ = std::move(keepNames);
  model_ = PowerCutModel{};
}

void FaultyHostFiles::SetFilter(std::function<bool(HostOperation, const std::string&)> filter) {
  const Hold hold(lock_);
  filter_ = std::move(filter);
}

void FaultyHostFiles::BeforeOperation(long n, std::function<void()> write) {
  const Hold hold(lock_);
  writeAt_ = n;
  write_ = std::move(write);
}

void FaultyHostFiles::PretendNotRoot(std::uint32_t uid, std::uint32_t gid) {
  const Hold hold(lock_);
  notRoot_ = true;
  pretended_ = HostIdentity{uid, gid, {}};
}

void FaultyHostFiles::RefuseOneStepRenames() {
  const Hold hold(lock_);
  noOneStepRenames_ = true;
}

void FaultyHostFiles::PretendNoModes() {
  const Hold hold(lock_);
  noModes_ = true;
}

// Open descriptors keep their entries in openPaths_, so a file opened before the Reset is still
// logged under its path afterwards. The calling thread becomes thread 0.
void FaultyHostFiles::Reset() {
  const Hold hold(lock_);
  count_ = 0;
  failAt_ = 0;
  shortWriteAt_ = 0;
  error_ = EIO;
  fromThenOn_ = false;
  failed_ = false;
  crashAt_ = 0;
  crashed_ = false;
  log_.clear();
  programThread_ = std::this_thread::get_id();
  powerCut_ = false;
  keepNames_ = {};
  model_ = PowerCutModel{};
  cutPending_ = false;
  lastCut_.clear();
  cutProblems_.clear();
  writeAt_ = 0;
  write_ = {};
}

void FaultyHostFiles::SetCopyThreads(std::size_t threads) {
  const Hold hold(lock_);
  copyThreads_ = threads;
}

long FaultyHostFiles::operations() const {
  const Hold hold(lock_);
  return count_;
}

bool FaultyHostFiles::failed() const {
  const Hold hold(lock_);
  return failed_;
}

bool FaultyHostFiles::crashed() const {
  const Hold hold(lock_);
  return crashed_;
}

// Returns a copy made under the lock, since copy threads may still be appending to log_.
std::vector<CountedOperation> FaultyHostFiles::log() const {
  const Hold hold(lock_);
  return log_;
}

std::vector<PowerCutDirectory> FaultyHostFiles::lastPowerCut() const {
  const Hold hold(lock_);
  return lastCut_;
}

std::string FaultyHostFiles::powerCutProblems() const {
  const Hold hold(lock_);
  return cutProblems_;
}

int FaultyHostFiles::ThreadNumber() {
  const std::thread::id self = std::this_thread::get_id();
  if (self == programThread_) return 0;
  // The number is worked out from the size before insertion, and is ignored when the thread is
  // already known. The first helper finds an empty map and gets 1, the next new one 2, and both
  // keep their numbers until CopyFiles clears the map.
  const auto [at, added] =
      helperNumbers_.try_emplace(self, static_cast<int>(helperNumbers_.size()) + 1);
  return at->second;
}

// Turning powerCut_ off afterwards stops further reports to the model and a second cut. The
// results are kept aside for lastPowerCut and powerCutProblems until Reset.
void FaultyHostFiles::CutPower() {
  lastCut_ = model_.Cut(keepNames_);
  cutProblems_ = model_.problems();
  powerCut_ = false;
}

// Decides the fate of one operation, in a fixed order: the filter, count and log, the outside
// write, the crash, the failure, the short write. A crash planned at the same number as a failure
// therefore wins, and the crashing operation is the last entry in the log.
int FaultyHostFiles::Next(HostOperation op, const std::string& path, bool* shortWrite) {
  // After the crash nothing runs, whether the filter counts it or not.
  if (crashed_) return EIO;
  // An operation the filter turns away runs normally, even after a failure planned with
  // fromThenOn_.
  if (filter_ && !filter_(op, path)) return 0;
  ++count_;
  log_.push_back({count_, ThreadNumber(), op, path});
  if (writeAt_ > 0 && count_ == writeAt_ && write_) write_();
  // The test is >= and not ==, so that a crash falling on a Close is put off, not lost. With
  // CrashAt(5), where 5 and 6 are Closes and 7 is a Write, the crash comes at 7 and carries that
  // number.
  if (crashAt_ > 0 && count_ >= crashAt_ && op != HostOperation::Close) {
    crashed_ = true;
    // The power goes once nothing runs any more: at once on the program's
    // own thread, after the last copy thread has stopped inside CopyFiles.
    if (powerCut_) {
      // Other copy threads may still be inside the runner, so the cut is left to the catch block
      // in CopyFiles.
      if (copying_) {
        cutPending_ = true;
      } else {
        CutPower();
      }
    }
    throw SimulatedCrash{count_};
  }
  // FailAt(3) fails operation 3 only; with fromThenOn_ it fails 3, 4, 5 and on.
  if (failAt_ > 0 && (count_ == failAt_ || (fromThenOn_ && count_ > failAt_))) {
    failed_ = true;
    return error_;
  }
  // Only Write and CopyContents pass a shortWrite pointer, so a number that falls on another kind
  // of operation has no effect.
  if (shortWrite != nullptr && shortWriteAt_ > 0 && count_ == shortWriteAt_) {
    *shortWrite = true;
  }
  return 0;
}

// The reference points into openPaths_ and is good only while the entry stays there, so callers
// hold lock_ while they use it.
const std::string& FaultyHostFiles::PathOf(int fd) const {
  const auto found = openPaths_.find(fd);
  return found != openPaths_.end() ? found->second : NoPath;
}

int FaultyHostFiles::Open(const std::string& path, HostOpenMode mode, int* fd) {
  *fd = -1;
  const Hold hold(lock_);
  if (int error = Next(HostOperation::Open, path); error != 0) return error;
  const bool makes = mode == HostOpenMode::CreateTruncate || mode == HostOpenMode::CreateShared;
  // Asked before the inner Open, because afterwards the name exists either way. Modes that make no
  // file count as existing, so Created is not called for them.
  const bool existed = powerCut_ && makes ? model_.BeforeCreate(path) : true;
  const int result = inner_.Open(path, mode, fd);
  if (result == 0) {
    openPaths_[*fd] = path;
    if (powerCut_ && !existed) model_.Created(*fd, path);
  }
  return result;
}

int FaultyHostFiles::Close(int fd) {
  const Hold hold(lock_);
  const auto found = openPaths_.find(fd);
  // A copy, because the erase below destroys the string that Next still has to log. The entry goes
  // even when the close fails, since the system may give the same number to the next file opened.
  const std::string path = found != openPaths_.end() ? found->second : NoPath;
  if (found != openPaths_.end()) openPaths_.erase(found);
  if (int error = Next(HostOperation::Close, path); error != 0) {
    // A failed close on Linux still releases the descriptor; so does this
    // one, or a test that fails thousands of closes would run out of them.
    inner_.Close(fd);
    return error;
  }
  return inner_.Close(fd);
}

int FaultyHostFiles::Read(int fd, void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  const Hold hold(lock_);
  if (int error = Next(HostOperation::Read, PathOf(fd)); error != 0) return error;
  return inner_.Read(fd, buffer, count, done);
}

int FaultyHostFiles::Write(int fd, const void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  const Hold hold(lock_);
  bool shortWrite = false;
  if (int error = Next(HostOperation::Write, PathOf(fd), &shortWrite); error != 0) return error;
  // The model hears of the write before any byte changes, while the file still has its old
  // contents.
  if (powerCut_) model_.BeforeWrite(fd, PathOf(fd));
  // Nine bytes asked become four written, and one becomes none; *done tells the caller, and the
  // result is still that of the inner write. An empty write cannot be shortened, so it does not
  // set failed_.
  if (shortWrite && count > 0) {
    failed_ = true;
    return inner_.Write(fd, buffer, count / 2, done);
  }
  return inner_.Write(fd, buffer, count, done);
}

int FaultyHostFiles::Seek(int fd, std::uint64_t offset) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::Seek, PathOf(fd)); error != 0) return error;
  return inner_.Seek(fd, offset);
}

int FaultyHostFiles::FileSize(int fd, std::uint64_t* size) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::FileSize, PathOf(fd)); error != 0) return error;
  return inner_.FileSize(fd, size);
}

int FaultyHostFiles::FileStat(int fd, HostStat* stat) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::FileStat, PathOf(fd)); error != 0) return error;
  const int error = inner_.FileStat(fd, stat);
  // Shifted only on success. FileStat and Stat both go through Settle, so a file looks equally old
  // by descriptor and by path.
  if (error == 0) Settle(PathOf(fd), stat);
  return error;
}

void FaultyHostFiles::PretendSettled(std::function<bool(const std::string& path)> which) {
  const Hold hold(lock_);
  settled_ = std::move(which);
}

void FaultyHostFiles::Settle(const std::string& path, HostStat* stat) const {
  // An hour is 3,600,000,000,000 ns, too large for 32 bits, hence the 64-bit factor.
  constexpr std::int64_t HourNs = std::int64_t{3600} * 1000000000;
  if (!settled_ || !settled_(path)) return;
  stat->modifiedNs -= HourNs;
  stat->changedNs -= HourNs;
}

int FaultyHostFiles::ChangeOwner(int fd, std::uint32_t uid, std::uint32_t gid) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::ChangeOwner, PathOf(fd)); error != 0) return error;
  if (notRoot_) {
    HostStat now;
    // Asks the inner layer directly, so this look at the present owner is neither counted nor able
    // to fail by plan.
    if (int error = inner_.FileStat(fd, &now); error != 0) return error;
    // An ordinary user keeps a file's owner, and gives it only a group of
    // its own.
    if (uid != KeepHostId && uid != now.uid) return EPERM;
    if (gid != KeepHostId && gid != now.gid && !pretended_.InGroup(gid)) return EPERM;
  }
  // Comes after the refusals, so the model is not told of a change that will not happen.
  if (powerCut_) model_.BeforeWrite(fd, PathOf(fd));
  return inner_.ChangeOwner(fd, uid, gid);
}

int FaultyHostFiles::ChangeMode(int fd, std::uint32_t mode) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::ChangeMode, PathOf(fd)); error != 0) return error;
  if (noModes_) return EPERM;
  if (powerCut_) model_.BeforeWrite(fd, PathOf(fd));
  return inner_.ChangeMode(fd, mode);
}

int FaultyHostFiles::CopyContents(int fromFd, int toFd, std::uint64_t* copied) {
  *copied = 0;
  const Hold hold(lock_);
  bool shortWrite = false;
  if (int error = Next(HostOperation::CopyContents, PathOf(toFd), &shortWrite); error != 0) {
    return error;
  }
  if (powerCut_) model_.BeforeWrite(toFd, PathOf(toFd));
  if (!shortWrite) return inner_.CopyContents(fromFd, toFd, copied);
  // The whole source is read, as a copy that met a full disk has read it,
  // and half of it is written.
  std::string held;
  // These reads and the write go straight to inner_, so the whole copy remains one counted
  // operation. A source of 10,000 bytes arrives as 8192 and 1808, then 0 ends the loop, and 5000
  // bytes are written.
  char block[8192];
  for (;;) {
    std::size_t got = 0;
    if (int error = inner_.Read(fromFd, block, sizeof block, &got); error != 0) return error;
    if (got == 0) break;
    held.append(block, got);
  }
  // Nothing to halve, so the copy succeeds in full and failed_ stays as it was.
  if (held.empty()) return 0;
  failed_ = true;
  std::size_t written = 0;
  const int error = inner_.Write(toFd, held.data(), held.size() / 2, &written);
  *copied = written;
  return error;
}

void FaultyHostFiles::CopyFiles(std::span<HostFileCopy> copies) {
  std::size_t threads = 1;
  {
    // The lock is held only for the set-up. Kept during the run, it would block the helper threads
    // in their first operation while this thread waits for them.
    const Hold hold(lock_);
    programThread_ = std::this_thread::get_id();
    helperNumbers_.clear();
    copying_ = true;
    threads = copyThreads_;
  }
  try {
    RunHostFileCopies(*this, copies, threads);
  } catch (...) {
    // The runner has returned, so no copy thread is still at work and a pending power cut can now
    // be carried out. The exception then goes on to the caller.
    const Hold hold(lock_);
    copying_ = false;
    if (cutPending_) {
      cutPending_ = false;
      CutPower();
    }
    throw;
  }
  const Hold hold(lock_);
  copying_ = false;
}

int FaultyHostFiles::Stat(const std::string& path, HostStat* stat) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::Stat, path); error != 0) return error;
  const int error = inner_.Stat(path, stat);
  if (error == 0) Settle(path, stat);
  return error;
}

int FaultyHostFiles::MayWriteAndEnter(const std::string& path) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::MayWriteAndEnter, path); error != 0) return error;
  return inner_.MayWriteAndEnter(path);
}

int FaultyHostFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::ListDirectory, path); error != 0) {
    // Leaves no names from an earlier call for a caller to mistake for this listing.
    names->clear();
    return error;
  }
  return inner_.ListDirectory(path, names);
}

int FaultyHostFiles::Rename(const std::string& from, const std::string& to) {
  const Hold hold(lock_);
  // The filter and the log see only the old name; the new one goes to the model and the inner
  // layer.
  if (int error = Next(HostOperation::Rename, from); error != 0) return error;
  if (powerCut_) model_.BeforeRename(from, to);
  return inner_.Rename(from, to);
}

int FaultyHostFiles::RenameNoReplace(const std::string& from, const std::string& to) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::RenameNoReplace, from); error != 0) return error;
  // Refused after counting, so the attempt still takes a number and appears in the log.
  if (noOneStepRenames_) return ENOTSUP;
  if (powerCut_) model_.BeforeRename(from, to);
  return inner_.RenameNoReplace(from, to);
}

int FaultyHostFiles::RenameReplacing(const std::string& from, const std::string& to) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::RenameReplacing, from); error != 0) return error;
  if (powerCut_) model_.BeforeRename(from, to);
  return inner_.RenameReplacing(from, to);
}

int FaultyHostFiles::Unlink(const std::string& path) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::Unlink, path); error != 0) return error;
  if (powerCut_) model_.BeforeUnlink(path);
  return inner_.Unlink(path);
}

int FaultyHostFiles::SyncFileSystem(const std::string& path) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::SyncFileSystem, path); error != 0) return error;
  const int result = inner_.SyncFileSystem(path);
  // Told only after the inner sync succeeded: a failed one must not make the model treat changes
  // as durable. SyncFile and SyncDirectory keep the same order.
  if (result == 0 && powerCut_) model_.FileSystemSynced(path);
  return result;
}

int FaultyHostFiles::CurrentDirectory(std::string* path) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::CurrentDirectory, NoPath); error != 0) return error;
  return inner_.CurrentDirectory(path);
}

int FaultyHostFiles::FileSystemKeepsModes(const std::string& path, bool* keeps) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::FileSystemKeepsModes, path); error != 0) return error;
  if (noModes_) {
    *keeps = false;
    return 0;
  }
  return inner_.FileSystemKeepsModes(path, keeps);
}

// Does not go through Next, so it takes no number, cannot be made to fail, and still answers after
// a crash.
HostIdentity FaultyHostFiles::Identity() {
  const Hold hold(lock_);
  return notRoot_ ? pretended_ : inner_.Identity();
}

int FaultyHostFiles::LockDirectory(const std::string& path, int* fd) {
  *fd = -1;
  const Hold hold(lock_);
  if (int error = Next(HostOperation::LockDirectory, path); error != 0) return error;
  const int result = inner_.LockDirectory(path, fd);
  // Recorded like an opened file, so that closing the lock is logged under the directory's path.
  if (result == 0) openPaths_[*fd] = path;
  return result;
}

int FaultyHostFiles::SyncFile(int fd) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::SyncFile, PathOf(fd)); error != 0) return error;
  const int result = inner_.SyncFile(fd);
  if (result == 0 && powerCut_) model_.FileSynced(fd);
  return result;
}

int FaultyHostFiles::SyncDirectory(const std::string& path) {
  const Hold hold(lock_);
  if (int error = Next(HostOperation::SyncDirectory, path); error != 0) return error;
  const int result = inner_.SyncDirectory(path);
  if (result == 0 && powerCut_) model_.DirectorySynced(path);
  return result;
}

}  // namespace quorvel

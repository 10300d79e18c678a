/*
 * Keeps, beside the real files, the state that changed files and directories had at their last
 * flush, and puts it back when Cut is called. The Before methods capture that state ahead of a
 * change; Created and the Synced methods bring the records up to date after one. Contents and
 * names are recorded apart and joined by file numbers: a directory's list says which number a name
 * stood for, and files_ says what that number held. A flush drops the record, so the next change
 * captures afresh.
 */
#include "doubles/power_cut_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace quorvel {

namespace {

// "a/b" gives "a", "/b" gives "/" and "b" gives ".". The result is never empty, which Join relies
// on when it looks at the last character.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The whole file from its first byte, the descriptor's position untouched.
bool ReadDescriptor(int fd, std::string* bytes) {
  bytes->clear();
  char block[8192];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes->append(block, static_cast<std::size_t>(got));
    at += got;
  }
}

bool ReadPath(const std::string& path, std::string* bytes) {
  // With O_NOFOLLOW a symbolic link fails to open instead of giving its target's bytes, in step
  // with KeyOfPath, which does not follow links either.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool read = ReadDescriptor(fd, bytes);
  ::close(fd);
  return read;
}

// `path` made afresh with `bytes`, its owner, group and mode.
template <typename Owner>
bool WritePath(const std::string& path, const std::string& bytes, const Owner& owner) {
  ::unlink(path.c_str());
  // The unlink and O_EXCL together make a new inode, so a descriptor still open on the old file
  // does not see these bytes. If the unlink failed, the open fails too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = true;
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, or the loop could spin without end.
    if (put <= 0) {
      written = false;
      break;
    }
    at += static_cast<std::size_t>(put);
  }
  // The owner goes before the mode, because a change of owner can clear the set-user-ID and
  // set-group-ID bits. The calls stand left of `written` so that they run, and the descriptor is
  // closed, even after a failed write.
  written = ::fchown(fd, owner.uid, owner.gid) == 0 && written;
  written = ::fchmod(fd, static_cast<mode_t>(owner.mode)) == 0 && written;
  return ::close(fd) == 0 && written;
}

}  // namespace

// Failures are gathered as text and the work goes on; Cut does not clear them.
void PowerCutModel::Problem(const std::string& what) {
  problems_ += what + "; ";
}

std::uint64_t PowerCutModel::IdOf(const Key& key) {
  // An inode without a number takes nextId_, which moves on only then; a known inode keeps its
  // number. Cut does not reset nextId_, so numbers are not handed out twice.
  const auto [at, made] = idOfInode_.try_emplace(key, nextId_);
  if (made) ++nextId_;
  return at->second;
}

namespace {

// PowerCutModel::Owner is private, so a free function cannot name it; the member functions pass it
// in as the template argument.
template <typename Owner>
Owner OwnerOf(const struct stat& info) {
  // The mask drops the file type and keeps the permission and special bits: 0100644 becomes 0644.
  return Owner{static_cast<std::uint32_t>(info.st_mode & 07777), static_cast<std::uint32_t>(info.st_uid),
               static_cast<std::uint32_t>(info.st_gid)};
}

}  // namespace

bool PowerCutModel::KeyOfPath(const std::string& path, Key* key, Owner* owner, bool* regular) {
  struct stat info;
  // lstat describes a symbolic link itself, so a link is not taken for a regular file. On failure
  // the outputs are left as they were.
  if (::lstat(path.c_str(), &info) != 0) return false;
  *key = Key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  if (owner != nullptr) *owner = OwnerOf<Owner>(info);
  if (regular != nullptr) *regular = S_ISREG(info.st_mode);
  return true;
}

void PowerCutModel::CaptureFile(std::uint64_t id, const Key& key, const std::string& path, int fd,
                                const Owner& owner) {
  // The first capture since the flush wins; a later one would take unflushed bytes for durable
  // ones. A file made since then already has its empty record, which its first write must not
  // replace.
  if (files_.count(id) != 0) return;
  File file;
  file.owner = owner;
  file.directory = DirectoryOf(path);
  file.device = key.device;
  const bool read = fd >= 0 ? ReadDescriptor(fd, &file.durable) : ReadPath(path, &file.durable);
  if (!read) Problem("cannot read " + path + ": " + std::strerror(errno));
  files_.emplace(id, std::move(file));
}

std::map<std::string, std::uint64_t> PowerCutModel::Entries(const std::string& directory,
                                                            std::map<std::uint64_t, bool>* regular) {
  std::map<std::string, std::uint64_t> entries;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) {
    Problem("cannot list " + directory + ": " + std::strerror(errno));
    return entries;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    Key key;
    bool isRegular = false;
    // A name that has gone since it was listed is skipped.
    if (!KeyOfPath(Join(directory, name), &key, nullptr, &isRegular)) continue;
    // Every entry gets its number now, changed or not, so that Cut can recognise the file later
    // under another name.
    const std::uint64_t id = IdOf(key);
    entries[name] = id;
    (*regular)[id] = isRegular;
  }
  ::closedir(listing);
  return entries;
}

void PowerCutModel::CaptureDirectory(const std::string& path) {
  struct stat info;
  // Following links and keying by device and inode lets two spellings of one directory share a
  // record.
  if (::stat(path.c_str(), &info) != 0) return;  // the operation will fail as well
  const Key key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  if (directories_.count(key) != 0) return;
  Directory directory;
  directory.path = path;
  directory.durable = Entries(path, &directory.regular);
  directories_.emplace(key, std::move(directory));
}

void PowerCutModel::BeforeWrite(int fd, const std::string& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const Key key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  CaptureFile(IdOf(key), key, path, fd, OwnerOf<Owner>(info));
}

bool PowerCutModel::BeforeCreate(const std::string& path) {
  Key key;
  Owner owner;
  bool regular = false;
  if (!KeyOfPath(path, &key, &owner, &regular)) {
    CaptureDirectory(DirectoryOf(path));  // a new name
    return false;
  }
  // Emptying a file changes no name, so its directory is not captured.
  if (regular) CaptureFile(IdOf(key), key, path, -1, owner);  // emptied
  return true;
}

void PowerCutModel::Created(int fd, const std::string& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return;
  const Key key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  // A new file, even where its inode was another's that an unlink freed.
  const std::uint64_t id = nextId_++;
  // The inode's earlier number is replaced here but lives on in files_ and the captured lists. If
  // file 3 was unlinked and its inode now belongs to file 9, the flushed name still leads to 3.
  idOfInode_[key] = id;
  File file;
  file.owner = OwnerOf<Owner>(info);
  file.directory = DirectoryOf(path);
  file.device = key.device;
  files_[id] = std::move(file);  // never flushed: empty
}

void PowerCutModel::BeforeUnlink(const std::string& path) {
  Key key;
  Owner owner;
  bool regular = false;
  if (!KeyOfPath(path, &key, &owner, &regular)) return;
  CaptureDirectory(DirectoryOf(path));
  // Its contents, for the name may come back when the directory loses.
  if (regular) CaptureFile(IdOf(key), key, path, -1, owner);
}

void PowerCutModel::BeforeRename(const std::string& from, const std::string& to) {
  // Within one directory the second capture does nothing. The moved file keeps its contents under
  // the new name, so only a file about to be replaced at `to` has its contents captured.
  CaptureDirectory(DirectoryOf(from));
  CaptureDirectory(DirectoryOf(to));
  Key key;
  Owner owner;
  bool regular = false;
  if (KeyOfPath(to, &key, &owner, &regular) && regular) CaptureFile(IdOf(key), key, to, -1, owner);
}

void PowerCutModel::FileSynced(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return;
  const Key key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  const auto known = idOfInode_.find(key);
  if (known == idOfInode_.end()) return;
  const auto file = files_.find(known->second);
  if (file == files_.end()) return;
  // With a name left, what is on disk is now durable and the record can go. Without one, Cut could
  // not find the file by path, yet its name may come back, so the record stays and takes the newly
  // flushed contents.
  if (info.st_nlink > 0) {
    files_.erase(file);
  } else if (!ReadDescriptor(fd, &file->second.durable)) {
    Problem("cannot read a flushed file without a name");
  }
}

void PowerCutModel::DirectorySynced(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return;
  // Records in files_ stay: flushing a name does not flush the data behind it.
  directories_.erase(
      Key{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
}

void PowerCutModel::FileSystemSynced(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return;
  const std::uint64_t device = static_cast<std::uint64_t>(info.st_dev);
  std::erase_if(files_, [&](const auto& file) { return file.second.device == device; });
  std::erase_if(directories_, [&](const auto& directory) { return directory.first.device == device; });
}

// Gathers the directories to visit, reads all that must come back into memory, and only then
// alters the disk, since restoring one name may remove the last copy another needs.
std::vector<PowerCutDirectory> PowerCutModel::Cut(
    const std::function<bool(const std::string&)>& keep) {
  // Every directory the cut changes: those with unflushed names, and those
  // that hold files with unflushed data.
  struct Visit {
    std::string path;
    bool lose = false;
    const Directory* flushed = nullptr;  // with unflushed names: the names as flushed
    std::map<std::string, std::uint64_t> now;
    std::map<std::uint64_t, bool> regular;
  };
  std::map<Key, Visit> visits;
  std::vector<PowerCutDirectory> cut;
  for (const auto& [key, directory] : directories_) {
    Visit& visit = visits[key];
    visit.path = directory.path;
    visit.flushed = &directory;
    // With an empty `keep`, every directory with unflushed names loses them.
    visit.lose = !(keep && keep(directory.path));
    cut.push_back({directory.path, !visit.lose});
  }
  for (const auto& [id, file] : files_) {
    struct stat info;
    if (::stat(file.directory.c_str(), &info) != 0) continue;
    // This may find a directory already entered above. One entered only here has no unflushed
    // names, so it keeps its names and is left out of the result.
    Visit& visit = visits[Key{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)}];
    if (visit.path.empty()) visit.path = file.directory;
  }
  std::sort(cut.begin(), cut.end(), [](const auto& a, const auto& b) { return a.path < b.path; });

  // What each file will hold, read before anything changes: its flushed
  // contents where it has unflushed data, else what it holds now.
  for (auto& [key, visit] : visits) visit.now = Entries(visit.path, &visit.regular);
  std::map<std::uint64_t, std::string> contents;
  std::map<std::uint64_t, Owner> modes;
  // Finds what file `id` will hold, and returns false if it has neither a record nor a current
  // name. A file renamed from a to b without new data has no record; it is found by its number
  // under b and read there.
  auto learn = [&](std::uint64_t id) {
    if (contents.count(id) != 0) return true;
    if (const auto file = files_.find(id); file != files_.end()) {
      contents[id] = file->second.durable;
      modes[id] = file->second.owner;
      return true;
    }
    for (const auto& [key, visit] : visits) {
      for (const auto& [name, now] : visit.now) {
        if (now != id) continue;
        const std::string path = Join(visit.path, name);
        Key ignored;
        Owner owner;
        KeyOfPath(path, &ignored, &owner);
        if (!ReadPath(path, &contents[id])) Problem("cannot read " + path);
        modes[id] = owner;
        return true;
      }
    }
    return false;
  };
  for (const auto& [key, visit] : visits) {
    if (visit.lose) {
      for (const auto& [name, id] : visit.flushed->durable) {
        if (visit.flushed->regular.at(id) && !learn(id)) {
          Problem(Join(visit.path, name) + " cannot come back: its file is gone");
        }
      }
    }
  }

  for (auto& [key, visit] : visits) {
    if (!visit.lose) {
      // The names stay; files with unflushed data get their flushed data.
      for (const auto& [name, id] : visit.now) {
        // A file without a record has no unflushed data. One created and never flushed has an
        // empty record, so its kept name ends up on an empty file.
        if (files_.count(id) == 0 || !visit.regular[id]) continue;
        if (!WritePath(Join(visit.path, name), files_.at(id).durable, files_.at(id).owner)) {
          Problem("cannot write " + Join(visit.path, name));
        }
      }
      continue;
    }
    // The flushed names come back, each with its file: what stands as it
    // stood is left, the rest goes and is made again. A directory entry
    // renamed since is renamed back.
    const std::map<std::string, std::uint64_t>& flushed = visit.flushed->durable;
    // True where the same name still stands for the same file and that file has no unflushed data.
    auto untouched = [&](const std::string& name, std::uint64_t id) {
      const auto was = flushed.find(name);
      return was != flushed.end() && was->second == id && files_.count(id) == 0;
    };
    std::map<std::uint64_t, std::string> movedAside;
    for (const auto& [name, id] : visit.now) {
      if (untouched(name, id)) continue;
      const std::string path = Join(visit.path, name);
      // A regular file can be removed at once: if its flushed name is to return, its contents are
      // already in memory.
      if (visit.regular[id]) {
        ::unlink(path.c_str());
        continue;
      }
      // A structured binding is named in the lambda through a copy of its
      // own: clang 14 does not capture bindings.
      const std::uint64_t file = id;
      const bool flushedElsewhere = std::any_of(flushed.begin(), flushed.end(),
                                                [&](const auto& entry) { return entry.second == file; });
      if (!flushedElsewhere) continue;
      // Moving entries aside first frees names that may be wanted by one another. If directories a
      // and b were swapped, renaming either straight back would meet the other.
      const std::string aside = Join(visit.path, ".power-cut-" + std::to_string(id));
      if (::rename(path.c_str(), aside.c_str()) == 0) movedAside[id] = aside;
    }
    for (const auto& [name, id] : flushed) {
      const auto now = visit.now.find(name);
      if (now != visit.now.end() && untouched(name, now->second)) continue;
      const std::string path = Join(visit.path, name);
      if (const auto aside = movedAside.find(id); aside != movedAside.end()) {
        if (::rename(aside->second.c_str(), path.c_str()) != 0) Problem("cannot rename back " + path);
        continue;
      }
      // A regular file without contents was reported while the contents were gathered.
      if (!visit.flushed->regular.at(id) || contents.count(id) == 0) continue;
      if (!WritePath(path, contents[id], modes[id])) Problem("cannot write " + path);
    }
  }

  // Rewritten files have new inodes, so the old numbers no longer fit.
  idOfInode_.clear();
  files_.clear();
  directories_.clear();
  return cut;
}

}  // namespace quorvel

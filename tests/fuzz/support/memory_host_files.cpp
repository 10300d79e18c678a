/*
 * Keeps a whole file system in memory, so that code written against host file calls runs without
 * touching a disk. One ordered map, nodes_, holds files and directories under their absolute,
 * resolved paths; a second, open_, ties descriptor numbers to nodes, positions and directory
 * locks. Calls that take a path turn it into a key through Resolve, while those that take a
 * descriptor look it up in open_. Failures come back as errno values and success as 0. Times are
 * ticks of a shared counter, so a later change has a later stamp.
 */
#include "fuzz/support/memory_host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/host/host_file_copy.h"

namespace quorvel::fuzzing {

namespace {

// Empty components are dropped, so "//a//b/" gives "a" and "b". A trailing slash is lost here too,
// which is why Resolve looks at the path's last character itself.
std::vector<std::string> PathComponents(const std::string& path) {
  std::vector<std::string> components;
  std::string component;
  for (const char c : path) {
    if (c == '/') {
      if (!component.empty()) components.push_back(component);
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) components.push_back(component);
  return components;
}

// The root already ends in a slash: without its own case, "a" below it would become "//a", a key
// that no lookup builds.
std::string Joined(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

MemoryHostFiles::MemoryHostFiles() { nodes_["/"] = MakeNode(true, true); }

// Takes the next inode number and clock tick but does not enter the node in nodes_; the caller
// does that.
std::shared_ptr<MemoryHostFiles::Node> MemoryHostFiles::MakeNode(bool directory, bool writable) {
  auto node = std::make_shared<Node>();
  node->directory = directory;
  node->writable = writable;
  node->inode = nextInode_++;
  node->time = clock_++;
  return node;
}

std::shared_ptr<MemoryHostFiles::Node> MemoryHostFiles::Find(const std::string& resolved) const {
  const auto found = nodes_.find(resolved);
  return found == nodes_.end() ? nullptr : found->second;
}

// The root is its own parent, so ".." at the root stays there. "/a" gives "/" and "/a/b" gives
// "/a". The path must be resolved, with a slash in it.
std::string MemoryHostFiles::ParentOf(const std::string& resolved) {
  const std::size_t slash = resolved.find_last_of('/');
  return slash == 0 ? "/" : resolved.substr(0, slash);
}

std::string MemoryHostFiles::LastOf(const std::string& resolved) {
  return resolved.substr(resolved.find_last_of('/') + 1);
}

// Stamps a directory whose entries changed, as a host does; a path that is not there is passed
// over.
void MemoryHostFiles::Touch(const std::string& directory) {
  if (const auto node = Find(directory)) node->time = clock_++;
}

// Walks the path from the root or currentDirectory and writes the key to *resolved on success
// alone. With parentOnly the last component may be missing, which creating and renaming need; the
// directories before it must still exist.
int MemoryHostFiles::Resolve(const std::string& path, bool parentOnly, std::string* resolved) const {
  if (path.empty()) return ENOENT;
  std::string at = path.front() == '/' ? "/" : currentDirectory;
  if (!Find(at)) return ENOENT;
  const std::vector<std::string> components = PathComponents(path);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    // Every component but the last one names a directory to pass through.
    const auto here = Find(at);
    if (!here) return ENOENT;
    // Checked before "." and ".." are taken, so "file/.." fails with ENOTDIR instead of quietly
    // naming the file's parent.
    if (!here->directory) return ENOTDIR;
    if (component == ".") continue;
    if (component == "..") {
      at = ParentOf(at);
      continue;
    }
    at = Joined(at, component);
    if (!last && !Find(at)) return ENOENT;
  }
  // A trailing slash, "." or ".." asks for a directory.
  const bool wantsDirectory = path.back() == '/' ||
                              (!components.empty() && (components.back() == "." || components.back() == ".."));
  const auto node = Find(at);
  if (!node && !parentOnly) return ENOENT;
  if (node && wantsDirectory && !node->directory) return ENOTDIR;
  *resolved = at;
  return 0;
}

// Builds the missing directories on the way as writable ones; the flag given goes to the last
// directory alone, and the root stays writable. Components are taken literally from the root: "."
// and ".." have no meaning here, and currentDirectory plays no part.
void MemoryHostFiles::AddDirectory(const std::string& path, bool writable) {
  std::string at = "/";
  for (const std::string& component : PathComponents(path)) {
    at = Joined(at, component);
    auto node = Find(at);
    // A file that stands where a directory is needed is replaced by one.
    if (!node || !node->directory) {
      nodes_[at] = MakeNode(true, true);
      Touch(ParentOf(at));
    }
  }
  nodes_[at]->writable = writable || at == "/";
}

void MemoryHostFiles::AddFile(const std::string& path, std::string bytes, bool writable) {
  std::string at = "/";
  for (const std::string& component : PathComponents(path)) at = Joined(at, component);
  if (at == "/") return;
  // This also sets the parent's writable flag anew, to that parameter's default, even where the
  // directory was there before.
  AddDirectory(ParentOf(at));
  auto node = MakeNode(false, writable);
  node->bytes = std::move(bytes);
  // A new node takes the path, so a descriptor opened earlier goes on with the old node and its
  // bytes.
  nodes_[at] = node;
  Touch(ParentOf(at));
}

std::optional<std::string> MemoryHostFiles::Contents(const std::string& path) const {
  std::string at;
  if (Resolve(path, false, &at) != 0) return std::nullopt;
  const auto node = Find(at);
  if (!node || node->directory) return std::nullopt;
  return node->bytes;
}

bool MemoryHostFiles::IsDirectory(const std::string& path) const {
  std::string at;
  if (Resolve(path, false, &at) != 0) return false;
  const auto node = Find(at);
  return node && node->directory;
}

// A directory maps to nullopt and an empty file to an empty string, so the two stay apart when
// trees are compared. The root is left out.
std::map<std::string, std::optional<std::string>> MemoryHostFiles::Tree() const {
  std::map<std::string, std::optional<std::string>> tree;
  for (const auto& [path, node] : nodes_) {
    if (path == "/") continue;
    tree[path] = node->directory ? std::nullopt : std::optional<std::string>(node->bytes);
  }
  return tree;
}

// Gives a pointer into open_, or null for a number that is not open; it must not be used after
// that descriptor is closed.
MemoryHostFiles::OpenFile* MemoryHostFiles::Descriptor(int fd) {
  const auto found = open_.find(fd);
  return found == open_.end() ? nullptr : &found->second;
}

int MemoryHostFiles::Open(const std::string& path, HostOpenMode mode, int* fd) {
  *fd = -1;
  std::string at;
  const bool creates = mode == HostOpenMode::CreateTruncate || mode == HostOpenMode::CreateShared;
  if (int error = Resolve(path, creates, &at); error != 0) return error;
  auto node = Find(at);
  if (node && node->directory) return EISDIR;
  const bool forWriting = mode != HostOpenMode::ReadOnly;
  // An existing file is judged by its own flag; the directory's flag counts further down, where a
  // new entry is made.
  if (node && forWriting && !node->writable) return EACCES;
  // Only the creating modes get here without a node, since Resolve has already answered ENOENT for
  // the others.
  if (!node) {
    const auto parent = Find(ParentOf(at));
    if (!parent) return ENOENT;
    if (!parent->directory) return ENOTDIR;
    if (!parent->writable) return EACCES;
    node = MakeNode(false, true);
    nodes_[at] = node;
    Touch(ParentOf(at));
  } else if (creates) {
    // Truncates the node in place: the inode stays, and other descriptors on the same file see it
    // empty at once.
    node->bytes.clear();
    node->time = clock_++;
  }
  *fd = nextFd_++;
  open_[*fd] = OpenFile{node, 0, forWriting, {}};
  return 0;
}

int MemoryHostFiles::Close(int fd) { return open_.erase(fd) == 1 ? 0 : EBADF; }

int MemoryHostFiles::Read(int fd, void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  OpenFile* file = Descriptor(fd);
  // A descriptor from LockDirectory holds a directory, not bytes to read.
  if (file == nullptr || !file->lockedDirectory.empty()) return EBADF;
  const std::string& bytes = file->node->bytes;
  // At or past the end the read succeeds with nothing done. This also keeps the subtraction below
  // from wrapping around.
  if (file->position >= bytes.size()) return 0;
  const std::size_t moved = std::min<std::uint64_t>(count, bytes.size() - file->position);
  if (moved > 0) std::memcpy(buffer, bytes.data() + file->position, moved);
  file->position += moved;
  *done = moved;
  return 0;
}

int MemoryHostFiles::Write(int fd, const void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  OpenFile* file = Descriptor(fd);
  // The right to write was settled at Open, so a later ChangeMode does not take it from a
  // descriptor already open.
  if (file == nullptr || !file->lockedDirectory.empty() || !file->writable) return EBADF;
  std::string& bytes = file->node->bytes;
  // A gap left by Seek is filled with zeros: 2 bytes written at position 10 of a 4-byte file make
  // it 12 bytes long, with bytes 4 to 9 zero.
  if (bytes.size() < file->position + count) bytes.resize(file->position + count, '\0');
  if (count > 0) std::memcpy(bytes.data() + file->position, buffer, count);
  file->position += count;
  file->node->time = clock_++;
  *done = count;
  return 0;
}

// Any offset is taken, even one past the end; the file grows when something is written there.
int MemoryHostFiles::Seek(int fd, std::uint64_t offset) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return EBADF;
  file->position = offset;
  return 0;
}

int MemoryHostFiles::FileSize(int fd, std::uint64_t* size) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return EBADF;
  *size = file->node->bytes.size();
  return 0;
}

int MemoryHostFiles::FileStat(int fd, HostStat* stat) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return EBADF;
  *stat = HostStat{};
  stat->type = HostEntryType::Regular;
  stat->isRegular = true;
  stat->mode = file->node->writable ? 0644u : 0444u;
  stat->size = file->node->bytes.size();
  stat->device = 1;
  stat->inode = file->node->inode;
  return 0;
}

// Every file is root's: an owner given changes nothing.
int MemoryHostFiles::ChangeOwner(int fd, std::uint32_t, std::uint32_t) {
  return Descriptor(fd) != nullptr ? 0 : EBADF;
}

// The one permission a file here has is whether it may be written.
int MemoryHostFiles::ChangeMode(int fd, std::uint32_t mode) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return EBADF;
  // Any one of the three write bits is enough: 0644 leaves the file writable, 0444 makes it
  // read-only.
  file->node->writable = (mode & 0222) != 0;
  return 0;
}

// Copies from the source's position to its end, writing at the target's position, and moves both
// on. A source of 10 bytes at position 4 gives 6. The target is not truncated first.
int MemoryHostFiles::CopyContents(int fromFd, int toFd, std::uint64_t* copied) {
  *copied = 0;
  OpenFile* from = Descriptor(fromFd);
  OpenFile* to = Descriptor(toFd);
  if (from == nullptr || to == nullptr || !to->writable) return EBADF;
  const std::string source = from->node->bytes;
  if (from->position >= source.size()) return 0;
  // A string of its own, because both descriptors may share one node, whose bytes Write may
  // resize.
  const std::string moved = source.substr(from->position);
  std::size_t done = 0;
  if (int error = Write(toFd, moved.data(), moved.size(), &done); error != 0) return error;
  from->position += done;
  *copied = done;
  return 0;
}

// The copies run one after another in the order given, each through this object's own calls.
void MemoryHostFiles::CopyFiles(std::span<HostFileCopy> copies) {
  for (HostFileCopy& copy : copies) CopyOneFile(*this, copy);
}

int MemoryHostFiles::Stat(const std::string& path, HostStat* stat) {
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  const auto node = Find(at);
  *stat = HostStat{};
  stat->type = node->directory ? HostEntryType::Directory : HostEntryType::Regular;
  stat->isDirectory = node->directory;
  stat->isRegular = !node->directory;
  stat->mode = node->directory ? (node->writable ? 0755u : 0555u) : (node->writable ? 0644u : 0444u);
  stat->size = node->directory ? 4096 : node->bytes.size();
  stat->device = 1;
  stat->inode = node->inode;
  // One stamp serves for both times: a counter value, not real nanoseconds.
  stat->modifiedNs = node->time;
  stat->changedNs = node->time;
  return 0;
}

int MemoryHostFiles::MayWriteAndEnter(const std::string& path) {
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  const auto node = Find(at);
  if (!node->directory) return EACCES;  // a file cannot be entered
  return node->writable ? 0 : EACCES;
}

int MemoryHostFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  if (!Find(at)->directory) return ENOTDIR;
  // The closing slash keeps "/ab" out of a listing of "/a". As the map is sorted, the paths below
  // a directory stand together, starting at this prefix.
  const std::string prefix = at == "/" ? "/" : at + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    // A further slash marks a deeper entry: for "/a", "/a/b" is listed and "/a/b/c" is not.
    if (it->first.find('/', prefix.size()) == std::string::npos) names->push_back(LastOf(it->first));
  }
  return 0;
}

// Moves an entry with everything below it: from "/a" to "/z", "/a/b" becomes "/z/b". The nodes
// themselves are kept, so inodes and open descriptors survive. Callers must first rule out a
// target inside the source.
void MemoryHostFiles::Move(const std::string& from, const std::string& to) {
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
  const std::string below = from + "/";
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == from || it->first.starts_with(below)) {
      moved.emplace_back(to + it->first.substr(from.size()), it->second);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  // Entered only after the walk, so that the loop cannot meet a path it has just moved.
  for (auto& [path, node] : moved) nodes_[path] = node;
  Touch(ParentOf(from));
  Touch(ParentOf(to));
}

int MemoryHostFiles::Rename(const std::string& from, const std::string& to) {
  std::string source;
  std::string target;
  if (int error = Resolve(from, false, &source); error != 0) return error;
  if (int error = Resolve(to, true, &target); error != 0) return error;
  if (source == "/" || target == "/") return EBUSY;
  // Any existing target is refused, the source itself included, whereas RenameReplacing takes
  // equal paths as done.
  if (Find(target)) return EEXIST;
  // A directory cannot go inside itself: moving "/a" to "/a/b" would leave the subtree without a
  // parent.
  if (target.starts_with(source + "/")) return EINVAL;
  const auto parent = Find(ParentOf(target));
  if (!parent) return ENOENT;
  if (!parent->directory) return ENOTDIR;
  if (!parent->writable || !Find(ParentOf(source))->writable) return EACCES;
  Move(source, target);
  return 0;
}

// Every rename here is one step that cannot replace.
int MemoryHostFiles::RenameNoReplace(const std::string& from, const std::string& to) { return Rename(from, to); }

int MemoryHostFiles::RenameReplacing(const std::string& from, const std::string& to) {
  std::string source;
  std::string target;
  if (int error = Resolve(from, false, &source); error != 0) return error;
  if (int error = Resolve(to, true, &target); error != 0) return error;
  if (source == target) return 0;
  if (source == "/" || target == "/") return EBUSY;
  if (target.starts_with(source + "/")) return EINVAL;
  const auto parent = Find(ParentOf(target));
  if (!parent) return ENOENT;
  if (!parent->directory) return ENOTDIR;
  if (!parent->writable || !Find(ParentOf(source))->writable) return EACCES;
  // As with POSIX rename, a file replaces a file, and a directory replaces only an empty
  // directory.
  if (const auto existing = Find(target)) {
    const bool sourceIsDirectory = Find(source)->directory;
    if (existing->directory && !sourceIsDirectory) return EISDIR;
    if (!existing->directory && sourceIsDirectory) return ENOTDIR;
    if (existing->directory) {
      std::vector<std::string> inside;
      ListDirectory(target, &inside);
      if (!inside.empty()) return ENOTEMPTY;
    }
    nodes_.erase(target);
  }
  Move(source, target);
  return 0;
}

int MemoryHostFiles::Unlink(const std::string& path) {
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  if (Find(at)->directory) return EISDIR;
  // Removal needs a writable directory, not a writable file. Descriptors still open share the node
  // and keep it alive after its path is gone.
  if (!Find(ParentOf(at))->writable) return EACCES;
  nodes_.erase(at);
  Touch(ParentOf(at));
  return 0;
}

// Memory has nothing to flush, so the path's own errors are all that can come back.
int MemoryHostFiles::SyncFileSystem(const std::string& path) {
  std::string at;
  return Resolve(path, false, &at);
}

int MemoryHostFiles::CurrentDirectory(std::string* path) {
  *path = currentDirectory;
  return 0;
}

int MemoryHostFiles::FileSystemKeepsModes(const std::string& path, bool* keeps) {
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  *keeps = true;
  return 0;
}

HostIdentity MemoryHostFiles::Identity() { return HostIdentity{}; }

// The lock is an entry in open_ that carries the directory's path, so Close on its number releases
// it. A second lock on the same path is refused with EWOULDBLOCK instead of waiting.
int MemoryHostFiles::LockDirectory(const std::string& path, int* fd) {
  *fd = -1;
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  const auto node = Find(at);
  if (!node->directory) return ENOTDIR;
  for (const auto& [number, file] : open_) {
    if (file.lockedDirectory == at) return EWOULDBLOCK;
  }
  *fd = nextFd_++;
  open_[*fd] = OpenFile{node, 0, false, at};
  return 0;
}

int MemoryHostFiles::SyncFile(int fd) { return Descriptor(fd) != nullptr ? 0 : EBADF; }

int MemoryHostFiles::SyncDirectory(const std::string& path) {
  std::string at;
  if (int error = Resolve(path, false, &at); error != 0) return error;
  return Find(at)->directory ? 0 : ENOTDIR;
}

}  // namespace quorvel::fuzzing

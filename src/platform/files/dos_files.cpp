// DosFiles as a whole: the drives read once from the environment, the files
// left open released with the object, and the directories written to since
// the last flush. The services themselves are in the dos_*.cpp files beside
// this one, one part each.

#include "platform/files/dos_files.h"

#include <algorithm>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel {

using namespace dos_files_internal;

namespace {

// A mapped drive's directory without trailing slashes ("/" stays "/").
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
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
  for (DosFile* file : openFiles_) {
    host_.Close(file->handle);
    file->handle = -1;
    file->owner = nullptr;
  }
  for (DosDirectoryLock* lock : locks_) {
    host_.Close(lock->handle);
    lock->handle = -1;
    lock->owner = nullptr;
  }
}

void DosFiles::Moved(const DosFile& from, DosFile& to) {
  std::replace(openFiles_.begin(), openFiles_.end(), const_cast<DosFile*>(&from), &to);
}

DosFile::~DosFile() {
  // Closed on the way out of a scope, a failure's or a return's: what the
  // close says is no news then.
  if (isOpen() && owner != nullptr) owner->Release(*this);
}

DosFile::DosFile(DosFile&& other) noexcept
    : name(std::move(other.name)),
      recordSize(other.recordSize),
      handle(other.handle),
      hostPath(std::move(other.hostPath)),
      writable(other.writable),
      position(other.position),
      readAhead(std::move(other.readAhead)),
      readAheadStart(other.readAheadStart),
      hostPosition(other.hostPosition),
      owner(other.owner) {
  if (isOpen() && owner != nullptr) owner->Moved(other, *this);
  other.handle = -1;
  other.owner = nullptr;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this == &other) return *this;
  if (isOpen() && owner != nullptr) owner->Release(*this);
  name = std::move(other.name);
  recordSize = other.recordSize;
  handle = other.handle;
  hostPath = std::move(other.hostPath);
  writable = other.writable;
  position = other.position;
  readAhead = std::move(other.readAhead);
  readAheadStart = other.readAheadStart;
  hostPosition = other.hostPosition;
  owner = other.owner;
  if (isOpen() && owner != nullptr) owner->Moved(other, *this);
  other.handle = -1;
  other.owner = nullptr;
  return *this;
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

std::string DosFiles::Shown(std::string_view name) {
  if (name.find('/') == std::string_view::npos) return std::string(name);
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const char separator = c == '\\' ? '/' : c;
    if (separator == '/' && !shown.empty() && shown.back() == '/') continue;
    shown.push_back(separator);
  }
  return shown;
}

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

}  // namespace quorvel

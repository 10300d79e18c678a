// A test-only library that a test preloads into the built program
// (LD_PRELOAD) to stop it at an exact call instead of at a moment in time.
// It stands in front of the C library's calls that create, move, remove,
// write and flush files, counts those whose kind and path the test chose,
// and at the chosen one sends itself a signal, before or after the call:
// SIGSTOP, so that the test can change the disk and then kill the program,
// or SIGKILL. The signal comes from the calling thread inside the call, so
// that thread never runs on past the chosen moment; the program's other
// threads (the copy pass's) stop or die a moment later, and may make a call
// or two of their own meanwhile.
//
// Set in the program's environment:
//   STOP_AT_CALL_KINDS   the kinds to count, comma-separated: open rename
//                        unlink link write fsync syncfs ftruncate copy (a
//                        clone or a copy_file_range); unset or empty: every
//                        kind
//   STOP_AT_CALL_PATH    an fnmatch pattern for the call's absolute path
//                        (the old name of a rename or a link, the file of a
//                        descriptor); '*' matches '/' too; unset or empty:
//                        any path
//   STOP_AT_CALL_NUMBER  the count at which to signal; unset or 0: never
//   STOP_AT_CALL_MOMENT  before | after (default before)
//   STOP_AT_CALL_SIGNAL  SIGSTOP | SIGKILL (default SIGSTOP)
//   STOP_AT_CALL_LOG     a file that gets one line per counted call, written
//                        as the call is reached: number, kind, path and, for
//                        a rename or a link, the new name, tab-separated
// A setting it cannot read ends the program with exit code 125 at its start.

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

enum Kind : unsigned {
  Open = 1u << 0,
  Rename = 1u << 1,
  Unlink = 1u << 2,
  Link = 1u << 3,
  Write = 1u << 4,
  Fsync = 1u << 5,
  Syncfs = 1u << 6,
  Ftruncate = 1u << 7,
  Copy = 1u << 8,
};

struct KindName {
  Kind kind;
  const char* name;
};
constexpr KindName KindNames[] = {
    {Open, "open"},     {Rename, "rename"}, {Unlink, "unlink"},       {Link, "link"}, {Write, "write"},
    {Fsync, "fsync"},   {Syncfs, "syncfs"}, {Ftruncate, "ftruncate"}, {Copy, "copy"},
};

const char* NameOf(Kind kind) {
  for (const KindName& entry : KindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "?";
}

struct Settings {
  unsigned kinds = ~0u;
  const char* pattern = nullptr;
  unsigned long number = 0;
  bool after = false;
  int signal = SIGSTOP;
  const char* log = nullptr;
};

Settings settings;
std::atomic<unsigned long> counted{0};
// A call this library makes from inside one it stands in front of (none
// does today, but a C library may route one call through another) is not
// counted twice.
thread_local int depth = 0;

// The library's own output goes straight to the kernel: it must not come
// back through the calls it counts, nor through a sanitizer's.
void WriteRaw(int fd, const char* text, size_t length) {
  while (length > 0) {
    const long put = syscall(SYS_write, fd, text, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    length -= static_cast<size_t>(put);
  }
}

[[noreturn]] void Refuse(const char* what) {
  WriteRaw(2, "stop_at_call: ", 14);
  WriteRaw(2, what, strlen(what));
  WriteRaw(2, "\n", 1);
  syscall(SYS_exit_group, 125);
  __builtin_unreachable();
}

unsigned ReadKinds(const char* list) {
  if (list == nullptr || *list == '\0') return ~0u;
  unsigned kinds = 0;
  for (const char* at = list; *at != '\0';) {
    const char* end = strchr(at, ',');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
    bool known = false;
    for (const KindName& entry : KindNames) {
      if (strlen(entry.name) == length && strncmp(entry.name, at, length) == 0) {
        kinds |= entry.kind;
        known = true;
      }
    }
    if (!known) Refuse("STOP_AT_CALL_KINDS names a kind it does not know");
    at += length;
    if (*at == ',') ++at;
  }
  return kinds;
}

__attribute__((constructor)) void ReadSettings() {
  settings.kinds = ReadKinds(getenv("STOP_AT_CALL_KINDS"));
  const char* pattern = getenv("STOP_AT_CALL_PATH");
  settings.pattern = pattern != nullptr && *pattern != '\0' ? pattern : nullptr;
  if (const char* number = getenv("STOP_AT_CALL_NUMBER"); number != nullptr && *number != '\0') {
    char* end = nullptr;
    settings.number = strtoul(number, &end, 10);
    if (*end != '\0') Refuse("STOP_AT_CALL_NUMBER is not a number");
  }
  if (const char* moment = getenv("STOP_AT_CALL_MOMENT"); moment != nullptr && *moment != '\0') {
    if (strcmp(moment, "after") == 0) {
      settings.after = true;
    } else if (strcmp(moment, "before") != 0) {
      Refuse("STOP_AT_CALL_MOMENT is neither before nor after");
    }
  }
  if (const char* signal = getenv("STOP_AT_CALL_SIGNAL"); signal != nullptr && *signal != '\0') {
    if (strcmp(signal, "SIGKILL") == 0) {
      settings.signal = SIGKILL;
    } else if (strcmp(signal, "SIGSTOP") != 0) {
      Refuse("STOP_AT_CALL_SIGNAL is neither SIGSTOP nor SIGKILL");
    }
  }
  const char* log = getenv("STOP_AT_CALL_LOG");
  settings.log = log != nullptr && *log != '\0' ? log : nullptr;
}

// The next definition of `name` after this library: the C library's, or a
// sanitizer's that leads to it.
template <typename Function>
Function* Next(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) Refuse("a call it stands in front of is not to be found");
  return reinterpret_cast<Function*>(found);
}

// The path of an open descriptor, as the kernel names it.
void PathOfDescriptor(int fd, char* path, size_t size) {
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const long length = syscall(SYS_readlink, link, path, size - 1);
  path[length > 0 ? length : 0] = '\0';
}

// A path as a call got it, made whole against its directory (the working
// directory unless an *at call names another), so that every path the
// library matches and logs is absolute.
void PathAt(int directory, const char* name, char* path, size_t size) {
  if (name == nullptr) name = "";
  if (name[0] == '/') {
    snprintf(path, size, "%s", name);
    return;
  }
  char base[4096];
  if (directory == AT_FDCWD) {
    if (syscall(SYS_getcwd, base, sizeof base) < 0) base[0] = '\0';
  } else {
    PathOfDescriptor(directory, base, sizeof base);
  }
  // A path too long for the buffer is cut short: it is only matched and logged.
  if (snprintf(path, size, "%s/%s", base, name) < 0) path[0] = '\0';
}

void Log(unsigned long number, Kind kind, const char* path, const char* to) {
  char line[8400];
  const int length = to != nullptr ? snprintf(line, sizeof line, "%lu\t%s\t%s\t%s\n", number, NameOf(kind), path, to)
                                   : snprintf(line, sizeof line, "%lu\t%s\t%s\n", number, NameOf(kind), path);
  if (length <= 0) return;
  const long fd = syscall(SYS_openat, AT_FDCWD, settings.log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  WriteRaw(static_cast<int>(fd), line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
  syscall(SYS_close, fd);
}

void Signal() { syscall(SYS_kill, syscall(SYS_getpid), settings.signal); }

// Counts one call and runs it, with the signal before or after it when it is
// the chosen one. `describe` fills in the call's path and new name.
template <typename Describe, typename Call>
auto Counted(Kind kind, Describe describe, Call call) {
  if ((settings.kinds & kind) == 0 || depth > 0) return call();
  char path[4096];
  char to[4096];
  bool hasTo = false;
  describe(path, to, &hasTo);
  if (settings.pattern != nullptr && fnmatch(settings.pattern, path, 0) != 0) return call();
  const unsigned long number = ++counted;
  if (settings.log != nullptr) Log(number, kind, path, hasTo ? to : nullptr);
  const bool chosen = number == settings.number;
  if (chosen && !settings.after) Signal();
  ++depth;
  const auto result = call();
  --depth;
  if (chosen && settings.after) {
    const int saved = errno;
    Signal();
    errno = saved;
  }
  return result;
}

auto NamePath(const char* name) {
  return [name](char* path, char*, bool*) { PathAt(AT_FDCWD, name, path, 4096); };
}
auto NameAtPath(int directory, const char* name) {
  return [directory, name](char* path, char*, bool*) { PathAt(directory, name, path, 4096); };
}
auto DescriptorPath(int fd) {
  return [fd](char* path, char*, bool*) { PathOfDescriptor(fd, path, 4096); };
}
auto TwoNames(int fromDirectory, const char* from, int toDirectory, const char* to) {
  return [=](char* path, char* second, bool* hasSecond) {
    PathAt(fromDirectory, from, path, 4096);
    PathAt(toDirectory, to, second, 4096);
    *hasSecond = true;
  };
}

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" {

int open(const char* name, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  static auto* next = Next<int(const char*, int, ...)>("open");
  return Counted(Open, NamePath(name), [&] { return next(name, flags, mode); });
}

int open64(const char* name, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  static auto* next = Next<int(const char*, int, ...)>("open64");
  return Counted(Open, NamePath(name), [&] { return next(name, flags, mode); });
}

int openat(int directory, const char* name, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  static auto* next = Next<int(int, const char*, int, ...)>("openat");
  return Counted(Open, NameAtPath(directory, name), [&] { return next(directory, name, flags, mode); });
}

int openat64(int directory, const char* name, int flags, ...) {
  mode_t mode = 0;
  if (TakesMode(flags)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  static auto* next = Next<int(int, const char*, int, ...)>("openat64");
  return Counted(Open, NameAtPath(directory, name), [&] { return next(directory, name, flags, mode); });
}

// The forms a fortified build calls.
int __open_2(const char* name, int flags) {
  static auto* next = Next<int(const char*, int)>("__open_2");
  return Counted(Open, NamePath(name), [&] { return next(name, flags); });
}
int __open64_2(const char* name, int flags) {
  static auto* next = Next<int(const char*, int)>("__open64_2");
  return Counted(Open, NamePath(name), [&] { return next(name, flags); });
}
int __openat_2(int directory, const char* name, int flags) {
  static auto* next = Next<int(int, const char*, int)>("__openat_2");
  return Counted(Open, NameAtPath(directory, name), [&] { return next(directory, name, flags); });
}
int __openat64_2(int directory, const char* name, int flags) {
  static auto* next = Next<int(int, const char*, int)>("__openat64_2");
  return Counted(Open, NameAtPath(directory, name), [&] { return next(directory, name, flags); });
}

int creat(const char* name, mode_t mode) {
  static auto* next = Next<int(const char*, mode_t)>("creat");
  return Counted(Open, NamePath(name), [&] { return next(name, mode); });
}
int creat64(const char* name, mode_t mode) {
  static auto* next = Next<int(const char*, mode_t)>("creat64");
  return Counted(Open, NamePath(name), [&] { return next(name, mode); });
}

int rename(const char* from, const char* to) noexcept {
  static auto* next = Next<int(const char*, const char*)>("rename");
  return Counted(Rename, TwoNames(AT_FDCWD, from, AT_FDCWD, to), [&] { return next(from, to); });
}
int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) noexcept {
  static auto* next = Next<int(int, const char*, int, const char*)>("renameat");
  return Counted(Rename, TwoNames(fromDirectory, from, toDirectory, to),
                 [&] { return next(fromDirectory, from, toDirectory, to); });
}
int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags) noexcept {
  static auto* next = Next<int(int, const char*, int, const char*, unsigned int)>("renameat2");
  return Counted(Rename, TwoNames(fromDirectory, from, toDirectory, to),
                 [&] { return next(fromDirectory, from, toDirectory, to, flags); });
}

int unlink(const char* name) noexcept {
  static auto* next = Next<int(const char*)>("unlink");
  return Counted(Unlink, NamePath(name), [&] { return next(name); });
}
int unlinkat(int directory, const char* name, int flags) noexcept {
  static auto* next = Next<int(int, const char*, int)>("unlinkat");
  return Counted(Unlink, NameAtPath(directory, name), [&] { return next(directory, name, flags); });
}

int link(const char* from, const char* to) noexcept {
  static auto* next = Next<int(const char*, const char*)>("link");
  return Counted(Link, TwoNames(AT_FDCWD, from, AT_FDCWD, to), [&] { return next(from, to); });
}
int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) noexcept {
  static auto* next = Next<int(int, const char*, int, const char*, int)>("linkat");
  return Counted(Link, TwoNames(fromDirectory, from, toDirectory, to),
                 [&] { return next(fromDirectory, from, toDirectory, to, flags); });
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto* next = Next<ssize_t(int, const void*, size_t)>("write");
  return Counted(Write, DescriptorPath(fd), [&] { return next(fd, bytes, count); });
}

int fsync(int fd) {
  static auto* next = Next<int(int)>("fsync");
  return Counted(Fsync, DescriptorPath(fd), [&] { return next(fd); });
}
int fdatasync(int fd) {
  static auto* next = Next<int(int)>("fdatasync");
  return Counted(Fsync, DescriptorPath(fd), [&] { return next(fd); });
}
int syncfs(int fd) noexcept {
  static auto* next = Next<int(int)>("syncfs");
  return Counted(Syncfs, DescriptorPath(fd), [&] { return next(fd); });
}

int ftruncate(int fd, off_t length) noexcept {
  static auto* next = Next<int(int, off_t)>("ftruncate");
  return Counted(Ftruncate, DescriptorPath(fd), [&] { return next(fd, length); });
}
int ftruncate64(int fd, off64_t length) noexcept {
  static auto* next = Next<int(int, off64_t)>("ftruncate64");
  return Counted(Ftruncate, DescriptorPath(fd), [&] { return next(fd, length); });
}

// A copy is counted by its destination's path: it changes that file. Of the
// ioctls only a clone is a copy; the others (the terminal's) pass uncounted.
int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  static auto* next = Next<int(int, unsigned long, ...)>("ioctl");
  if (request != FICLONE) return next(fd, request, argument);
  return Counted(Copy, DescriptorPath(fd), [&] { return next(fd, request, argument); });
}

ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t count,
                        unsigned int flags) {
  static auto* next = Next<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
  return Counted(Copy, DescriptorPath(to), [&] { return next(from, fromOffset, to, toOffset, count, flags); });
}

}  // extern "C"

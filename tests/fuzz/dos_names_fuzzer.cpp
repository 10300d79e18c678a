// DOS names resolved on a small tree in memory that the input builds, with
// drives mapped through QUORVEL_DRIVE_x and a current directory chosen by
// the input; files made and erased through the DOS layer between the
// lookups, so that its directory cache must follow.
//
// A name on a mapped drive is also walked here the plain way: "." and ".."
// by their text, never above the drive's root; then each component, the
// entry spelt so when there is one, else the one entry that equals it
// without regard to case, and two or more such entries a refusal (5). The
// DOS layer must find what that walk finds, at the same host path, and
// refuse what it refuses: an unmapped drive and a NUL byte always. For
// every name: what it finds is there, a file it made is found again by its
// name, and a file it erased is gone.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_require.h"
#include "fuzz/support/memory_host_files.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_files.h"
#include "platform/program_exit.h"

namespace {

using namespace quorvel;

// Names that meet each other in case: most entries and components are made
// of these.
constexpr const char* Words[] = {"ra", "RA", "Ra", "files", "FILES", "Files.Bak", "hdr", "HDR",
                                 "fdb1.hdr", "FDB1.HDR", "x", "X", "a.b", "A.B", ".", ".."};

std::string Word(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange<int>(0, 3) > 0) return input.PickValueInArray(Words);
  std::string word = input.ConsumeRandomLengthString(5);
  for (char& c : word) {
    if (c == '/' || c == '\0') c = '_';
  }
  return word.empty() ? "_" : word;
}

// A host path of one to three words, or the root.
std::string HostPath(FuzzedDataProvider& input) {
  std::string path;
  const int depth = input.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < depth; ++i) {
    std::string word = Word(input);
    if (word == "." || word == "..") word = "d";
    path += "/" + word;
  }
  return path.empty() ? "/" : path;
}

// A DOS name: maybe a drive, then words with either separator between.
std::string DosName(FuzzedDataProvider& input) {
  std::string name;
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: break;
    case 1: name = "C:"; break;
    case 2: name = "c:"; break;
    case 3: name = std::string(1, static_cast<char>('A' + input.ConsumeIntegralInRange<int>(0, 25))) + ":"; break;
    case 4: name = input.ConsumeRandomLengthString(3); break;  // anything, a NUL byte too
  }
  const int parts = input.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < parts; ++i) {
    if (i > 0 || input.ConsumeBool()) name += input.ConsumeBool() ? "\\" : "/";
    name += Word(input);
  }
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) name += "\\";
  return name;
}

std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> components;
  std::string component;
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      if (!component.empty()) components.push_back(component);
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) components.push_back(component);
  return components;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() || directory.back() != '/' ? directory + "/" + name : directory + name;
}

bool Holds(const std::string& directory, const std::string& path) {
  if (directory == "/") return !path.empty() && path.front() == '/';
  return path == directory || (path.size() > directory.size() && path.starts_with(directory) &&
                               path[directory.size()] == '/');
}

struct Walked {
  int code = 0;      // 0 found, 2 missing, else the refusal
  std::string path;  // found or missing: the host path
};

// The plain walk of a name on a mapped drive; nothing for a name on no drive.
std::optional<Walked> WalkOnDrive(fuzzing::MemoryHostFiles& host, const std::map<char, std::string>& drives,
                                  const std::string& current, const std::string& name) {
  if (name.size() < 2 || name[1] != ':') return std::nullopt;
  const char letter = AsciiUpper(name[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  if (name.find('\0') != std::string::npos) return Walked{DosPathNotFound, {}};
  const auto drive = drives.find(letter);
  if (drive == drives.end()) return Walked{DosPathNotFound, {}};
  const std::string& root = drive->second;
  const std::string rest = name.substr(2);
  std::vector<std::string> components;
  if ((rest.empty() || (rest[0] != '\\' && rest[0] != '/')) && Holds(root, current)) {
    components = Components(current.substr(root == "/" ? 1 : root.size()));
  }
  for (const std::string& component : Components(rest)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  std::string path = root;
  for (std::size_t i = 0; i < components.size(); ++i) {
    HostStat stat;
    if (host.Stat(path, &stat) != 0 || !stat.isDirectory) return Walked{DosPathNotFound, {}};
    const std::string exact = Join(path, components[i]);
    if (host.Stat(exact, &stat) == 0) {
      path = exact;
      continue;
    }
    std::vector<std::string> names;
    FUZZ_REQUIRE(host.ListDirectory(path, &names) == 0);
    std::vector<std::string> matches;
    for (const std::string& entry : names) {
      if (AsciiUpperCased(entry) == AsciiUpperCased(components[i])) matches.push_back(entry);
    }
    if (matches.size() > 1) return Walked{DosAccessDenied, {}};
    if (matches.empty()) {
      if (i + 1 == components.size()) return Walked{DosFileNotFound, exact};
      return Walked{DosPathNotFound, {}};
    }
    path = Join(path, matches[0]);
  }
  // The drive's root itself is looked at like any entry.
  HostStat stat;
  if (components.empty() && host.Stat(path, &stat) != 0) return Walked{DosPathNotFound, {}};
  return Walked{0, path};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzzing::MemoryHostFiles host;
  const int entries = input.ConsumeIntegralInRange<int>(0, 12);
  for (int i = 0; i < entries; ++i) {
    const std::string path = HostPath(input);
    const bool writable = input.ConsumeIntegralInRange<int>(0, 5) > 0;
    if (input.ConsumeBool()) {
      host.AddDirectory(path, writable);
    } else {
      host.AddFile(path, "file " + path, writable);
    }
  }
  std::map<std::string, std::string> variables;
  std::map<char, std::string> drives;
  const int mapped = input.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < mapped; ++i) {
    const char letter = input.ConsumeBool() ? 'C' : static_cast<char>('A' + input.ConsumeIntegralInRange<int>(0, 25));
    std::string root = HostPath(input);
    const std::string value = root + std::string(input.ConsumeIntegralInRange<int>(0, 2), '/');
    variables[std::string("QUORVEL_DRIVE_") + letter] = value;
    drives[letter] = root;
  }
  host.currentDirectory = HostPath(input);
  if (!host.IsDirectory(host.currentDirectory)) host.currentDirectory = "/";

  const ProgramEnvironment environment({}, variables);
  DosFiles files(host, environment);
  while (input.remaining_bytes() > 0) {
    const int op = input.ConsumeIntegralInRange<int>(0, 3);
    const std::string name = DosName(input);
    std::string found;
    const int code = files.ResolveExisting(name, &found);
    // FUZZ_TRACE=1: each lookup, the tree and the drives on stderr, to
    // read what a crash's input did.
    if (std::getenv("FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "op %d name \"%s\" -> %d %s (cwd %s)\n", op, name.c_str(), code, found.c_str(),
                   host.currentDirectory.c_str());
      for (const auto& [path, contents] : host.Tree()) {
        std::fprintf(stderr, "  %s%s\n", path.c_str(), contents ? "" : "/");
      }
      for (const auto& [letter, root] : drives) std::fprintf(stderr, "  %c: %s\n", letter, root.c_str());
    }
    // What a name finds is there.
    const std::optional<Walked> walked = WalkOnDrive(host, drives, host.currentDirectory, name);
    HostStat stat;
    if (code == 0) FUZZ_REQUIRE(host.Stat(found, &stat) == 0);
    if (name.find('\0') != std::string::npos) FUZZ_REQUIRE(code == DosPathNotFound);
    if (walked) {
      FUZZ_REQUIRE(code == walked->code);
      if (code == 0 || code == DosFileNotFound) FUZZ_REQUIRE(found == walked->path);
    }
    if (walked && code == 0) {
      FUZZ_REQUIRE(Holds(drives.at(AsciiUpper(name[0])), found));
    }

    if (op == 1) {
      // A file made under the name is what the name finds afterwards.
      DosFile file;
      bool made = false;
      try {
        files.CreateRecordFile(file, name, 128);
        made = true;
        files.CloseFile(file);
      } catch (const FatalError&) {
      }
      if (made) {
        FUZZ_REQUIRE(host.Stat(file.hostPath, &stat) == 0 && stat.isRegular && stat.size == 0);
        std::string again;
        const int againCode = files.ResolveExisting(name, &again);
        if (std::getenv("FUZZ_TRACE") != nullptr) {
          std::fprintf(stderr, "made %s, found again %d %s\n", file.hostPath.c_str(), againCode, again.c_str());
        }
        FUZZ_REQUIRE(againCode == 0);
        FUZZ_REQUIRE(again == file.hostPath);
      }
    } else if (op == 2) {
      // A file erased under the name is gone.
      bool erased = false;
      try {
        erased = files.EraseIfExists(name);
      } catch (const FatalError&) {
      }
      if (erased) {
        FUZZ_REQUIRE(code == 0);
        FUZZ_REQUIRE(host.Stat(found, &stat) != 0);
        std::string again;
        FUZZ_REQUIRE(files.ResolveExisting(name, &again) != 0 || again != found);
      }
    }
  }
  FUZZ_REQUIRE(host.OpenCount() == 0);
  return 0;
}

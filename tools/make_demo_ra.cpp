// make_demo_ra: writes a demo RA home directory for trying the program out,
// for the end-to-end tests and for the benchmarks.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "demo_ra_system.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Usage =
    "usage: make_demo_ra <dir> [--records N] [--seed S] [--file-bytes N] [--unused-every K]\n"
    "                          [--partial BYTES] [--stale-bak N]... [--without-files N]...\n"
    "                          [--files-bak] [--no-area-dirs] [--no-file-databases]\n"
    "                          [--file-base-path TEXT] [--overwrite] [--drive-c]\n"
    "  --records N        records in FILES.RA (default 60)\n"
    "  --seed S           seed of the random bytes and names (default 1)\n"
    "  --file-bytes N     size of every HDR, IDX and TXT file\n"
    "  --unused-every K   every K-th record is not in use (0: all in use; default every 7th from 4)\n"
    "  --partial BYTES    append a partial record of 1..167 bytes\n"
    "  --stale-bak N      write stale FDBn.BAK files for area N (repeatable)\n"
    "  --without-files N  area N is in use but has no file-database files (repeatable)\n"
    "  --files-bak        write an old FILES.BAK\n"
    "  --no-area-dirs     do not create the area directories\n"
    "  --no-file-databases  write no HDR, IDX and TXT files\n"
    "  --file-base-path T the file base path written into CONFIG.RA\n"
    "  --overwrite        write into a directory that already holds CONFIG.RA or FILES.RA\n"
    "  --drive-c          <dir> is drive C: of a DOS system: the RA home is <dir>/RA, the file\n"
    "                     base C:\\RA\\FILEBASE, the area directories C:\\FILES\\<n>; a few areas\n"
    "                     are numbered apart from their positions and name other areas\n"
    "                     (run with QUORVEL_DRIVE_C=<dir> RA='C:\\RA')\n";

class UsageError : public std::exception {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

unsigned long long ParseNumber(std::string_view option, std::string_view text, unsigned long long max) {
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) {
    throw UsageError(std::string(option) + " needs a number from 0 to " + std::to_string(max) +
                     ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// The guard keeps a slip of the keyboard from writing demo data over a real
// RA system's files.
bool HoldsRaFiles(const fs::path& directory) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) return false;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "CONFIG.RA" || name == "FILES.RA") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using quorvel::demo::DemoOptions;
  try {
    DemoOptions options;
    std::string directory;
    bool overwrite = false;
    bool driveC = false;
    for (int i = 1; i < argc; ++i) {
      std::string_view argument = argv[i];
      auto value = [&]() -> std::string_view {
        if (i + 1 >= argc) throw UsageError(std::string(argument) + " needs a value");
        return argv[++i];
      };
      if (argument == "--help" || argument == "-h") {
        std::fputs(Usage, stdout);
        return 0;
      } else if (argument == "--records") {
        options.records = static_cast<unsigned>(ParseNumber(argument, value(), 65535));
      } else if (argument == "--seed") {
        options.seed = static_cast<std::uint32_t>(ParseNumber(argument, value(), 0xFFFFFFFFull));
      } else if (argument == "--file-bytes") {
        std::size_t bytes = ParseNumber(argument, value(), 1ull << 32);
        options.hdrBytes = options.idxBytes = options.txtBytes = bytes;
      } else if (argument == "--unused-every") {
        unsigned every = static_cast<unsigned>(ParseNumber(argument, value(), 65535));
        options.useDefaultUnused = false;
        options.unusedRecords.clear();
        if (every > 0) {
          for (unsigned n = every; n <= 65535; n += every) options.unusedRecords.insert(n);
        }
      } else if (argument == "--partial") {
        options.partialRecordBytes = static_cast<unsigned>(ParseNumber(argument, value(), 167));
      } else if (argument == "--stale-bak") {
        options.staleBakNumbers.insert(static_cast<unsigned>(ParseNumber(argument, value(), 65535)));
      } else if (argument == "--without-files") {
        options.areasWithoutFiles.insert(static_cast<unsigned>(ParseNumber(argument, value(), 65535)));
      } else if (argument == "--files-bak") {
        options.existingFilesBak = true;
      } else if (argument == "--no-area-dirs") {
        options.createAreaDirectories = false;
      } else if (argument == "--no-file-databases") {
        options.writeFileDatabases = false;
      } else if (argument == "--file-base-path") {
        options.fileBasePath = std::string(value());
      } else if (argument == "--overwrite") {
        overwrite = true;
      } else if (argument == "--drive-c") {
        driveC = true;
      } else if (argument.starts_with("-") && argument.size() > 1) {
        throw UsageError("unknown option " + std::string(argument));
      } else if (directory.empty()) {
        directory = std::string(argument);
      } else {
        throw UsageError("more than one directory given");
      }
    }
    if (directory.empty()) throw UsageError("no directory given");
    const std::string driveRoot = directory;
    if (driveC) {
      options.driveC = fs::absolute(driveRoot).lexically_normal();
      directory = (fs::path(driveRoot) / "RA").string();
      quorvel::demo::AddShowcaseNumbers(options);
    }
    if (!overwrite && HoldsRaFiles(directory)) {
      std::fprintf(stderr,
                   "make_demo_ra: %s already holds CONFIG.RA or FILES.RA; not writing over them "
                   "(use --overwrite for a demo directory)\n",
                   directory.c_str());
      return 1;
    }

    quorvel::demo::WriteDemoRaSystem(directory, options);

    const std::set<unsigned> unused = quorvel::demo::DemoUnusedRecords(options);
    unsigned inUse = 0, withFiles = 0;
    for (unsigned n = 1; n <= options.records; ++n) {
      if (unused.contains(n)) continue;
      ++inUse;
      if (!options.areasWithoutFiles.contains(n)) ++withFiles;
    }
    const fs::path home = fs::absolute(directory).lexically_normal();
    std::printf("Demo RA system in %s\n", home.c_str());
    std::printf("  CONFIG.RA  %zu bytes, file base %s\n", options.configBytes,
                !options.fileBasePath.empty() ? options.fileBasePath.c_str()
                : driveC                      ? "C:\\RA\\FILEBASE"
                                              : (home / "FILEBASE").c_str());
    std::printf("  FILES.RA   %u records (%u in use)%s\n", options.records, inUse,
                options.partialRecordBytes > 0
                    ? (", and a partial record of " + std::to_string(options.partialRecordBytes) + " bytes").c_str()
                    : "");
    if (options.writeFileDatabases) {
      std::printf("  FILEBASE   HDR, IDX, TXT files of %u areas (%zu, %zu, %zu bytes each)\n", withFiles,
                  options.hdrBytes, options.idxBytes, options.txtBytes);
    }
    if (!options.staleBakNumbers.empty()) {
      std::printf("  FILEBASE   stale FDBn.BAK files for %zu numbers\n", options.staleBakNumbers.size());
    }
    if (options.existingFilesBak) std::printf("  FILES.BAK  an old backup of 3 records\n");
    if (driveC) {
      std::printf("  FILES.RDX  the index of the area numbers; some areas numbered apart from their records\n");
      std::printf("Run: QUORVEL_DRIVE_C=%s RA='C:\\RA' quorvel\n", options.driveC.c_str());
    } else {
      std::printf("Run: RA=%s quorvel\n", home.c_str());
    }
    return 0;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "make_demo_ra: %s (see make_demo_ra --help)\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_demo_ra: %s\n", error.what());
    return 1;
  }
}

// make_demo_ra: writes a demo RA home directory for trying the program out,
// for the end-to-end tests and for the benchmarks.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bbs_demo.h"
#include "demo_ra_system.h"

namespace {

namespace fs = std::filesystem;

// The defaults named here live in DemoOptions, not in main, which sets a field only when its
// option is given; a change there has to be repeated in this text.
constexpr const char* Usage =
    "usage: make_demo_ra <dir> [--records N] [--seed S] [--file-bytes N] [--unused-every K]\n"
    "                          [--partial BYTES] [--stale-bak N]... [--without-files N]...\n"
    "                          [--files-bak] [--no-area-dirs] [--no-file-databases]\n"
    "                          [--file-base-path TEXT] [--msg-base-path TEXT]\n"
    "                          [--failed-scan-area N] [--users-bbs DIR [--user-file-areas LIST]]\n"
    "                          [--overwrite] [--drive-c]\n"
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
    "  --msg-base-path T  the message base path written into CONFIG.RA (default empty)\n"
    "  --failed-scan-area N  CONFIG.RA's FailedScanArea, the area number of uploads that fail\n"
    "                     the virus scan (default 0, none)\n"
    "  --users-bbs DIR    write a USERS.BBS into DIR (made when needed), one user for each\n"
    "                     entry of --user-file-areas, the other bytes of a user random\n"
    "  --user-file-areas LIST  the FileArea of each user, area numbers separated by commas\n"
    "                     (0: none), e.g. 1,5,0,7; without it USERS.BBS holds no user\n"
    "  --overwrite        write into a directory that already holds CONFIG.RA or FILES.RA\n"
    "  --drive-c          <dir> is drive C: of a DOS system laid out as a BBS of the early\n"
    "                     1990s: the RA home is <dir>/RA, the file base C:\\RA\\FILEBASE, the\n"
    "                     area directories C:\\FILES\\<n>; its own records (so no --records\n"
    "                     or --unused-every), some areas numbered apart from their positions\n"
    "                     and naming other areas; the message base C:\\RA\\MSGBASE\\ with a\n"
    "                     USERS.BBS of a few dozen users; FailedScanArea its quarantine area;\n"
    "                     the options above that are given replace the demo's\n"
    "                     (run with QUORVEL_DRIVE_C=<dir> RA='C:\\RA')\n";

// A type of its own lets main tell a wrong command line, exit code 2, from a failure while
// working, exit code 1.
class UsageError : public std::exception {
 public:
  explicit UsageError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Takes a whole decimal number from 0 to max, both included. from_chars skips no blanks and takes
// no sign for an unsigned value, so " 5", "+5" and "-5" all fail.
unsigned long long ParseNumber(std::string_view option, std::string_view text, unsigned long long max) {
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports success when it stops at a character that is no digit: "12x" gives 12 with
  // end at the x, and only the comparison of end refuses it. A number too large for value comes
  // back as an error code.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) {
    throw UsageError(std::string(option) + " needs a number from 0 to " + std::to_string(max) +
                     ", not \"" + std::string(text) + "\"");
  }
  return value;
}

// "1,5,0,7": one word for each entry; "" is no entry at all.
std::vector<std::uint16_t> ParseNumberList(std::string_view option, std::string_view text) {
  // For "1,5,0,7" the rounds take 1, 5 and 0, each time dropping the text up to the comma; the
  // last finds no comma, takes 7 and stops. Order and repeats are kept, since each entry stands
  // for one user.
  std::vector<std::uint16_t> numbers;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    // The limit of 65535 makes the narrowing cast lossless. An empty entry, as in "1,,2", reaches
    // ParseNumber as an empty text and is refused there.
    numbers.push_back(static_cast<std::uint16_t>(ParseNumber(option, text.substr(0, comma), 65535)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // Without this check the loop would simply end after "1," and accept it as the list of 1.
    if (text.empty()) throw UsageError(std::string(option) + " ends with a comma");
  }
  return numbers;
}

// The guard keeps a slip of the keyboard from writing demo data over a real
// RA system's files.
bool HoldsRaFiles(const fs::path& directory) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) return false;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    // Names are compared in capitals because files of a DOS system may be stored as config.ra or
    // Config.Ra. toupper is undefined for most negative values, which a char beyond ASCII may
    // have, hence the cast to unsigned char.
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
    // Remembers that the option was there, not its value: --records 60 equals the default and
    // still has to clash with --drive-c.
    bool recordLayoutGiven = false;
    // Given on the command line: these replace what --drive-c sets.
    std::optional<std::string> msgBasePath;
    // Being optional, a given 0 differs from no option at all: --failed-scan-area 0 replaces the
    // quarantine area of --drive-c with none.
    std::optional<std::uint16_t> failedScanArea;
    std::optional<fs::path> usersDirectory;
    std::optional<std::vector<std::uint16_t>> userFileAreas;
    for (int i = 1; i < argc; ++i) {
      std::string_view argument = argv[i];
      // Takes the word after the option and moves i onto it, so the loop does not see it again.
      // The word is taken whatever it looks like: in "--seed --overwrite" the second becomes the
      // seed's value and fails as a number.
      auto value = [&]() -> std::string_view {
        if (i + 1 >= argc) throw UsageError(std::string(argument) + " needs a value");
        return argv[++i];
      };
      if (argument == "--help" || argument == "-h") {
        std::fputs(Usage, stdout);
        return 0;
      } else if (argument == "--records") {
        options.records = static_cast<unsigned>(ParseNumber(argument, value(), 65535));
        recordLayoutGiven = true;
      } else if (argument == "--seed") {
        options.seed = static_cast<std::uint32_t>(ParseNumber(argument, value(), 0xFFFFFFFFull));
      } else if (argument == "--file-bytes") {
        std::size_t bytes = ParseNumber(argument, value(), 1ull << 32);
        options.hdrBytes = options.idxBytes = options.txtBytes = bytes;
      } else if (argument == "--unused-every") {
        unsigned every = static_cast<unsigned>(ParseNumber(argument, value(), 65535));
        // Turned off even for 0, where the empty set then means that all records are in use
        // instead of the default pattern.
        options.useDefaultUnused = false;
        options.unusedRecords.clear();
        recordLayoutGiven = true;
        if (every > 0) {
          // The set runs to 65535 because --records may still follow on the command line. With K =
          // 3 it holds 3, 6, 9 and so on.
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
      } else if (argument == "--msg-base-path") {
        msgBasePath = std::string(value());
      } else if (argument == "--failed-scan-area") {
        failedScanArea = static_cast<std::uint16_t>(ParseNumber(argument, value(), 65535));
      } else if (argument == "--users-bbs") {
        usersDirectory = fs::path(value());
      } else if (argument == "--user-file-areas") {
        userFileAreas = ParseNumberList(argument, value());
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
    if (userFileAreas && !usersDirectory) throw UsageError("--user-file-areas needs --users-bbs");
    // With --drive-c the word given is the drive's root, while directory has to become the RA
    // home: "demo/c" turns into "demo/c/RA".
    const std::string driveRoot = directory;
    if (driveC) {
      if (recordLayoutGiven) {
        throw UsageError("--drive-c lays out its own records: no --records or --unused-every");
      }
      // Made absolute so that the command printed at the end does not depend on the current
      // directory it is run in.
      options.driveC = fs::absolute(driveRoot).lexically_normal();
      directory = (fs::path(driveRoot) / "RA").string();
      // Has to come before the lines that copy the given options, or the demo's message base,
      // quarantine area and users would replace what the command line asked for.
      quorvel::demo::SetUpBbsDemo(options);
    }
    if (msgBasePath) options.msgBasePath = *msgBasePath;
    if (failedScanArea) options.failedScanArea = *failedScanArea;
    if (usersDirectory) {
      // Both fields are set together: --users-bbs on its own replaces the demo's users with an
      // empty list.
      options.usersDirectory = *usersDirectory;
      options.userFileAreas = userFileAreas.value_or(std::vector<std::uint16_t>{});
    }
    // Looked at only now, since --drive-c has moved directory to the RA home, and before anything
    // is written.
    if (!overwrite && HoldsRaFiles(directory)) {
      std::fprintf(stderr,
                   "make_demo_ra: %s already holds CONFIG.RA or FILES.RA; not writing over them "
                   "(use --overwrite for a demo directory)\n",
                   directory.c_str());
      return 1;
    }

    quorvel::demo::WriteDemoRaSystem(directory, options);

    // Record numbers count from 1. A record not in use is passed over first, so naming it in
    // --without-files changes neither count. With the defaults, 60 records of which every 7th from
    // 4 is unused, 9 drop out and 51 are in use; --without-files 5 then leaves 50 with files.
    const std::set<unsigned> unused = quorvel::demo::DemoUnusedRecords(options);
    unsigned inUse = 0, withFiles = 0;
    for (unsigned n = 1; n <= options.records; ++n) {
      if (unused.contains(n)) continue;
      ++inUse;
      if (!options.areasWithoutFiles.contains(n)) ++withFiles;
    }
    const fs::path home = fs::absolute(directory).lexically_normal();
    std::printf("Demo RA system in %s\n", home.c_str());
    // A path from the options wins, then the fixed one of --drive-c, then FILEBASE in the RA home.
    // The temporary path behind the last c_str() lives until printf has returned.
    std::printf("  CONFIG.RA  %zu bytes, file base %s\n", options.configBytes,
                !options.fileBasePath.empty() ? options.fileBasePath.c_str()
                : driveC                      ? "C:\\RA\\FILEBASE"
                                              : (home / "FILEBASE").c_str());
    if (!options.msgBasePath.empty()) {
      std::printf("  CONFIG.RA  message base %s\n", options.msgBasePath.c_str());
    }
    if (options.failedScanArea != 0) {
      std::printf("  CONFIG.RA  uploads that fail the virus scan go to area %u\n",
                  static_cast<unsigned>(options.failedScanArea));
    }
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
    if (!options.usersDirectory.empty()) {
      std::printf("  USERS.BBS  %zu users, in %s\n", options.userFileAreas.size(),
                  fs::absolute(options.usersDirectory).lexically_normal().c_str());
    }
    if (driveC) {
      std::printf("  FILES.RDX  the index of the area numbers; some areas numbered apart from their records\n");
      std::printf("Run: QUORVEL_DRIVE_C=%s RA='C:\\RA' quorvel\n", options.driveC.c_str());
    } else {
      std::printf("Run: RA=%s quorvel\n", home.c_str());
    }
    return 0;
  } catch (const UsageError& error) {
    // This handler has to stand before the one for std::exception, from which UsageError derives;
    // the other way round a wrong option would end with 1.
    std::fprintf(stderr, "make_demo_ra: %s (see make_demo_ra --help)\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_demo_ra: %s\n", error.what());
    return 1;
  }
}

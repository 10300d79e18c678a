#include "demo_ra_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "ra/area_record.h"
#include "ra/config_record.h"
#include "ra/little_endian.h"
#include "ra/users_bbs.h"

namespace quorvel::demo {
namespace {

namespace fs = std::filesystem;

// A small deterministic generator (splitmix64): the same seed gives the same
// bytes on every machine and with every standard library.
class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 56); }
  // A value from 0 to bound - 1.
  unsigned Below(unsigned bound) { return static_cast<unsigned>(Next() % bound); }
  void Fill(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = Byte();
  }

 private:
  std::uint64_t state_;
};

// Each record and file gets its own stream, so that one record's bytes do not
// depend on how many records come before it or which of them are in use.
std::uint64_t StreamSeed(std::uint32_t seed, std::uint64_t purpose, std::uint64_t number) {
  DemoRandom mix((static_cast<std::uint64_t>(seed) << 32) ^ (purpose << 24) ^ number);
  mix.Next();
  return mix.Next();
}

constexpr std::uint64_t PurposeConfig = 1, PurposeRecord = 2, PurposePartial = 3,
                        PurposeFilesBak = 4, PurposeNames = 5, PurposeUsers = 6;

// Category (at most 12 characters) + ": " + topic (at most 16) + suffix (at
// most 10) stays within the 40 characters of the name field.
constexpr std::array<const char*, 16> Categories = {
    "Utilities", "Games",   "Graphics", "Programming", "Comms",     "Music",     "Applications", "Business",
    "Science",   "Education", "Windows", "OS/2",       "Hamradio",  "Archivers", "Fonts",        "Sysop"};
constexpr std::array<const char*, 16> Topics = {
    "Disk Tools",   "Adventure",   "Viewers",   "Pascal",       "Terminals",    "MOD Players",
    "Editors",      "Spreadsheets", "Astronomy", "Mathematics",  "Screensavers", "Drivers",
    "Packet Radio", "Compression", "Bitmap Fonts", "Door Game Addons"};
constexpr std::array<const char*, 8> Suffixes = {"",        " (New)",     " - Archive", " 1994",
                                                 " (Misc)", " - Uploads", " II",        " (Old)"};
constexpr unsigned NameCombinations = 16 * 16 * 8;

void CheckedWrite(const fs::path& path, const void* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("make demo: create " + path.string() + ": " + std::strerror(errno));
  }
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  int savedErrno = errno;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    throw std::runtime_error("make demo: write " + path.string() + ": " +
                             std::strerror(savedErrno != 0 ? savedErrno : errno));
  }
}

void CheckedWrite(const fs::path& path, const std::string& text) {
  CheckedWrite(path, text.data(), text.size());
}

// A length byte and the characters, within a field of `fieldSize` bytes; the
// bytes after the characters keep what they hold.
void PutString(std::uint8_t* field, std::size_t fieldSize, const std::string& text) {
  if (text.size() > fieldSize - 1 || text.size() > 255) {
    throw std::invalid_argument("make demo: \"" + text + "\" does not fit its field");
  }
  field[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

std::string HostPathText(const fs::path& path) { return path.lexically_normal().string(); }

std::uint16_t DemoSecurity(DemoRandom& random) {
  // Mostly the small levels a sysop uses, now and then a word of 32768 and
  // more, which must be shown unsigned.
  static constexpr std::array<std::uint16_t, 16> Levels = {
      0, 5, 10, 10, 20, 25, 50, 50, 100, 100, 200, 255, 1000, 5000, 32768, 65535};
  return Levels[random.Below(Levels.size())];
}

AreaRecord UnusedRecord(unsigned number, std::uint32_t seed) {
  AreaRecord record;
  DemoRandom random(StreamSeed(seed, PurposeRecord, number));
  random.Fill(record.data(), record.size());
  record[area_field::Name] = 0;
  return record;
}

// A host path below the mapped drive C: as the DOS name of it.
std::string DosNameOnDriveC(const fs::path& driveC, const fs::path& path) {
  std::string name = "C:\\" + fs::relative(path, driveC).lexically_normal().string();
  std::replace(name.begin(), name.end(), '/', '\\');
  if (name.ends_with("\\.")) name.resize(name.size() - 1);
  return name;
}

// Where the directory of the area in record `number` is on the host.
fs::path AreaDirectory(unsigned number, const fs::path& absoluteHome, const DemoOptions& options) {
  if (!options.driveC.empty()) return fs::absolute(options.driveC) / "FILES" / std::to_string(number);
  return absoluteHome / "AREAS" / std::to_string(number);
}

void PutFlagSet(AreaRecord& record, std::size_t flagsOffset, const std::array<std::uint8_t, 4>& flags) {
  std::copy(flags.begin(), flags.end(), record.begin() + static_cast<std::ptrdiff_t>(flagsOffset));
}

// The fields of a look; the record's other bytes stay as they are.
void PutLook(AreaRecord& record, const DemoAreaLook& look) {
  record[area_field::Attrib] = look.attrib;
  WriteWord(record, area_field::KillDaysDL, look.killDaysDL);
  WriteWord(record, area_field::KillDaysFD, look.killDaysFD);
  PutString(record.data() + area_field::Password, area_field::PasswordField, look.password);
  WriteWord(record, area_field::Group, look.group);
  record[area_field::Flags] = look.allGroups ? 1 : 0;
  WriteWord(record, area_field::UploadSecurity, look.uploadSecurity);
  WriteWord(record, area_field::DownloadSecurity, look.downloadSecurity);
  WriteWord(record, area_field::ListSecurity, look.listSecurity);
  PutFlagSet(record, area_field::UploadFlags, look.uploadFlags);
  PutFlagSet(record, area_field::DownloadFlags, look.downloadFlags);
  PutFlagSet(record, area_field::ListFlags, look.listFlags);
}

AreaRecord AreaInUseRecord(unsigned number, const fs::path& absoluteHome, const DemoOptions& options,
                           bool* directoryFits) {
  const auto look = options.areaLooks.find(number);
  const bool looksReal = look != options.areaLooks.end();
  AreaRecord record{};
  DemoRandom random(StreamSeed(options.seed, PurposeRecord, number));
  if (!looksReal) random.Fill(record.data(), record.size());

  WriteWord(record, area_field::AreaNum,
            options.numberAreas ? static_cast<std::uint16_t>(DemoAreaNumber(options, number)) : 0);
  record[area_field::AreaNum + 2] = 0;
  record[area_field::AreaNum + 3] = 0;
  PutString(record.data() + area_field::Name, area_field::NameField,
            looksReal ? look->second.name : DemoAreaName(number, options.seed));

  std::string path = !options.driveC.empty()
                         ? "C:\\FILES\\" + std::to_string(number)
                         : HostPathText(AreaDirectory(number, absoluteHome, options));
  *directoryFits = path.size() <= area_field::PathField - 1;
  if (!*directoryFits) path = "AREAS\\" + std::to_string(number);
  PutString(record.data() + area_field::Path, area_field::PathField, path);
  auto wordFrom = [number](const std::map<unsigned, unsigned>& words) {
    const auto found = words.find(number);
    return static_cast<std::uint16_t>(found == words.end() ? 0 : found->second);
  };
  WriteWord(record, area_field::MoveArea, wordFrom(options.moveAreas));
  WriteWord(record, area_field::UploadArea, wordFrom(options.uploadAreas));
  if (looksReal) {
    PutLook(record, look->second);
    return record;
  }

  WriteWord(record, area_field::Group, static_cast<std::uint16_t>(1 + random.Below(30)));
  // Bit 0 (all groups) on about one area in five; the other bits random, as
  // the program ignores them.
  std::uint8_t flags = random.Byte() & 0xFE;
  if (random.Below(5) == 0) flags |= 1;
  record[area_field::Flags] = flags;
  WriteWord(record, area_field::UploadSecurity, DemoSecurity(random));
  WriteWord(record, area_field::DownloadSecurity, DemoSecurity(random));
  WriteWord(record, area_field::ListSecurity, DemoSecurity(random));
  for (int i = 0; i < 3; ++i) {
    std::uint16_t group = random.Below(3) == 0 ? 0 : static_cast<std::uint16_t>(1 + random.Below(255));
    WriteWord(record, area_field::AltGroups + 2 * static_cast<std::size_t>(i), group);
  }
  return record;
}

std::vector<std::uint8_t> ConfigBytes(const std::string& fileBasePath, const DemoOptions& options) {
  std::vector<std::uint8_t> config(std::max<std::size_t>(options.configBytes, ConfigRecordSize));
  DemoRandom random(StreamSeed(options.seed, PurposeConfig, 0));
  random.Fill(config.data(), config.size());
  PutString(config.data() + config_field::FileBasePath, config_field::FileBasePathField, fileBasePath);
  PutString(config.data() + config_field::MsgBasePath, config_field::MsgBasePathField, options.msgBasePath);
  WriteWord(config, config_field::FailedScanArea, options.failedScanArea);
  if (options.archivers.size() > static_cast<std::size_t>(config_field::ArchiverCount)) {
    throw std::invalid_argument("make demo: more than 10 archivers");
  }
  for (int i = 1; i <= config_field::ArchiverCount; ++i) {
    std::size_t entry = config_field::ArchiverTable + config_field::ArchiverEntry * static_cast<std::size_t>(i);
    std::size_t index = static_cast<std::size_t>(i - 1);
    PutString(config.data() + entry, config_field::ArchiverEntry,
              index < options.archivers.size() ? options.archivers[index] : std::string());
  }
  config.resize(options.configBytes);
  return config;
}

// Each user's record is random but for its FileArea; records differ from one
// another, so that a save that moved or mixed them up would show.
void WriteUsersBbs(const DemoOptions& options) {
  std::vector<std::uint8_t> users(options.userFileAreas.size() * UserRecordSize);
  for (std::size_t i = 0; i < options.userFileAreas.size(); ++i) {
    const std::span<std::uint8_t> record(users.data() + i * UserRecordSize, UserRecordSize);
    DemoRandom random(StreamSeed(options.seed, PurposeUsers, i));
    random.Fill(record.data(), record.size());
    SetUserFileArea(record, options.userFileAreas[i]);
  }
  fs::create_directories(options.usersDirectory);
  CheckedWrite(options.usersDirectory / "USERS.BBS", users.data(), users.size());
}

}  // namespace

std::string FileDatabaseContents(unsigned area, const std::string& kind, std::size_t bytes) {
  const std::string unit = "FDB" + std::to_string(area) + "." + kind + ": " + kind + " file of area " +
                           std::to_string(area) + "\r\n";
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  text.append(unit, 0, bytes - text.size());
  return text;
}

std::set<unsigned> DemoUnusedRecords(const DemoOptions& options) {
  std::set<unsigned> unused = options.unusedRecords;
  if (unused.empty() && options.useDefaultUnused) {
    for (unsigned n = 4; n <= options.records; n += 7) unused.insert(n);
  }
  return unused;
}

unsigned DemoAreaNumber(const DemoOptions& options, unsigned record) {
  if (!options.numberAreas) return record;
  const auto found = options.areaNumbers.find(record);
  return found == options.areaNumbers.end() ? record : found->second;
}

void AddShowcaseNumbers(DemoOptions& options) {
  // Areas moved in RA's set-up keep their numbers: two pairs have traded
  // places, and one area stands where a deleted one was, under a number
  // beyond the last record.
  const std::set<unsigned> unused = DemoUnusedRecords(options);
  std::vector<unsigned> inUse;
  for (unsigned n = 1; n <= options.records; ++n) {
    if (!unused.contains(n)) inUse.push_back(n);
  }
  if (inUse.size() < 8) return;
  auto exchange = [&](unsigned a, unsigned b) {
    const unsigned numberOfA = DemoAreaNumber(options, a);
    options.areaNumbers[a] = DemoAreaNumber(options, b);
    options.areaNumbers[b] = numberOfA;
  };
  exchange(inUse[1], inUse[2]);
  exchange(inUse[5], inUse[inUse.size() - 2]);
  options.areaNumbers[inUse[4]] = options.records + 7;
  // Expired files of three areas move to other areas, and uploads of
  // three go elsewhere.
  options.moveAreas[inUse[3]] = DemoAreaNumber(options, inUse[0]);
  options.moveAreas[inUse[6]] = DemoAreaNumber(options, inUse[4]);
  options.moveAreas[inUse[7]] = DemoAreaNumber(options, inUse[1]);
  options.uploadAreas[inUse[0]] = DemoAreaNumber(options, inUse[5]);
  options.uploadAreas[inUse[2]] = DemoAreaNumber(options, inUse[2]);
  options.uploadAreas[inUse[6]] = DemoAreaNumber(options, inUse[3]);
}

std::string DemoAreaName(unsigned area, std::uint32_t seed) {
  // An odd stride walks through all 2048 combinations before one comes back,
  // so the first 2048 areas all have different names; the offset depends on
  // the seed.
  DemoRandom random(StreamSeed(seed, PurposeNames, 0));
  unsigned offset = random.Below(NameCombinations);
  unsigned combination = static_cast<unsigned>(
      (static_cast<std::uint64_t>(area) * 769u + offset) % NameCombinations);
  std::string name = Categories[combination % 16];
  name += ": ";
  name += Topics[(combination / 16) % 16];
  name += Suffixes[combination / 256];
  return name;
}

void WriteDemoRaSystem(const std::filesystem::path& home, const DemoOptions& options) {
  if (options.partialRecordBytes >= AreaRecordSize) {
    throw std::invalid_argument("make demo: a partial record has 1 to 167 bytes");
  }
  const fs::path absoluteHome = fs::absolute(home).lexically_normal();
  fs::create_directories(absoluteHome);
  const fs::path fileBase = options.fileBaseDirectory.empty() ? absoluteHome / "FILEBASE"
                                                              : fs::absolute(options.fileBaseDirectory);
  std::string fileBasePath = options.fileBasePath;
  if (fileBasePath.empty()) {
    fileBasePath = options.driveC.empty()
                       ? HostPathText(fileBase)
                       : DosNameOnDriveC(fs::absolute(options.driveC).lexically_normal(), fileBase);
  }

  std::vector<std::uint8_t> config = ConfigBytes(fileBasePath, options);
  CheckedWrite(absoluteHome / "CONFIG.RA", config.data(), config.size());

  const std::set<unsigned> unused = DemoUnusedRecords(options);
  for (const auto& [record, look] : options.areaLooks) {
    if (unused.contains(record) != look.name.empty()) {
      throw std::invalid_argument("make demo: record " + std::to_string(record) +
                                  (look.name.empty() ? " is in use but its look has no name"
                                                     : " is not in use but its look has a name"));
    }
  }
  std::vector<unsigned> areas;  // in use and with file-database files
  std::vector<std::uint8_t> files;
  files.reserve(static_cast<std::size_t>(options.records) * AreaRecordSize + options.partialRecordBytes);
  // Area number -> record, for FILES.RDX.
  std::map<unsigned, unsigned> recordOfNumber;
  for (unsigned n = 1; n <= options.records; ++n) {
    AreaRecord record;
    if (unused.contains(n)) {
      // A deleted area of a system that should look real is all zeros.
      record = options.areaLooks.contains(n) ? AreaRecord{} : UnusedRecord(n, options.seed);
    } else {
      bool directoryFits = false;
      record = AreaInUseRecord(n, absoluteHome, options, &directoryFits);
      if (options.createAreaDirectories && directoryFits) {
        fs::create_directories(AreaDirectory(n, absoluteHome, options));
      }
      if (!options.areasWithoutFiles.contains(n)) areas.push_back(DemoAreaNumber(options, n));
      if (DemoAreaNumber(options, n) != 0) recordOfNumber.emplace(DemoAreaNumber(options, n), n);
    }
    files.insert(files.end(), record.begin(), record.end());
  }
  if (options.partialRecordBytes > 0) {
    std::vector<std::uint8_t> partial(options.partialRecordBytes);
    DemoRandom random(StreamSeed(options.seed, PurposePartial, 0));
    random.Fill(partial.data(), partial.size());
    // A partial record that looked like an area in use would show up in the
    // listing if a reader counted it as a record.
    if (partial.size() > area_field::Name) partial[area_field::Name] = 5;
    files.insert(files.end(), partial.begin(), partial.end());
  }
  CheckedWrite(absoluteHome / "FILES.RA", files.data(), files.size());
  if (!options.usersDirectory.empty()) WriteUsersBbs(options);

  if (options.numberAreas) {
    // Entry n - 1 is the record of area n, 0 where no area has that number.
    std::vector<std::uint8_t> index(recordOfNumber.empty() ? 0 : 2 * recordOfNumber.rbegin()->first, 0);
    for (const auto& [number, record] : recordOfNumber) {
      WriteWord(index, 2 * (number - 1), static_cast<std::uint16_t>(record));
    }
    CheckedWrite(absoluteHome / "FILES.RDX", index.data(), index.size());
  }

  if (options.existingFilesBak) {
    // Three records of an earlier FILES.RA: names that say where they came
    // from, the rest random.
    std::vector<std::uint8_t> old;
    for (unsigned k = 1; k <= 3; ++k) {
      AreaRecord record;
      DemoRandom random(StreamSeed(options.seed, PurposeFilesBak, k));
      random.Fill(record.data(), record.size());
      PutString(record.data() + area_field::Name, area_field::NameField,
                "Old FILES.BAK area " + std::to_string(k));
      old.insert(old.end(), record.begin(), record.end());
    }
    CheckedWrite(absoluteHome / "FILES.BAK", old.data(), old.size());
  }

  if (!options.writeFileDatabases && options.staleBakNumbers.empty()) return;
  struct Kind {
    const char* name;
    std::size_t bytes;
  };
  const std::array<Kind, 3> kinds = {Kind{"HDR", options.hdrBytes}, Kind{"IDX", options.idxBytes},
                                     Kind{"TXT", options.txtBytes}};
  for (const Kind& kind : kinds) {
    const fs::path directory = fileBase / kind.name;
    fs::create_directories(directory);
    if (options.writeFileDatabases) {
      for (unsigned n : areas) {
        CheckedWrite(directory / ("FDB" + std::to_string(n) + "." + kind.name),
                     FileDatabaseContents(n, kind.name, kind.bytes));
      }
    }
    for (unsigned n : options.staleBakNumbers) {
      CheckedWrite(directory / ("FDB" + std::to_string(n) + ".BAK"),
                   "stale backup " + std::to_string(n) + " " + kind.name);
    }
  }
}

}  // namespace quorvel::demo

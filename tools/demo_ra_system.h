#pragma once
// Writes a complete RA home directory: CONFIG.RA, FILES.RA and the
// file-database files of each area, for the demo, the tests and the
// benchmarks. It uses only the formats the program reads.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quorvel::demo {

struct DemoOptions {
  // Records in FILES.RA, in use or not.
  unsigned records = 60;
  // Record numbers (from 1) that are not in use: their name length byte is 0,
  // the other bytes random. Empty: every seventh record, starting at 4.
  std::set<unsigned> unusedRecords;
  bool useDefaultUnused = true;
  // Append this many bytes (1..167) of a partial record at the end.
  unsigned partialRecordBytes = 0;
  // The file base directory as written into CONFIG.RA. Empty: the host path
  // of <home>/FILEBASE, as a name starting with "/".
  std::string fileBasePath;
  bool writeFileDatabases = true;
  // Bytes of each HDR / IDX / TXT file, roughly; 0 makes empty files.
  std::size_t hdrBytes = 400, idxBytes = 200, txtBytes = 1200;
  // Areas whose record is in use but which get no file-database files.
  std::set<unsigned> areasWithoutFiles;
  // Write a stale FDBn.BAK (contents "stale backup n <kind>") for these numbers.
  std::set<unsigned> staleBakNumbers;
  // Write an old FILES.BAK next to FILES.RA.
  bool existingFilesBak = false;
  // Archiver extensions for CONFIG.RA entries 1..10 (empty strings allowed).
  std::vector<std::string> archivers = {"ZIP", "ARJ", "", "LZH", "RAR"};
  // Where each area's directory (AreaPath) points: <home>/AREAS/<n> created
  // when true, written into the record as a host path.
  bool createAreaDirectories = true;
  std::uint32_t seed = 1;
};

// The contents a file-database file of area `area` and kind "HDR", "IDX" or
// "TXT" gets, so tests can recognise where a file came from.
std::string FileDatabaseContents(unsigned area, const std::string& kind, std::size_t bytes);

// The name stored for area `area` (at most 40 characters).
std::string DemoAreaName(unsigned area, std::uint32_t seed);

void WriteDemoRaSystem(const std::filesystem::path& home, const DemoOptions& options);

}  // namespace quorvel::demo

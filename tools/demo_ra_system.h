#pragma once
// Writes a complete RA home directory: CONFIG.RA, FILES.RA and the
// file-database files of each area, and a USERS.BBS where asked, for the
// demo, the tests and the benchmarks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvel::demo {

// The fields of an area that should look like one of a real system's. Its
// record holds these, the area's number, path and references, and 0 in every
// other byte.
struct DemoAreaLook {
  // Empty for a record that is not in use: all its bytes are 0.
  std::string name;
  std::uint8_t attrib = 0;  // bit 0 new-files scan ... bit 3 CD-ROM ... bit 7 scan uploads
  std::uint16_t killDaysDL = 0, killDaysFD = 0;
  std::string password;
  std::uint16_t group = 1;
  bool allGroups = false;
  std::uint16_t uploadSecurity = 0, downloadSecurity = 0, listSecurity = 0;
  // The Flags of each security word, groups A to D; the NotFlags are 0.
  std::array<std::uint8_t, 4> uploadFlags{}, downloadFlags{}, listFlags{};
};

struct DemoOptions {
  // Records in FILES.RA, in use or not.
  unsigned records = 60;
  // Record numbers (from 1) that are not in use: their name length byte is 0,
  // the other bytes random. Empty: every seventh record, starting at 4.
  std::set<unsigned> unusedRecords;
  bool useDefaultUnused = true;
  // Append this many bytes (1..167) of a partial record at the end: random,
  // but with a non-zero name length byte when it reaches offset 4.
  unsigned partialRecordBytes = 0;
  // The file base directory as written into CONFIG.RA. Empty: the host path
  // of <home>/FILEBASE, as a name starting with "/".
  std::string fileBasePath;
  // Where the HDR, IDX and TXT directories are written. Empty: <home>/FILEBASE
  // (what the default fileBasePath names).
  std::filesystem::path fileBaseDirectory;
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
  // when true, written into the record as a host path. A host path longer
  // than the 40 characters of the field becomes "AREAS\<n>" instead, which
  // is not created.
  bool createAreaDirectories = true;
  // Every record in use carries its area number in AreaNum (bytes 2 and 3
  // zero), and FILES.RDX is written, as RA 2.50 keeps them. False: AreaNum
  // is 0 in every record (an older layout), and there is no FILES.RDX.
  bool numberAreas = true;
  // Record number -> the area number it carries where that differs from the
  // record number, as after moving areas in RA's own set-up. The area's
  // file-database files bear that number.
  std::map<unsigned, unsigned> areaNumbers;
  // Record number -> the word written as MoveArea / UploadArea (an area
  // number, or any number for a test); the records not named get 0.
  std::map<unsigned, unsigned> moveAreas;
  std::map<unsigned, unsigned> uploadAreas;
  // Record number -> how its area looks, in place of random bytes. A record
  // named here must be in use exactly when its look has a name.
  std::map<unsigned, DemoAreaLook> areaLooks;
  // The message base directory as written into CONFIG.RA (MsgBasePath).
  // Empty: a length byte of 0, the characters after it random.
  std::string msgBasePath;
  // CONFIG.RA's FailedScanArea: the area number that receives the uploads
  // that fail the virus scan; 0 = none.
  std::uint16_t failedScanArea = 0;
  // Where USERS.BBS is written (the directory is made); empty: no USERS.BBS.
  // It holds one record per entry of userFileAreas, that entry as the user's
  // FileArea and the other bytes random.
  std::filesystem::path usersDirectory;
  std::vector<std::uint16_t> userFileAreas;
  // Laid out as a DOS system on drive C:, mapped to this directory (with
  // QUORVEL_DRIVE_C): CONFIG.RA names the file base as C:\<its path below
  // driveC> and the area directories are C:\FILES\<n>, made in
  // <driveC>/FILES/<n>. Empty: host paths, as described above.
  std::filesystem::path driveC;
  std::uint32_t seed = 1;
  // Size of CONFIG.RA: the 6331 bytes the program reads and a few more, all
  // random but the file-base and message-base paths, FailedScanArea and the
  // archivers. Less than 6331 writes a CONFIG.RA that is too short.
  std::size_t configBytes = 6400;
};

// The contents a file-database file of area `area` and kind "HDR", "IDX" or
// "TXT" gets, so tests can recognise where a file came from.
std::string FileDatabaseContents(unsigned area, const std::string& kind, std::size_t bytes);

// The name stored for area `area` (at most 40 characters; the first 2048
// areas of a seed have different names).
std::string DemoAreaName(unsigned area, std::uint32_t seed);

// The record numbers that `options` leaves not in use.
std::set<unsigned> DemoUnusedRecords(const DemoOptions& options);

// The area number of record `record`: its AreaNum, or the record number
// where the file does not number its areas.
unsigned DemoAreaNumber(const DemoOptions& options, unsigned record);

// Random areas as after moving areas in RA's set-up: a few numbered apart
// from their positions, and areas that move expired files to, or take
// uploads for, other areas. make_demo_ra --drive-c lays out the demo of
// bbs_demo.h instead, which looks like a real system.
void AddShowcaseNumbers(DemoOptions& options);

// Creates `home` when needed and writes into it; nothing already there is
// removed. Throws std::runtime_error when a file cannot be written.
void WriteDemoRaSystem(const std::filesystem::path& home, const DemoOptions& options);

}  // namespace quorvel::demo

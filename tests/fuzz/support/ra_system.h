#pragma once
// A small RA system in a MemoryHostFiles, and a whole program state over it,
// for the targets that run start-up and a save: /ra is the RA home and drive
// C:, with CONFIG.RA, FILES.RA, the file base C:\FILEBASE (HDR, IDX, TXT) and
// the message base C:\MSGBASE.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "doubles/memory_console_device.h"
#include "fuzz/support/memory_host_files.h"
#include "app/program_state.h"
#include "platform/console/text_console.h"
#include "platform/files/dos_files.h"
#include "ra/area_record.h"
#include "ra/config_record.h"

namespace quorvel::fuzzing {

inline constexpr char RaHome[] = "/ra";

// A length-prefixed string written into its field; cut to the field.
void PutPascalString(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t fieldSize,
                     const std::string& text);

// CONFIG.RA naming C:\FILEBASE and C:\MSGBASE, two archivers, and
// `failedScan` as its FailedScanArea.
ConfigRecord SmallConfig(std::uint16_t failedScan = 0);

// A record in use named `name`, with AreaNum `areaNum` (0: the file numbers
// no area) and the other fields filled from `seed`, so that bytes the
// program does not interpret differ from record to record.
AreaRecord AreaRecordNamed(const std::string& name, std::uint16_t areaNum, std::uint32_t seed);

// The file base's three directories, HDR, IDX and TXT, empty.
void AddFileBase(MemoryHostFiles& host);
// The three file-database files of area `area` in the file base.
void AddFileDatabase(MemoryHostFiles& host, std::uint16_t area);

// The program over `host`, with RA=/ra and C: mapped to /ra, and `variables`
// besides.
struct FuzzProgram {
  explicit FuzzProgram(MemoryHostFiles& host, std::map<std::string, std::string> variables = {});

  MemoryConsoleDevice device;
  TextConsole console{device};
  ProgramEnvironment environment;
  DosFiles files;
  ProgramState state;
};

// The bytes of `record` as a string, and back.
std::string Bytes(std::span<const std::uint8_t> record);

}  // namespace quorvel::fuzzing

/*
 * Builds the byte images and host files of a small RA system and sets up a program state over
 * them. The record builders first fill the whole record with a pattern, then overwrite the fields
 * that must hold known values, so that order matters.
 */
#include "fuzz/support/ra_system.h"

#include <algorithm>

#include "ra/little_endian.h"

namespace quorvel::fuzzing {

namespace {

// emplace keeps an entry that is already there, so a caller's own RA or QUORVEL_DRIVE_C wins over
// these defaults.
std::map<std::string, std::string> WithRaHome(std::map<std::string, std::string> variables) {
  variables.emplace("RA", RaHome);
  variables.emplace("QUORVEL_DRIVE_C", RaHome);
  return variables;
}

}  // namespace

void PutPascalString(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t fieldSize,
                     const std::string& text) {
  // fieldSize counts the length byte and must be at least 1, or the subtraction wraps. Bytes after
  // the text keep their old values.
  const std::size_t length = std::min(text.size(), fieldSize - 1);
  bytes[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

ConfigRecord SmallConfig(std::uint16_t failedScan) {
  ConfigRecord config{};
  for (std::size_t i = 0; i < config.size(); ++i) config[i] = static_cast<std::uint8_t>(i * 7 + 3);
  PutPascalString(config, config_field::FileBasePath, config_field::FileBasePathField, "C:\\FILEBASE");
  PutPascalString(config, config_field::MsgBasePath, config_field::MsgBasePathField, "C:\\MSGBASE");
  WriteWord(config, config_field::FailedScanArea, failedScan);
  // Clears the pattern from each length byte, so this must run before the names go into entries 1
  // and 3.
  for (int i = 1; i <= config_field::ArchiverCount; ++i) {
    const std::size_t at = config_field::ArchiverTable + config_field::ArchiverEntry * static_cast<std::size_t>(i);
    config[at] = 0;
  }
  PutPascalString(config, config_field::ArchiverTable + config_field::ArchiverEntry, 126, "ZIP");
  PutPascalString(config, config_field::ArchiverTable + 3 * config_field::ArchiverEntry, 126, "ARJ");
  return config;
}

AreaRecord AreaRecordNamed(const std::string& name, std::uint16_t areaNum, std::uint32_t seed) {
  AreaRecord record{};
  // Unsigned arithmetic wraps, so a seed always gives the same bytes: seed 0 starts at state 1 and
  // yields 198 first.
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& byte : record) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  WriteWord(record, area_field::AreaNum, areaNum);
  // An empty name is stored as "A" to keep the length byte above 0.
  PutPascalString(record, area_field::Name, area_field::NameField, name.empty() ? "A" : name);
  PutPascalString(record, area_field::Path, area_field::PathField, "C:\\FILES\\" + name);
  // No area to move expired files to, uploads to this area: every order
  // of the areas can be saved.
  WriteWord(record, area_field::MoveArea, 0);
  WriteWord(record, area_field::UploadArea, 0);
  return record;
}

void AddFileBase(MemoryHostFiles& host) {
  for (const char* kind : {"HDR", "IDX", "TXT"}) host.AddDirectory(std::string(RaHome) + "/FILEBASE/" + kind);
}

// The contents keep the original number, so a renamed file still tells its area: FDB5.HDR holds
// "HDR of area 5".
void AddFileDatabase(MemoryHostFiles& host, std::uint16_t area) {
  for (const char* kind : {"HDR", "IDX", "TXT"}) {
    host.AddFile(std::string(RaHome) + "/FILEBASE/" + kind + "/FDB" + std::to_string(area) + "." + kind,
                 std::string(kind) + " of area " + std::to_string(area));
  }
}

// Members are built in declaration order, so environment exists before files, and both before
// state.
FuzzProgram::FuzzProgram(MemoryHostFiles& host, std::map<std::string, std::string> variables)
    : environment({}, WithRaHome(std::move(variables))), files(host, environment),
      state{console, files, environment} {}

std::string Bytes(std::span<const std::uint8_t> record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

}  // namespace quorvel::fuzzing

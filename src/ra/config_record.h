#pragma once
// The first 6331 bytes of CONFIG.RA, read at start-up and again when a save
// is planned. The program uses the file-base and message-base paths, the
// area for uploads that fail the virus scan, and the extensions of the
// archiver table. A save rewrites CONFIG.RA only where FailedScanArea must
// follow its area to a new number.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "ra/little_endian.h"

namespace quorvel {

inline constexpr std::size_t ConfigRecordSize = 6331;
using ConfigRecord = std::array<std::uint8_t, ConfigRecordSize>;

namespace config_field {
inline constexpr std::size_t MsgBasePath = 995;     // string of at most 60 characters
inline constexpr std::size_t MsgBasePathField = 61;
// Word: the file area that receives the uploads that fail the virus scan,
// 0 = none.
inline constexpr std::size_t FailedScanArea = 2436;
inline constexpr std::size_t FileBasePath = 3089;   // string of at most 60 characters
inline constexpr std::size_t FileBasePathField = 61;
inline constexpr std::size_t ArchiverTable = 3537;  // entry i at 3537 + 126 * i
inline constexpr std::size_t ArchiverEntry = 126;
inline constexpr int ArchiverCount = 10;
}  // namespace config_field

// A length byte beyond the field's 60 characters is damage: the path is
// read within its field, never from the bytes after it.
inline std::string FileBasePath(const ConfigRecord& config) {
  return ReadPascalString(config, config_field::FileBasePath, config_field::FileBasePathField);
}
// The directory of the message base, where USERS.BBS lies; read within its
// field, as the file-base path is.
inline std::string MsgBasePath(const ConfigRecord& config) {
  return ReadPascalString(config, config_field::MsgBasePath, config_field::MsgBasePathField);
}
inline std::uint16_t FailedScanArea(std::span<const std::uint8_t> config) {
  return ReadWord(config, config_field::FailedScanArea);
}
// i from 1 to 10; read as a length byte and at most 255 characters.
inline std::string ArchiverExtension(const ConfigRecord& config, int i) {
  return ReadPascalString(
      config, config_field::ArchiverTable + config_field::ArchiverEntry * static_cast<std::size_t>(i),
      256);
}

}  // namespace quorvel

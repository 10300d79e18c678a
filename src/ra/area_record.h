#pragma once
// One 168-byte FILES.RA record and the few fields the program interprets.
// Every other byte is carried along as it is.

#include <array>
#include <cstdint>
#include <string>

#include "ra/little_endian.h"

namespace quorvel {

inline constexpr std::size_t AreaRecordSize = 168;
using AreaRecord = std::array<std::uint8_t, AreaRecordSize>;

namespace area_field {
inline constexpr std::size_t Name = 4;            // string, 41 bytes
inline constexpr std::size_t NameField = 41;
inline constexpr std::size_t Path = 46;           // string, up to offset 110
inline constexpr std::size_t PathField = 111 - 46;
inline constexpr std::size_t Group = 111;
inline constexpr std::size_t Flags = 113;
inline constexpr std::size_t UploadSecurity = 118;
inline constexpr std::size_t DownloadSecurity = 128;
inline constexpr std::size_t ListSecurity = 138;
inline constexpr std::size_t AltGroups = 148;     // three words
}  // namespace area_field

// In use when the length byte of the name is not 0.
inline bool AreaInUse(const AreaRecord& record) { return record[area_field::Name] != 0; }
inline std::string AreaName(const AreaRecord& record) {
  return ReadPascalString(record, area_field::Name, area_field::NameField);
}
inline std::string AreaPath(const AreaRecord& record) {
  return ReadPascalString(record, area_field::Path, area_field::PathField);
}
inline std::uint16_t AreaGroup(const AreaRecord& record) { return ReadWord(record, area_field::Group); }
inline bool AllGroups(const AreaRecord& record) { return (record[area_field::Flags] & 1) != 0; }
inline std::uint16_t UploadSecurity(const AreaRecord& record) {
  return ReadWord(record, area_field::UploadSecurity);
}
inline std::uint16_t DownloadSecurity(const AreaRecord& record) {
  return ReadWord(record, area_field::DownloadSecurity);
}
inline std::uint16_t ListSecurity(const AreaRecord& record) {
  return ReadWord(record, area_field::ListSecurity);
}
// i from 1 to 3.
inline std::uint16_t AltGroup(const AreaRecord& record, int i) {
  return ReadWord(record, area_field::AltGroups + 2 * static_cast<std::size_t>(i - 1));
}

}  // namespace quorvel

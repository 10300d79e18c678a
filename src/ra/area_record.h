#pragma once
// One 168-byte FILES.RA record as RA 2.50 lays it out. Fields are read and
// written by offset; every byte the program does not interpret is carried
// along as it is.

#include <array>
#include <cstdint>
#include <string>

#include "ra/little_endian.h"

namespace quorvel {

inline constexpr std::size_t AreaRecordSize = 168;
using AreaRecord = std::array<std::uint8_t, AreaRecordSize>;

namespace area_field {
inline constexpr std::size_t AreaNum = 0;           // word; bytes 2 and 3 are unused
inline constexpr std::size_t Name = 4;              // string of at most 40 characters
inline constexpr std::size_t NameField = 41;
inline constexpr std::size_t Attrib = 45;           // byte of flags
inline constexpr std::size_t Path = 46;             // string of at most 40 characters
inline constexpr std::size_t PathField = 41;        // then KillDaysDL
inline constexpr std::size_t KillDaysDL = 87;       // word
inline constexpr std::size_t KillDaysFD = 89;       // word
inline constexpr std::size_t Password = 91;         // string of at most 15 characters
inline constexpr std::size_t PasswordField = 16;
inline constexpr std::size_t MoveArea = 107;        // word: area number, 0 = none
inline constexpr std::size_t Age = 109;             // byte
inline constexpr std::size_t ConvertExt = 110;      // byte
inline constexpr std::size_t Group = 111;           // word
inline constexpr std::size_t Flags = 113;           // Attrib2; bit 0 = all groups
inline constexpr std::size_t DefCost = 114;         // word
inline constexpr std::size_t UploadArea = 116;      // word: area number, 0 = this area
inline constexpr std::size_t UploadSecurity = 118;  // word
inline constexpr std::size_t UploadFlags = 120;     // 4 bytes, then 4 bytes of NotFlags
inline constexpr std::size_t DownloadSecurity = 128;
inline constexpr std::size_t DownloadFlags = 130;
inline constexpr std::size_t ListSecurity = 138;
inline constexpr std::size_t ListFlags = 140;
inline constexpr std::size_t NotFlagsAfterFlags = 4;  // NotFlags follow their Flags
inline constexpr std::size_t AltGroups = 148;       // three words
inline constexpr std::size_t Device = 154;          // byte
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
inline std::uint16_t MoveArea(const AreaRecord& record) { return ReadWord(record, area_field::MoveArea); }
inline std::uint16_t UploadArea(const AreaRecord& record) {
  return ReadWord(record, area_field::UploadArea);
}
inline std::uint8_t AreaAttrib(const AreaRecord& record) { return record[area_field::Attrib]; }
inline std::uint16_t KillDaysDL(const AreaRecord& record) { return ReadWord(record, area_field::KillDaysDL); }
inline std::uint16_t KillDaysFD(const AreaRecord& record) { return ReadWord(record, area_field::KillDaysFD); }
// Whether the area has a password; its text is never needed.
inline bool HasPassword(const AreaRecord& record) { return record[area_field::Password] != 0; }
inline std::uint8_t AreaAge(const AreaRecord& record) { return record[area_field::Age]; }
inline std::uint8_t ConvertExt(const AreaRecord& record) { return record[area_field::ConvertExt]; }
inline std::uint16_t DefCost(const AreaRecord& record) { return ReadWord(record, area_field::DefCost); }
inline std::uint8_t AreaDevice(const AreaRecord& record) { return record[area_field::Device]; }

// A flag set: four bytes for the groups A to D, bit n - 1 of a byte for flag n.
using FlagSet = std::array<std::uint8_t, 4>;
// The Flags of a security word at `flagsOffset` (area_field::UploadFlags,
// DownloadFlags or ListFlags), or its NotFlags, which follow them.
inline FlagSet ReadFlagSet(const AreaRecord& record, std::size_t flagsOffset, bool notFlags = false) {
  const std::size_t at = flagsOffset + (notFlags ? area_field::NotFlagsAfterFlags : 0);
  return FlagSet{record[at], record[at + 1], record[at + 2], record[at + 3]};
}

}  // namespace quorvel

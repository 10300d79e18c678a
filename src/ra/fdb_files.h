#pragma once
// The file-database files of RA's file areas: three kinds, each in its own
// subdirectory of the file base, named after the area number (HDR\FDB7.HDR,
// IDX\FDB7.IDX, TXT\FDB7.TXT) with FDB7.BAK as the backup name of each.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ra/config_record.h"

namespace quorvel {

// Always handled in this order.
enum class FdbKind { Header = 0, Index = 1, Text = 2 };
inline constexpr std::size_t FdbKindCount = 3;
inline constexpr std::array<FdbKind, FdbKindCount> FdbKinds = {FdbKind::Header, FdbKind::Index,
                                                               FdbKind::Text};

// "HDR", "IDX" or "TXT": the kind's subdirectory and its live extension.
inline std::string_view FdbKindName(FdbKind kind) {
  constexpr std::array<std::string_view, FdbKindCount> Names = {"HDR", "IDX", "TXT"};
  return Names[static_cast<std::size_t>(kind)];
}

// FileBasePath with a backslash appended unless it ends in one; an empty
// path gives "\", the root of the current drive.
inline std::string FdbBaseDir(const ConfigRecord& config) {
  std::string base = FileBasePath(config);
  if (base.empty() || base.back() != '\\') base.push_back('\\');
  return base;
}

}  // namespace quorvel

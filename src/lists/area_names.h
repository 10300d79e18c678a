#pragma once
// An area's name where it stands in its record, without a copy, and F3's
// comparison of names: ASCII letters in either case alike, every other byte
// as it is.

#include <algorithm>
#include <string_view>

#include "platform/ascii_case.h"
#include "ra/area_record.h"

namespace quorvel {

// The name's bytes, within its field as AreaName reads them.
inline std::string_view NameIn(const AreaRecord& record) {
  const std::size_t length = std::min<std::size_t>(record[area_field::Name], area_field::NameField - 1);
  return {reinterpret_cast<const char*>(record.data() + area_field::Name + 1), length};
}

inline bool HoldsIgnoringCase(std::string_view name, std::string_view text) {
  const auto same = [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); };
  return std::search(name.begin(), name.end(), text.begin(), text.end(), same) != name.end();
}

}  // namespace quorvel

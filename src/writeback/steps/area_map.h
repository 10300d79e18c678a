#pragma once
// QUORVEL.MAP, the sysop's list of which number each area of the old
// FILES.RA has after a save, for RA's menus and the other tools that still
// name the old numbers. Plain text with CRLF line ends: comment lines that
// begin with ';', the first "; saved YYYY-MM-DD HH:MM:SS", then one line for
// each area in use of the old file, in its record order:
//
//      5      3  Alpha
//      2      -  Beta
//
// the old number right-aligned in 6 columns, a blank, the new number (or '-'
// for an area left out) in 6 columns, two blanks, and the area's name as
// stored, bytes 0 to 31 and 127 written as '?'.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct MappedArea {
  std::uint16_t oldNumber = 0;
  std::optional<std::uint16_t> newNumber;  // nothing: left out of the new order
  std::string name;                        // the bytes of the record's name
};

// One area's line, without its line end.
std::string AreaMapLine(const MappedArea& area);

// The whole file: `savedAt` is the time of its first line.
std::string AreaMapText(std::string_view savedAt, const std::vector<MappedArea>& areas);

}  // namespace quorvel

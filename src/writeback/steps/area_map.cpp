#include "writeback/steps/area_map.h"

namespace quorvel {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::size_t NumberColumns = 6;

std::string RightAligned(std::string text) {
  if (text.size() < NumberColumns) text.insert(0, NumberColumns - text.size(), ' ');
  return text;
}

// A control byte in a name would end the line or move a terminal's cursor
// when the sysop reads the file.
std::string Shown(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return shown;
}

}  // namespace

std::string AreaMapLine(const MappedArea& area) {
  return RightAligned(std::to_string(area.oldNumber)) + " " +
         RightAligned(area.newNumber ? std::to_string(*area.newNumber) : "-") + "  " + Shown(area.name);
}

std::string AreaMapText(std::string_view savedAt, const std::vector<MappedArea>& areas) {
  std::string text = "; saved " + std::string(savedAt) + std::string(LineEnd);
  text += ";  old    new  name (- = left out of the new order)" + std::string(LineEnd);
  for (const MappedArea& area : areas) text += AreaMapLine(area) + std::string(LineEnd);
  return text;
}

}  // namespace quorvel

#include "writeback/kept_order/kept_order_text.h"

#include <limits>
#include <optional>

#include "areas/area_list.h"
#include "writeback/journal/journal_fields.h"

namespace quorvel {

namespace {

using journal_fields::Fields;
using journal_fields::Hex8;
using journal_fields::IsSavedAt;
using journal_fields::ParsedDecimal;
using journal_fields::ParsedHex8;

constexpr std::string_view FirstLine = "QUORVEL.ORD 1";
constexpr std::string_view BuiltWord = "built";
constexpr std::string_view KeptLead = "kept ";
constexpr std::string_view EmptyWord = "EMPTY";
// A FILES.RA's size in decimal: 19 digits hold every size a file can have
// without the number running over.
constexpr std::size_t SizeDigits = 19;

// The lines of a text that ends in a line end; nothing for one that does
// not, which was cut short.
std::optional<std::vector<std::string_view>> WholeLines(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::optional<FileFingerprint> ParsedBuilt(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != 3 || fields[0] != BuiltWord) return std::nullopt;
  const auto size = ParsedDecimal(fields[1], SizeDigits, std::numeric_limits<std::uint64_t>::max());
  const auto crc = ParsedHex8(fields[2]);
  if (!size || !crc) return std::nullopt;
  return FileFingerprint{*size, *crc};
}

// A record number as the file writes it, or SlotEmpty for EMPTY.
std::optional<std::uint16_t> ParsedEntry(std::string_view line) {
  if (line == EmptyWord) return SlotEmpty;
  const auto record = ParsedDecimal(line, 5, MaxRecords);
  if (!record || *record == 0) return std::nullopt;
  return static_cast<std::uint16_t>(*record);
}

KeptOrderReading Damaged() { return KeptOrderReading{}; }

}  // namespace

std::string KeptOrderText(const KeptOrder& order) {
  std::string text(FirstLine);
  text += "\n";
  text += std::string(BuiltWord) + " " + std::to_string(order.builtOn.size) + " " + Hex8(order.builtOn.crc) + "\n";
  text += std::string(KeptLead) + order.keptAt + "\n";
  for (const std::uint16_t entry : order.entries) {
    text += entry == SlotEmpty ? std::string(EmptyWord) : std::to_string(entry);
    text += "\n";
  }
  return text;
}

std::string KeptAtMinutes(std::string_view keptAt) { return std::string(keptAt.substr(0, 16)); }

KeptOrderReading ReadKeptOrder(std::string_view text, const AreaModel& areas) {
  const auto lines = WholeLines(text);
  if (!lines || lines->size() < 3 || (*lines)[0] != FirstLine) return Damaged();
  KeptOrderReading reading;
  const auto built = ParsedBuilt((*lines)[1]);
  const std::string_view kept = (*lines)[2];
  if (!built || !kept.starts_with(KeptLead) || !IsSavedAt(kept.substr(KeptLead.size()))) return Damaged();
  reading.order.builtOn = *built;
  reading.order.keptAt = std::string(kept.substr(KeptLead.size()));

  // Each entry is read before the FILES.RA is compared: a file that is not
  // what this program writes is damaged, whatever it was built on.
  const std::size_t count = lines->size() - 3;
  if (count == 0 || count > MaxPositions) return Damaged();
  reading.order.entries.reserve(count);
  for (std::size_t i = 3; i < lines->size(); ++i) {
    const auto entry = ParsedEntry((*lines)[i]);
    if (!entry) return Damaged();
    reading.order.entries.push_back(*entry);
  }
  if (reading.order.builtOn != areas.Source) {
    reading.order.entries.clear();
    reading.state = KeptOrderState::OtherFilesRa;
    return reading;
  }

  // Every record one of this FILES.RA's areas in use, and none twice.
  std::vector<bool> seen(MaxRecords + 1, false);
  for (const std::uint16_t entry : reading.order.entries) {
    if (entry == SlotEmpty) continue;
    if (!areas.InUse(entry) || seen[entry]) return Damaged();
    seen[entry] = true;
  }
  reading.state = KeptOrderState::Usable;
  return reading;
}

}  // namespace quorvel

/*
 * Resolves a search text to an index in the active list and puts the Cursor there. FindEntry first
 * offers the text to SearchedNumber; when that declines it, as with "#12a", the text goes on to
 * the name search. FindAndMoveCursor changes Cursor and view only after a hit, so a miss leaves
 * the list as it was.
 */
#include "lists/list_search.h"

#include <algorithm>

#include "lists/area_names.h"

namespace quorvel {

namespace {

// "#" and digits: the number, or a value no entry has when it is too long.
std::optional<std::uint32_t> SearchedNumber(std::string_view text) {
  if (text.size() < 2 || text.front() != '#') return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capped at each digit, so a long text cannot overflow 32 bits: once at 0x10000 the number
    // stays there.
    number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(c - '0'), 0x10000);
  }
  return number;
}

}  // namespace

std::optional<std::uint16_t> FindEntry(const AreaLists& lists, std::string_view text) {
  const AreaList& list = ActiveList(lists);
  if (text.empty() || list.Count == 0) return std::nullopt;
  if (const std::optional<std::uint32_t> number = SearchedNumber(text)) {
    if (lists.ActivePane != 1) {
      if (*number < 1 || *number > list.Count) return std::nullopt;
      return static_cast<std::uint16_t>(*number);
    }
    for (std::uint16_t i = 1; i <= list.Count; ++i) {
      if (lists.Areas.AreaNumberOf(list.Slots[i]).value == *number) return i;
    }
    return std::nullopt;
  }
  // Too short for SearchedNumber, it would otherwise be looked up as part of a name.
  if (text == "#") return std::nullopt;

  // From the entry after the Cursor, round to the Cursor's own entry last.
  const std::uint16_t start = list.Cursor <= list.Count ? list.Cursor : list.Count;
  for (std::uint32_t step = 1; step <= list.Count; ++step) {
    // With the Cursor on 3 of 5 entries, the steps visit 4, 5, 1, 2, 3.
    const auto i = static_cast<std::uint16_t>((start - 1 + step) % list.Count + 1);
    const std::uint16_t slot = list.Slots[i];
    if (slot == SlotEmpty || slot == SlotLastDummy) continue;
    if (HoldsIgnoringCase(NameIn(lists.Areas.RecordOf(slot)), text)) return i;
  }
  return std::nullopt;
}

EditOutcome FindAndMoveCursor(AreaLists& lists, std::string_view text, int lastRow) {
  const std::optional<std::uint16_t> found = FindEntry(lists, text);
  if (!found) return EditOutcome{.bells = 1};
  AreaList& list = ActiveList(lists);
  list.Cursor = *found;
  KeepCursorInView(list, lastRow);
  return EditOutcome{};
}

}  // namespace quorvel

#include "lists/list_moves.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/area_names.h"
#include "platform/ascii_case.h"

namespace quorvel {

namespace {

bool AnySelected(const AreaList& list) {
  const auto first = list.Marks.begin() + 1;
  return std::find(first, first + list.Count, MarkSelected) != first + list.Count;
}

// Entries a and b change places, each with its mark; the Cursor stays on
// the entry it was on.
void SwapEntries(AreaList& list, std::uint16_t a, std::uint16_t b) {
  std::swap(list.Slots[a], list.Slots[b]);
  std::swap(list.Marks[a], list.Marks[b]);
  if (list.Cursor == a) {
    list.Cursor = b;
  } else if (list.Cursor == b) {
    list.Cursor = a;
  }
}

// Which entries F5 and F6 move: the selected ones, else the Cursor entry.
// Empty when that is none.
std::vector<bool> EntriesToMove(const AreaList& list) {
  std::vector<bool> moving(static_cast<std::size_t>(list.Count) + 2, false);
  if (AnySelected(list)) {
    for (std::uint16_t i = 1; i <= list.Count; ++i) moving[i] = list.Marks[i] == MarkSelected;
  } else if (list.Cursor >= 1 && list.Cursor <= list.Count) {
    moving[list.Cursor] = true;
  } else {
    moving.clear();
  }
  return moving;
}

EditOutcome MoveByOne(AreaLists& lists, bool up, int lastRow) {
  AreaList& list = lists.NewList;
  std::vector<bool> moving = EntriesToMove(list);
  if (moving.empty() || list.Count < 2) return EditOutcome{.refused = 1, .bells = 1};
  // The dummy stands at Count: it never moves, and nothing moves onto it.
  const std::uint16_t edge = up ? 1 : static_cast<std::uint16_t>(list.Count - 1);
  if (moving[list.Count] || moving[edge]) return EditOutcome{.refused = 1, .bells = 1};
  // Each moving entry changes places with the entry before (after) it that
  // does not move; taken in that direction a run of them moves as a block.
  if (up) {
    for (std::uint16_t i = 2; i < list.Count; ++i) {
      if (moving[i] && !moving[i - 1u]) {
        SwapEntries(list, static_cast<std::uint16_t>(i - 1), i);
        moving[i - 1u] = true;
        moving[i] = false;
      }
    }
  } else {
    for (std::uint16_t i = static_cast<std::uint16_t>(list.Count - 2); i >= 1; --i) {
      if (moving[i] && !moving[i + 1u]) {
        SwapEntries(list, i, static_cast<std::uint16_t>(i + 1));
        moving[i + 1u] = true;
        moving[i] = false;
      }
    }
  }
  KeepCursorInView(list, lastRow);
  return EditOutcome{};
}

}  // namespace

EditOutcome MoveMarkedUp(AreaLists& lists, int lastRow) { return MoveByOne(lists, true, lastRow); }

EditOutcome MoveMarkedDown(AreaLists& lists, int lastRow) { return MoveByOne(lists, false, lastRow); }

EditOutcome MoveMarkedHere(AreaLists& lists, int lastRow) {
  AreaList& list = lists.NewList;
  const std::uint16_t cursor = list.Cursor;
  if (!AnySelected(list) || cursor < 1 || cursor > list.Count || list.Marks[cursor] == MarkSelected ||
      list.Marks[list.Count] == MarkSelected) {
    return EditOutcome{.refused = 1, .bells = 1};
  }
  std::vector<std::pair<std::uint16_t, std::uint8_t>> moved, rest;
  std::uint16_t cursorInRest = 0;
  for (std::uint16_t i = 1; i <= list.Count; ++i) {
    auto& into = list.Marks[i] == MarkSelected ? moved : rest;
    if (i == cursor) cursorInRest = static_cast<std::uint16_t>(rest.size());
    into.emplace_back(list.Slots[i], list.Marks[i]);
  }
  rest.insert(rest.begin() + cursorInRest, moved.begin(), moved.end());
  for (std::uint16_t i = 1; i <= list.Count; ++i) {
    list.Slots[i] = rest[i - 1u].first;
    list.Marks[i] = rest[i - 1u].second;
  }
  list.Cursor = static_cast<std::uint16_t>(cursorInRest + 1);
  KeepCursorInView(list, lastRow);
  return EditOutcome{};
}

EditOutcome SortByName(AreaLists& lists, int lastRow) {
  AreaList& list = lists.NewList;
  const bool onlySelected = AnySelected(list);
  std::vector<std::uint16_t> positions;
  for (std::uint16_t i = 1; i <= list.Count; ++i) {
    if (list.Slots[i] >= SlotEmpty) continue;
    if (!onlySelected || list.Marks[i] == MarkSelected) positions.push_back(i);
  }
  // Each name upper-cased once: the sort then compares bytes as they are.
  std::vector<std::string> keys;
  keys.reserve(positions.size());
  for (const std::uint16_t i : positions) keys.push_back(AsciiUpperCased(NameIn(lists.Areas.RecordOf(list.Slots[i]))));
  std::vector<std::uint16_t> order(positions.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint16_t>(k);
  std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
    return std::string_view(keys[a]) < std::string_view(keys[b]);
  });
  std::vector<std::uint16_t> sorted;
  sorted.reserve(positions.size());
  for (const std::uint16_t k : order) sorted.push_back(list.Slots[positions[k]]);
  // An area stands in NewList once: the Cursor entry is found again by its
  // record number.
  const std::uint16_t cursorSlot = list.Cursor <= list.Count ? list.Slots[list.Cursor] : 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    list.Slots[positions[k]] = sorted[k];
    if (sorted[k] == cursorSlot) list.Cursor = positions[k];
  }
  KeepCursorInView(list, lastRow);
  return EditOutcome{};
}

}  // namespace quorvel

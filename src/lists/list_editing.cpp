#include "lists/list_editing.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace quorvel {

namespace {

// Every slot value, record numbers and the two special values alike.
using SlotSet = std::bitset<0x10000>;

// The last visible entry is Top + LastRow - 6: a Cursor below it becomes the
// bottom visible row.
void ScrollDownToCursor(AreaList& list, int lastRow) {
  if (list.Cursor > list.Top + lastRow - 6) {
    list.Top = static_cast<std::uint16_t>(list.Cursor + 6 - lastRow);
  }
}

// A Cursor above the view becomes the top visible row.
void ScrollUpToCursor(AreaList& list) {
  if (list.Cursor < list.Top) list.Top = list.Cursor;
}

// Moves Slots[Cursor..Count] `count` places up, from the end, to make room
// at the Cursor. The marks stay at their indices.
void OpenGapAtCursor(AreaList& list, std::uint16_t count) {
  if (list.Cursor > list.Count) return;
  auto first = list.Slots.begin() + list.Cursor;
  auto last = list.Slots.begin() + list.Count + 1;
  std::copy_backward(first, last, last + count);
}

// MoveCursorDown on `list`, whichever pane is active.
void MoveCursorDownIn(AreaList& list, int lastRow) {
  if (list.Cursor < list.Count) ++list.Cursor;
  ScrollDownToCursor(list, lastRow);
}

// Opens a gap of `count` slots at the NewList Cursor for the caller to fill,
// as that many single inserts would: each lands before the Cursor entry and
// moves the Cursor down one, so the run keeps its order and the Cursor ends
// on the same entry, `count` indices further down. The NewList Cursor never
// stands beyond the dummy (DeleteSelected brings it back), so the run always
// lands inside the list. Returns the gap's start.
std::vector<std::uint16_t>::iterator InsertRunAtCursor(AreaList& list, std::uint16_t count,
                                                       int lastRow) {
  const auto gap = list.Slots.begin() + list.Cursor;
  if (count == 0) return gap;
  OpenGapAtCursor(list, count);
  list.Count = static_cast<std::uint16_t>(list.Count + count);
  list.Cursor = static_cast<std::uint16_t>(list.Cursor + count);
  ScrollDownToCursor(list, lastRow);
  return gap;
}

// Del with entries selected. One compacting pass gives what deleting the
// selected entries one by one from the end gives: the kept entries close up
// in their order, a selected dummy stays with one bell, and every mark up to
// the old Count ends as MarkNone (each removal leaves behind the dummy's
// mark, which the dummy's own turn, the first, has already cleared).
EditOutcome DeleteMarked(AreaLists& lists) {
  AreaList& oldList = lists.OldList;
  AreaList& newList = lists.NewList;
  const std::uint16_t startCount = newList.Count;
  SlotSet removed;
  std::uint16_t kept = 0;
  EditOutcome outcome;
  for (std::uint16_t i = 1; i <= startCount; ++i) {
    const std::uint16_t slot = newList.Slots[i];
    if (newList.Marks[i] == MarkSelected && slot != SlotLastDummy) {
      removed.set(slot);
      continue;
    }
    if (newList.Marks[i] == MarkSelected) {
      ++outcome.refused;
      ++outcome.bells;
    }
    newList.Slots[++kept] = slot;
  }
  outcome.deleted = static_cast<std::uint16_t>(startCount - kept);
  std::fill(newList.Marks.begin() + 1, newList.Marks.begin() + startCount + 1, MarkNone);
  newList.Count = kept;
  // Deleting an area re-opens it in the left pane.
  for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
    if (removed.test(oldList.Slots[i])) oldList.Marks[i] = MarkNone;
  }
  return outcome;
}

}  // namespace

void MoveCursorDown(AreaLists& lists, int lastRow) { MoveCursorDownIn(ActiveList(lists), lastRow); }

void MoveCursorUp(AreaLists& lists) {
  AreaList& list = ActiveList(lists);
  if (list.Cursor > 1) --list.Cursor;
  ScrollUpToCursor(list);
}

void MoveCursorPageUp(AreaLists& lists, int lastRow) {
  AreaList& list = ActiveList(lists);
  const int step = PageStep(lastRow);
  list.Cursor = list.Cursor > step ? static_cast<std::uint16_t>(list.Cursor - step) : 1;
  ScrollUpToCursor(list);
}

void MoveCursorPageDown(AreaLists& lists, int lastRow) {
  AreaList& list = ActiveList(lists);
  list.Cursor = static_cast<std::uint16_t>(std::min<int>(list.Cursor + PageStep(lastRow), list.Count));
  ScrollDownToCursor(list, lastRow);
}

void MoveCursorHome(AreaLists& lists) {
  AreaList& list = ActiveList(lists);
  list.Cursor = 1;
  list.Top = 1;
}

void MoveCursorEnd(AreaLists& lists, int lastRow) {
  ActiveList(lists).Cursor = ActiveList(lists).Count;
  MoveCursorDown(lists, lastRow);
}

void KeepCursorInView(AreaList& list, int lastRow) {
  ScrollDownToCursor(list, lastRow);
  ScrollUpToCursor(list);
}

AddResult AddEntry(AreaLists& lists, std::uint16_t oldIndex, int lastRow) {
  AreaList& oldList = lists.OldList;
  AreaList& newList = lists.NewList;
  if (newList.Count + 1 > MaxSlots) return AddResult::Full;
  if (oldList.Marks[oldIndex] == MarkTaken) return AddResult::Refused;
  const std::uint16_t area = oldList.Slots[oldIndex];
  const auto first = newList.Slots.begin() + 1;
  if (std::find(first, first + newList.Count, area) != first + newList.Count) {
    return AddResult::Refused;
  }
  OpenGapAtCursor(newList, 1);
  newList.Slots[newList.Cursor] = area;
  ++newList.Count;
  oldList.Marks[oldIndex] = MarkTaken;
  MoveCursorDownIn(newList, lastRow);
  return AddResult::Added;
}

EditOutcome AddSelected(AreaLists& lists, int lastRow) {
  AreaList& oldList = lists.OldList;
  AreaList& newList = lists.NewList;
  EditOutcome outcome;

  // The selected areas are collected first and go in with one shift of the
  // rest of NewList. A set of the slots already there stands in for the
  // comparison with every NewList entry, one area at a time.
  SlotSet inNewList;
  for (std::uint16_t i = 1; i <= newList.Count; ++i) inNewList.set(newList.Slots[i]);
  std::array<std::uint16_t, MaxSlots> run;
  std::uint16_t added = 0;
  const std::uint16_t room = static_cast<std::uint16_t>(MaxSlots - newList.Count);
  bool anySelected = false;

  for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
    if (oldList.Marks[i] != MarkSelected) continue;
    anySelected = true;
    if (added == room) {
      // Full: this and the later selected entries keep their mark.
      outcome.full = true;
      outcome.bells += 2;
      break;
    }
    const std::uint16_t area = oldList.Slots[i];
    if (inNewList.test(area)) {
      ++outcome.refused;
      ++outcome.bells;
      continue;
    }
    inNewList.set(area);
    run[added++] = area;
    oldList.Marks[i] = MarkTaken;
  }
  std::copy(run.begin(), run.begin() + added, InsertRunAtCursor(newList, added, lastRow));
  outcome.added = added;

  if (!anySelected) {
    // The Cursor entry's refusal is silent.
    switch (AddEntry(lists, oldList.Cursor, lastRow)) {
      case AddResult::Added: outcome.added = 1; break;
      case AddResult::Full: outcome.full = true; break;
      case AddResult::Refused: outcome.refused = 1; break;
    }
  }
  return outcome;
}

EditOutcome AddTheRest(AreaLists& lists, int lastRow) {
  AreaList& oldList = lists.OldList;
  AreaList& newList = lists.NewList;
  SlotSet inNewList;
  for (std::uint16_t i = 1; i <= newList.Count; ++i) inNewList.set(newList.Slots[i]);

  // The OldList indices of the areas left, by their old numbers.
  std::vector<std::uint16_t> left;
  for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
    if (!inNewList.test(oldList.Slots[i])) left.push_back(i);
  }
  if (left.empty()) return EditOutcome{.bells = 1};
  const auto numberOf = [&](std::uint16_t index) { return lists.Areas.AreaNumberOf(oldList.Slots[index]).value; };
  std::stable_sort(left.begin(), left.end(),
                   [&](std::uint16_t a, std::uint16_t b) { return numberOf(a) < numberOf(b); });

  std::vector<std::uint16_t> run;
  if (newList.Count == 1) {
    // Each area at the position of its number, empty entries between.
    // Start-up refuses a FILES.RA with an area numbered 0 among numbered
    // ones, which would have no position.
    const std::uint16_t highest = numberOf(left.back());
    if (numberOf(left.front()) == 0 || highest + 1u > MaxSlots) return EditOutcome{.full = true, .bells = 3};
    run.assign(highest, SlotEmpty);
    for (const std::uint16_t index : left) run[numberOf(index) - 1u] = oldList.Slots[index];
  } else {
    if (newList.Count + left.size() > std::size_t{MaxSlots}) return EditOutcome{.full = true, .bells = 3};
    for (const std::uint16_t index : left) run.push_back(oldList.Slots[index]);
  }
  for (const std::uint16_t index : left) oldList.Marks[index] = MarkTaken;
  const auto count = static_cast<std::uint16_t>(run.size());
  std::copy(run.begin(), run.end(), InsertRunAtCursor(newList, count, lastRow));
  return EditOutcome{.added = count};
}

EditOutcome DeleteEntry(AreaLists& lists, std::uint16_t newIndex) {
  AreaList& oldList = lists.OldList;
  AreaList& newList = lists.NewList;
  if (newIndex > newList.Count || newList.Slots[newIndex] == SlotLastDummy) {
    return EditOutcome{.refused = 1, .bells = 1};
  }
  const std::uint16_t area = newList.Slots[newIndex];
  for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
    if (oldList.Slots[i] == area) oldList.Marks[i] = MarkNone;
  }
  std::copy(newList.Slots.begin() + newIndex + 1, newList.Slots.begin() + newList.Count + 1,
            newList.Slots.begin() + newIndex);
  std::copy(newList.Marks.begin() + newIndex + 1, newList.Marks.begin() + newList.Count + 1,
            newList.Marks.begin() + newIndex);
  --newList.Count;
  return EditOutcome{.deleted = 1};
}

EditOutcome DeleteSelected(AreaLists& lists) {
  AreaList& newList = lists.NewList;
  // Not even the dummy: nothing that could be deleted.
  if (newList.Count == 0) return EditOutcome{.bells = 1};

  bool anySelected = false;
  for (std::uint16_t i = 1; i <= newList.Count && !anySelected; ++i) {
    anySelected = newList.Marks[i] == MarkSelected;
  }
  const EditOutcome outcome = anySelected ? DeleteMarked(lists) : DeleteEntry(lists, newList.Cursor);

  // A Cursor left beyond the dummy would make the next add or insert land
  // after it, outside what a save writes: bring it back onto the dummy.
  if (newList.Cursor > newList.Count) newList.Cursor = newList.Count;
  if (newList.Cursor < newList.Top) newList.Top = newList.Cursor;
  return outcome;
}

EditOutcome InsertEmpty(AreaLists& lists, int lastRow) {
  AreaList& newList = lists.NewList;
  if (newList.Count >= MaxSlots) return EditOutcome{.full = true, .bells = 3};
  OpenGapAtCursor(newList, 1);
  ++newList.Count;
  newList.Slots[newList.Cursor] = SlotEmpty;
  MoveCursorDownIn(newList, lastRow);
  return EditOutcome{.added = 1};
}

void InsertEmptyRun(AreaLists& lists, std::uint16_t count, int lastRow) {
  std::fill_n(InsertRunAtCursor(lists.NewList, count, lastRow), count, SlotEmpty);
}

void ToggleMark(std::uint8_t& mark) {
  if (mark == MarkNone) {
    mark = MarkSelected;
  } else if (mark == MarkSelected) {
    mark = MarkNone;
  }
}

void ToggleMarkAtCursor(AreaLists& lists) {
  AreaList& list = ActiveList(lists);
  if (list.Cursor <= list.Count) ToggleMark(list.Marks[list.Cursor]);
}

void ClearMarks(AreaLists& lists) {
  AreaList& list = ActiveList(lists);
  std::fill(list.Marks.begin() + 1, list.Marks.begin() + list.Count + 1, MarkNone);
}

void MarkAll(AreaLists& lists) {
  AreaList& list = ActiveList(lists);
  for (std::uint16_t i = 1; i <= list.Count; ++i) {
    if (list.Marks[i] == MarkNone && list.Slots[i] != SlotLastDummy) list.Marks[i] = MarkSelected;
  }
}

std::uint32_t CountAreasLeftOut(const AreaLists& lists) {
  std::vector<bool> inNewList(SlotEmpty, false);
  for (std::uint32_t i = 1; i <= lists.NewList.Count; ++i) {
    const std::uint16_t slot = lists.NewList.Slots[i];
    if (slot < SlotEmpty) inNewList[slot] = true;
  }
  std::uint32_t dropped = 0;
  for (std::uint32_t i = 1; i <= lists.OldList.Count; ++i) {
    if (!inNewList[lists.OldList.Slots[i]]) ++dropped;
  }
  return dropped;
}

}  // namespace quorvel

#pragma once
// Every change the operator makes to the two area lists: the cursor
// movements of the command loop, adding OldList areas to NewList, deleting
// NewList entries, inserting empty areas and the marks. The operations only
// change the lists: what they could not carry out as asked comes back in
// their outcome, and the command loop rings its bells.
//
// `lastRow` is the screen's LastRow when the key came: a pane shows the
// entries Top to Top + lastRow - 6, and an operation that moves a Cursor
// down scrolls its view only as far as it must to keep the Cursor shown.

#include <cstdint>

#include "areas/area_list.h"

namespace quorvel {

// The number of entries by which PgUp and PgDn move the Cursor: the list
// rows on screen plus one, 20 on 25 rows and more on a taller screen.
inline constexpr int PageStep(int lastRow) { return lastRow - 5 + 1; }

enum class AddResult { Added, Full, Refused };

// What an editing operation did to NewList, and the bells that tell the
// operator what it could not do.
struct EditOutcome {
  std::uint16_t added = 0;    // entries put into NewList
  std::uint16_t deleted = 0;  // entries taken out of NewList
  // Areas not added because NewList already holds them, or the dummy,
  // which is never deleted.
  std::uint16_t refused = 0;
  bool full = false;  // NewList had no room for what was asked
  int bells = 0;
  bool operator==(const EditOutcome&) const = default;
};

// Movement on the active list. Top follows the Cursor only as far as needed
// to keep it on one of the LastRow - 5 visible rows; nothing wraps around.
void MoveCursorDown(AreaLists& lists, int lastRow);
void MoveCursorUp(AreaLists& lists);
void MoveCursorPageUp(AreaLists& lists, int lastRow);
void MoveCursorPageDown(AreaLists& lists, int lastRow);
void MoveCursorHome(AreaLists& lists);
void MoveCursorEnd(AreaLists& lists, int lastRow);
// After the screen's height has changed: Top moves only as far as needed to
// bring the Cursor onto one of the LastRow - 5 rows now shown.
void KeepCursorInView(AreaList& list, int lastRow);

// Puts OldList entry `oldIndex` (1 to OldList.Count) into NewList just before
// the NewList Cursor entry; the Cursor stays on that entry.
AddResult AddEntry(AreaLists& lists, std::uint16_t oldIndex, int lastRow);
// Enter: every selected OldList entry, in OldList order, or the OldList
// Cursor entry when none is selected. A selected area that NewList already
// holds is refused with a bell; a full NewList stops it with two bells, and
// this and the later selected entries keep their mark. The Cursor entry
// alone is refused or finds the list full without a bell.
EditOutcome AddSelected(AreaLists& lists, int lastRow);

// F4: every OldList area that NewList does not hold yet goes in just before
// the NewList Cursor entry, in the order of the old area numbers, and is
// taken; the Cursor stays on its entry. Into a NewList that holds only its
// dummy every number from 1 to the highest area number that no area bears
// becomes an empty entry, so that each area keeps its number. Three bells,
// and nothing added, when the list would pass MaxSlots entries; one bell
// when no area is left to add.
EditOutcome AddTheRest(AreaLists& lists, int lastRow);

// Removes NewList entry `newIndex`; the concluding dummy can never go, and
// an index beyond Count or the dummy is refused with a bell.
EditOutcome DeleteEntry(AreaLists& lists, std::uint16_t newIndex);
// Del: every selected NewList entry, or the Cursor entry when none is. A
// selected dummy is refused with a bell and loses its mark.
EditOutcome DeleteSelected(AreaLists& lists);

// Ins: one empty area just before the NewList Cursor entry, whichever pane
// is active; three bells, and nothing else, when NewList is full.
EditOutcome InsertEmpty(AreaLists& lists, int lastRow);
// `count` empty areas at once, exactly as `count` calls of InsertEmpty; the
// caller makes sure they fit.
void InsertEmptyRun(AreaLists& lists, std::uint16_t count, int lastRow);

void ToggleMark(std::uint8_t& mark);
void ToggleMarkAtCursor(AreaLists& lists);
void ClearMarks(AreaLists& lists);
// The number of OldList areas whose record is not in NewList: the areas a
// save of the new list would drop.
std::uint32_t CountAreasLeftOut(const AreaLists& lists);

// "+": selects every entry of the active list that Space could select, as
// if it were marked one by one: in OldList every area not yet taken, in
// NewList every entry but the concluding dummy. Cursor and Top stay.
void MarkAll(AreaLists& lists);

}  // namespace quorvel

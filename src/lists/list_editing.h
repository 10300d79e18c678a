#pragma once
// Every change the operator makes to the two area lists: the cursor
// movements of the command loop, adding OldList areas to NewList, deleting
// NewList entries, inserting empty areas and the marks. A key that cannot be
// carried out as asked rings the bell (byte 7 to the console).

#include <cstdint>

#include "lists/editor_state.h"

namespace quorvel {

// The number of entries by which PgUp and PgDn move the Cursor.
inline constexpr int PageStep = 20;

enum class AddResult { Added, Full, Refused };

// Movement on the active list. Top follows the Cursor only as far as needed
// to keep it on one of the LastRow - 5 visible rows; nothing wraps around.
void MoveCursorDown(EditorState& state);
void MoveCursorUp(EditorState& state);
void MoveCursorPageUp(EditorState& state);
void MoveCursorPageDown(EditorState& state);
void MoveCursorHome(EditorState& state);
void MoveCursorEnd(EditorState& state);
// After the screen's height has changed: Top moves only as far as needed to
// bring the Cursor onto one of the LastRow - 5 rows now shown.
void KeepCursorInView(AreaList& list, int lastRow);

// Puts OldList entry `oldIndex` (1 to OldList.Count) into NewList just before
// the NewList Cursor entry; the Cursor stays on that entry.
AddResult AddEntry(EditorState& state, std::uint16_t oldIndex);
// Enter: every selected OldList entry, in OldList order, or the OldList
// Cursor entry when none is selected.
void AddSelected(EditorState& state);

// Removes NewList entry `newIndex`; the concluding dummy can never go.
void DeleteEntry(EditorState& state, std::uint16_t newIndex);
// Del: every selected NewList entry, or the Cursor entry when none is.
void DeleteSelected(EditorState& state);

// Ins: one empty area just before the NewList Cursor entry.
void InsertEmpty(EditorState& state);
// `count` empty areas at once, exactly as `count` calls of InsertEmpty with
// the right pane active; the caller makes sure they fit.
void InsertEmptyRun(EditorState& state, std::uint16_t count);

void ToggleMark(std::uint8_t& mark);
void ToggleMarkAtCursor(EditorState& state);
void ClearMarks(EditorState& state);
// The number of OldList areas whose record is not in NewList: the areas a
// save of the new list would drop.
std::uint32_t CountAreasLeftOut(const AreaLists& lists);

// "+": selects every entry of the active list that Space could select, as
// if it were marked one by one: in OldList every area not yet taken, in
// NewList every entry but the concluding dummy. Cursor and Top stay.
void MarkAll(EditorState& state);

}  // namespace quorvel

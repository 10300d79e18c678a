#pragma once
// The keys that re-order NewList in place: the selected entries (or the
// Cursor entry) one place up or down, the selected entries moved to the
// Cursor, and the areas sorted by name. Marks go with their entries; the
// concluding dummy never moves. Each acts whichever pane is active: the
// command loop offers them in the right pane only.

#include "areas/area_list.h"
#include "lists/list_editing.h"

namespace quorvel {

// F5 and F6: the selected NewList entries, or the Cursor entry when none is
// selected, one place up or down, keeping their order; the entries they
// pass take the places they leave. The Cursor follows its entry, the view
// as far as needed. One bell, and nothing moves, for a move past the first
// entry, onto the dummy, or of the dummy.
EditOutcome MoveMarkedUp(AreaLists& lists, int lastRow);
EditOutcome MoveMarkedDown(AreaLists& lists, int lastRow);

// F7: the selected NewList entries, in their order, taken out and put back
// just before the Cursor entry, still selected; the Cursor goes to the
// first of them. One bell, and nothing moves, with nothing selected, with
// the Cursor on a selected entry or beyond the last entry, and with the
// dummy selected.
EditOutcome MoveMarkedHere(AreaLists& lists, int lastRow);

// F9: the areas among the selected NewList entries, or every area of
// NewList when none is selected, sorted by name among the positions they
// hold: ASCII order with letters of either case alike, equal names in the
// order they had. Empty entries and the dummy keep their positions, and so
// do the marks. The Cursor follows its entry.
EditOutcome SortByName(AreaLists& lists, int lastRow);

}  // namespace quorvel

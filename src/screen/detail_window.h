#pragma once
// The detail window of Tab: the data of the active pane's cursor entry,
// drawn over the main screen until a key is pressed.

#include "lists/editor_state.h"
#include "ra/ra_files.h"

namespace quorvel {

// With no entry under the active list's Cursor: one bell, no window, and no
// key is read.
void ShowDetailWindow(const EditorState& editor, RaFiles& ra);

}  // namespace quorvel

#pragma once
// The prompts of the command loop, all on the prompt row of the main screen:
// the abort question (Esc), the count of empty areas to insert (Backspace),
// and the question before a save (F10), below the window of what it will do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/program_state.h"
#include "screen/preview_window.h"

namespace quorvel {

// "Abort ? (Y/n)": waits for N, Y, n or y and echoes it upper-cased. True
// when the answer is Y.
bool AskAbort(ProgramState& state);

// Offers the free room of NewList, reads a line and inserts that many empty
// areas at the NewList Cursor; any other answer is refused with a message
// that waits for one key byte.
void AskInsertCount(ProgramState& state);

// The question F10 asks before every save, by what the new list holds:
// "The new list holds no area: all <n> areas will be dropped. Save ? (y/N)"
// with no area in it, "<n> area(s) not in the new list will be dropped.
// Save ? (y/N)" when areas of the old list are left out, else "Save the new
// order of <n> areas ? (y/N)" (empty entries not counted).
std::string SaveQuestion(const AreaLists& lists);

// Asks `question` on the prompt row, with `window` above it (what the save
// will do), while the bottom row shows where the save writes (" File base:
// <fileBase>"). Up, Down, PgUp, PgDn, Home and End scroll the window's rows.
// True for y or Y; false for n, N, Esc and Enter. Every other key is
// ignored, an extended key whole. `drawBelow` draws the screen the question
// stands on: on a new size of the terminal, with the window (at the rows it
// shows) and the question over it, and once more after the answer, without
// them.
bool AskSave(ProgramState& state, PreviewWindow& window, std::string_view question, std::string_view fileBase,
             const std::function<void()>& drawBelow);

// "The new order is the old one: nothing to save." on the prompt row, until
// a key is pressed.
void ShowNothingToSave(ProgramState& state);

// The typed count as a whole number: leading blanks, an optional sign, then
// decimal digits or $ and hexadecimal digits, and nothing after them. No
// value when the text is not such a number. Values beyond the range of the
// result are held at its limit, which no free room ever reaches.
std::optional<std::int64_t> ParseCount(std::string_view text);

}  // namespace quorvel

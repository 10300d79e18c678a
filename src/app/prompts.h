#pragma once
// The prompts of the command loop, all on the prompt row of the main screen
// and all standing there through a resize (screen_prompt.h): the abort
// question (Esc), the count of empty areas to insert (Backspace), Find
// (F3), and the question before a save (F10), below the window of what it
// will do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/editor_screen.h"
#include "screen/preview_window.h"

namespace quorvel {

// `question` and two blanks on the prompt row, the cursor on the second
// blank; waits for one of the bytes of `answers`, ignoring every other
// without echo or bell, and echoes it upper-cased. Returns it upper-cased.
char AskQuestion(EditorScreen& screen, std::string_view question, std::string_view answers);

// "Abort ? (Y/n)": waits for N, Y, n or y and echoes it upper-cased. True
// when the answer is Y.
bool AskAbort(EditorScreen& screen);

// Offers the free room of NewList, reads a line and inserts that many empty
// areas at the NewList Cursor; any other answer is refused with a message
// that says why and waits for one key byte: "Aborted: not a number from 1
// to <room>." or, with no room at all, "Aborted: the new list is full.".
void AskInsertCount(EditorScreen& screen);

// F3: "Find: " and the last text searched for on the prompt row. Characters
// 32 to 126 are typed, at most MaxFindText, Backspace takes one back; Esc
// leaves the last text as it was, Enter with an empty text does nothing.
// Enter with a text searches the active list (FindAndMoveCursor) and keeps
// the text for the next F3. Returns the bells to ring.
int AskFind(EditorScreen& screen);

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
// ignored, an extended key whole. On a new size of the terminal the screen
// is drawn anew with the window (at the rows it shows) and the question over
// it; after the answer the screen is drawn once more, without them.
bool AskSave(EditorScreen& screen, PreviewWindow& window, std::string_view question, std::string_view fileBase);

// "The new order is the old one: nothing to save." on the prompt row, until
// a key is pressed.
void ShowNothingToSave(EditorScreen& screen);

// The typed count as a whole number: leading blanks, an optional sign, then
// decimal digits or $ and hexadecimal digits, and nothing after them. No
// value when the text is not such a number. Values beyond the range of the
// result are held at its limit, which no free room ever reaches.
std::optional<std::int64_t> ParseCount(std::string_view text);

}  // namespace quorvel

#pragma once
// The answer to an F10 whose save cannot begin, over the main screen: one
// bell, "Cannot save: <name> <reason>" on the prompt row, "Nothing has been
// changed.  Press any key..." on the key-hint row, and one key awaited.

#include <string>
#include <string_view>

#include "platform/console/text_console.h"

namespace quorvel {

// The prompt row's text in `width` columns: "Cannot save: ", the name, a
// blank and the reason; an empty name leaves the reason alone. Where the
// row cannot hold it all, the reason's closing " (DOS error n)" goes first;
// then the name is shortened in its middle. A name with a part in double
// quotes (an area's name, as in `MoveArea 2 of "Games":`) is shortened
// within the quotes, its number and the words around them kept; any other
// name is a path, shortened as the detail line shortens one, so that its
// last part, the directory's or file's own name, stays whole.
std::string CannotSaveText(std::string_view name, std::string_view reason, int width);
// "Cannot save: <lead> <path>", for a refusal whose name comes last ("another
// QUORVEL is saving into /srv/ra/FILEBASE"): the lead whole, the path
// shortened as above.
std::string CannotSaveTextNameLast(std::string_view lead, std::string_view path, int width);
// A path in at most `room` columns, shortened as above: its last part whole
// where the room holds it.
std::string ShortenedPathName(std::string_view path, int room);

void ShowCannotSave(TextConsole& console, std::string_view name, std::string_view reason);
void ShowCannotSaveNameLast(TextConsole& console, std::string_view lead, std::string_view path);

}  // namespace quorvel

#pragma once
// The answer to an F10 whose save cannot begin, over the main screen: one
// bell, "Cannot save: <name> <reason>" on the prompt row, "Nothing has been
// changed.  Press any key..." on the key-hint row, and one key awaited.

#include <string>
#include <string_view>

#include "platform/console/text_console.h"

namespace quorvel {

// The prompt row's text in `width` columns. A name too long for the row is
// shortened in its middle, as the detail line shortens a path, so that its
// last part, the directory's or file's own name, stays visible.
std::string CannotSaveText(std::string_view name, std::string_view reason, int width);
// "Cannot save: <lead> <name>", for a refusal whose name comes last ("another
// QUORVEL is saving into /srv/ra/FILEBASE"), the name shortened as above.
std::string CannotSaveTextNameLast(std::string_view lead, std::string_view name, int width);

void ShowCannotSave(TextConsole& console, std::string_view name, std::string_view reason);
void ShowCannotSaveNameLast(TextConsole& console, std::string_view lead, std::string_view name);

}  // namespace quorvel

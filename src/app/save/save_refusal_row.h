#pragma once
// A refusal of F10, or of a save that stopped before its first change, on
// the prompt row over the screen (cannot_save_message.h): its name and its
// reason as the checks give them. A refusal that names nothing (an error
// met on the way, "internal error: <what>") is fitted to the row here: its
// closing " (DOS error n)" goes first, then its middle, so that its start
// and its end stay.

#include "platform/console/text_console.h"
#include "platform/failure.h"

namespace quorvel {

void ShowSaveRefusal(TextConsole& console, const Failure& refusal);

// The reason of such a refusal in `room` columns.
std::string FittedReason(std::string reason, std::size_t room);

}  // namespace quorvel

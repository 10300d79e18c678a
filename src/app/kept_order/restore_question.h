#pragma once
// The question at start-up when an order kept from an earlier run was built
// on this FILES.RA: "Restore the new order of <n> entries kept at
// <YYYY-MM-DD HH:MM> ? (Y/n)", drawn as the abort question is, over the
// main screen.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/editor_screen.h"
#include "app/program_state.h"

namespace quorvel {

// The question's text; `keptAt` as QUORVEL.ORD holds it, with its seconds.
std::string RestoreQuestion(std::size_t entries, std::string_view keptAt);

// Waits for Y, y, N or n and echoes it upper-cased; every other key is
// ignored, an extended key whole. True for Y.
bool AskRestore(ProgramState& state, EditorScreen& screen, std::size_t entries, std::string_view keptAt);

}  // namespace quorvel

#pragma once
// F10: FILES.RA becomes FILES.BAK, a new FILES.RA is written in the order of
// the New Area Listing, and every area's file-database files follow it to its
// new number.

#include "startup/program_state.h"

namespace quorvel {

void SaveNewOrder(ProgramState& state);

}  // namespace quorvel

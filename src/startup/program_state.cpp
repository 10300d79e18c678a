/*
 * Reads one area record by its 1-based slot, so slot 1 seeks to record 0; the two marker slots
 * leave FilesFile untouched.
 */
#include "startup/program_state.h"

namespace quorvel {

AreaRecord ReadAreaRecord(ProgramState& state, std::uint16_t slot, DosFiles::Where where) {
  AreaRecord record{};
  if (slot == SlotEmpty || slot == SlotLastDummy) return record;
  state.Files.SeekRecord(state.FilesFile, static_cast<std::uint32_t>(slot) - 1u, where);
  state.Files.ReadRecord(state.FilesFile, record, where);
  return record;
}

}  // namespace quorvel

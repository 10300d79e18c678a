#pragma once
// FILES.RDX, RA's index from area number to record, in the RA home beside
// FILES.RA: one word per area number, entry n - 1 the record number (from 1)
// of the area whose AreaNum is n, or 0 where no area has that number,
// running to the highest number in use.

#include <cstdint>
#include <vector>

namespace quorvel {

// FILES.RDX after a save, where the area at position k has number k: for k
// from 1 to the last position that holds an area, the word k, or 0 where
// position k is empty. `holdsArea[k - 1]` tells position k. No area gives
// an empty file.
std::vector<std::uint8_t> FilesRdxForNewOrder(const std::vector<bool>& holdsArea);

}  // namespace quorvel

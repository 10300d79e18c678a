/*
 * Builds the index image in memory, one little-endian word per position, once the empty tail is
 * dropped: used, empty, used, empty gives three words, 1, 0, 3.
 */
#include "ra/files_rdx.h"

#include "ra/little_endian.h"

namespace quorvel {

std::vector<std::uint8_t> FilesRdxForNewOrder(const std::vector<bool>& holdsArea) {
  std::size_t last = holdsArea.size();
  while (last > 0 && !holdsArea[last - 1]) --last;
  std::vector<std::uint8_t> bytes(2 * last, 0);
  for (std::size_t k = 1; k <= last; ++k) {
    if (holdsArea[k - 1]) WriteWord(bytes, 2 * (k - 1), static_cast<std::uint16_t>(k));
  }
  return bytes;
}

}  // namespace quorvel

/*
 * Gathers short reads until the block is full or the file ends.
 */
#include "writeback/whole_blocks.h"

namespace quorvel {

std::size_t FillBlock(DosFiles& files, DosFile& file, std::span<std::uint8_t> block) {
  std::size_t filled = 0;
  while (filled < block.size()) {
    const std::size_t read = files.ReadBytes(file, block.subspan(filled));
    // At the file's end nothing more comes; without this break the loop would spin.
    if (read == 0) break;
    filled += read;
  }
  return filled;
}

}  // namespace quorvel

#pragma once
// A file read and written in whole blocks, as the save reads and writes
// USERS.BBS, CONFIG.RA and QUORVEL.MAP: each block read filled to its end
// but the last, whatever the host hands over in one read. Blocks are written
// with DosFiles::WriteAll, which makes a short write fatal. Every failure is
// fatal, as in the save.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/files/dos_files.h"

namespace quorvel {

// Fills `block` from the file's position on; returns how much it holds,
// less than all of it only at the file's end.
std::size_t FillBlock(DosFiles& files, DosFile& file, std::span<std::uint8_t> block);

// Hands each block of the rest of the file to `take`, with the offset of its
// first byte from where the reading began.
template <typename Take>
void ReadInBlocks(DosFiles& files, DosFile& file, std::span<std::uint8_t> block, Take&& take) {
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t filled = FillBlock(files, file, block);
    if (filled == 0) return;
    take(block.first(filled), offset);
    offset += filled;
    if (filled < block.size()) return;
  }
}

}  // namespace quorvel

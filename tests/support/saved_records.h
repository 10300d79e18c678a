#pragma once
// What a save must write, worked out from the old FILES.RA alone: the
// records of the new FILES.RA and FILES.RDX, for the save tests in-process
// and under a pseudo-terminal.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::testing {

inline constexpr std::uint16_t EmptyEntry = 0xFFFE;

std::uint16_t WordAt(const std::string& bytes, std::size_t offset);
void PutWordAt(std::string& bytes, std::size_t offset, std::uint16_t value);

// Whether a FILES.RA numbers its areas: a record in use has an AreaNum.
bool NumbersAreas(const std::string& filesRa);
// The area number of record `v` (from 1) of `filesRa`.
std::uint16_t OldAreaNumber(const std::string& filesRa, std::uint16_t v);

// The new number of the area that old area number `number` named after a
// save of `entries` (old record numbers, EmptyEntry for an empty one): its
// new position, or 0 where it is gone or never was.
std::uint16_t ExpectedReference(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                                std::uint16_t number);

// Record k (from 0) of the new FILES.RA after a save of `entries`: the old
// record, or zeros; MoveArea and UploadArea at the new positions of the
// areas they named (UploadArea 0 where that area is gone); in a file that
// numbers its areas AreaNum k + 1, else 0 as it was.
std::string ExpectedRecord(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                           std::size_t k);

// QUORVEL.MAP after that save, begun at `savedAt`: the two comment lines,
// then each area in use of the old file with its old and new number.
std::string ExpectedAreaMap(const std::string& oldRa, const std::vector<std::uint16_t>& entries,
                            const std::string& savedAt);

// USERS.BBS after that save: each whole record's FileArea (offset 955) as
// ExpectedReference has it, every other byte as it was.
std::string ExpectedUsersBbs(const std::string& oldUsers, const std::string& oldRa,
                             const std::vector<std::uint16_t>& entries);

// FILES.RDX after that save: word k for each position k up to the last that
// holds an area, 0 for an empty one.
std::string ExpectedFilesRdx(const std::vector<std::uint16_t>& entries);

}  // namespace quorvel::testing

#pragma once
// F2: an empty "!.n" file in the directory of every selected area.

#include <cstdint>
#include <string>

#include "areas/area_list.h"
#include "ra/ra_files.h"

namespace quorvel {

// The semaphores that could not be made: the first of them, by its DOS
// name, and why; and how many in all.
struct SemaphoresNotMade {
  std::string name;
  std::string cause;
  std::uint32_t count = 0;
};

// Every selected area of OldList, in list order, gets its file; one that
// cannot be made (a directory that is not there, a drive not mapped, a disk
// that refuses it) is counted and the others still get theirs. The first
// selected area without a path ends the whole command, as it always has.
SemaphoresNotMade MakeSemaphores(RaFiles& ra, const AreaLists& lists);

}  // namespace quorvel

#pragma once
// F2: an empty "!.n" file in the directory of every selected area.

#include "areas/area_list.h"
#include "ra/ra_files.h"

namespace quorvel {

void MakeSemaphores(RaFiles& ra, const AreaLists& lists);

}  // namespace quorvel

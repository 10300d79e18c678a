#pragma once
// The checks of the numbers that name areas and must follow them to the new
// order, from the plan and the area model alone: no disk is read.

#include "platform/failure.h"

namespace quorvel {

struct CheckContext;

// Every MoveArea can follow its area to the new order, in either layout: 0
// would turn "move expired files there" into "delete them", and the old
// number would send them to whichever area bears it after the save. The
// row names the number first, then the first such area, then whether its
// area is left out of the new order or no area bears the number, and how
// many more areas are refused with it.
Problem CheckAreaReferences(CheckContext& context);
// CONFIG.RA as read again for the plan, and its FailedScanArea: 0 or a kept
// area. One left out, or naming no area, is refused: the uploads that fail
// the scan would go to an area of another number, or to none.
Problem CheckFailedScanArea(CheckContext& context);

}  // namespace quorvel

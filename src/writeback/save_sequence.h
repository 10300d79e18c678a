#pragma once
// F10: FILES.RA becomes FILES.BAK, a new FILES.RA is written in the order of
// the New Area Listing, and every area's file-database files follow it to its
// new number.

#include "lists/area_list.h"
#include "platform/text_console.h"
#include "ra/ra_files.h"

namespace quorvel {

void SaveNewOrder(TextConsole& console, RaFiles& ra, const AreaList& newList);

}  // namespace quorvel

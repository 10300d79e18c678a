#pragma once
// The last step of a save, and of a completion: before the journal goes,
// what the save leaves is checked against what its journal records.
// FILES.RA, FILES.RDX, USERS.BBS, CONFIG.RA and QUORVEL.MAP by the size and
// CRC-32 their entries hold; every copy of the copy pass by the size its
// batch's line holds (no copy is read again); and no live file-database file
// under a number that no area of the new order takes. A file that is
// missing is made again from the journal and the .BAK files, and its row
// says so; one that is there and differs is never written over: the save
// halts, its journal kept.

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

void RunCheckEndState(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel

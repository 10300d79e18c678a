#pragma once
// The save's last step: the order it saved is no longer the order being
// built, and QUORVEL.ORD goes from the RA home. A completion takes it too.
// It changes nothing the journal must know of, and runs again after any
// stop; a QUORVEL.ORD that cannot be removed stays, and the save goes on.

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

void RunRemoveKeptOrder(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel

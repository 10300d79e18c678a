/*
 * Hands the removal the run's file layer and RA home, ignoring the step row.
 */
#include "writeback/steps/kept_order_removal.h"

#include "writeback/kept_order/kept_order_file.h"
#include "writeback/save_run.h"

namespace quorvel {

void RunRemoveKeptOrder(SaveRun& run, const SaveStepRow&) { RemoveKeptOrderFile(run.ra.Files, run.plan.raHome); }

}  // namespace quorvel

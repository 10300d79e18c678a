#pragma once
// CONFIG.RA after a save: FailedScanArea, the file area that receives the
// uploads that fail the virus scan, follows its area to the new order. Where
// its number changes CONFIG.RA is rewritten, those two bytes alone, in the
// two steps of a kept file (kept_file_steps.h): CONFIG.BAK kept, then
// CONFIG.RA replaced. Where it is 0 or keeps its number, CONFIG.RA is not
// touched, and may be read-only.

#include <string>

#include "writeback/steps/kept_file_steps.h"

namespace quorvel {

struct SavePlan;
struct SaveRun;
struct SaveStepRow;

// CONFIG.RA as its rows keep and replace it. FailedScanArea is taken from
// the bytes kept: an area that is not in the new order there (CONFIG.RA
// edited while the save ran) halts the save before CONFIG.BAK is made.
extern const KeptFile ConfigRaFile;

// The rows' test and directory: the RA home, where FailedScanArea changes.
bool ConfigRaChanges(const SavePlan& plan);
std::string ConfigRaDirectory(const SavePlan& plan);

// The save's steps.
void RunKeepConfigRa(SaveRun& run, const SaveStepRow& row);
void RunReplaceConfigRa(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel

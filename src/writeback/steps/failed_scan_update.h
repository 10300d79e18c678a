#pragma once
// CONFIG.RA after a save: FailedScanArea, the file area that receives the
// uploads that fail the virus scan, follows its area to the new order. Where
// its number changes CONFIG.RA is rewritten, those two bytes alone, in the
// two steps of a kept file (kept_file_steps.h): CONFIG.BAK kept, then
// CONFIG.RA replaced. Where it is 0 or keeps its number, CONFIG.RA is not
// touched, and may be read-only.

#include <string>

#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

inline constexpr char ConfigRaName[] = "CONFIG.RA";
inline constexpr char ConfigBakName[] = "CONFIG.BAK";
inline constexpr char ConfigRaTempName[] = "CONFIGRA.$$$";

// CONFIG.RA read again as the save is planned, into ra.Config, so that an
// edit made since start-up (after a refusal, say) counts. A failure is kept
// in plan.failedScan for the checks to refuse, and ra.Config stays.
void ReadConfigRaAgain(RaFiles& ra, SavePlan& plan);

// Fills plan.failedScan from ra.Config and the plan's positions, and looks
// at CONFIG.RA in the RA home where it is to be rewritten. Only reads.
void PlanFailedScanArea(RaFiles& ra, SavePlan& plan);

// The rows' test and directory.
bool ConfigRaChanges(const SavePlan& plan);
std::string ConfigRaDirectory(const SavePlan& plan);

// The save's steps. FailedScanArea is taken from the bytes kept: an area
// that is not in the new order there (CONFIG.RA edited while the save ran)
// halts the save before CONFIG.BAK is made.
void RunKeepConfigRa(SaveRun& run, const SaveStepRow& row);
void RunReplaceConfigRa(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel

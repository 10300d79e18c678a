#pragma once
// USERS.BBS after a save: every user's current file area (FileArea) follows
// its area to the new order. The file lies in the directory that CONFIG.RA's
// MsgBasePath names; it is rewritten only where some user's area changes,
// in the two steps of a kept file (kept_file_steps.h): USERS.BAK kept, then
// USERS.BBS replaced.

#include <string>

#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

inline constexpr char UsersBbsName[] = "USERS.BBS";
inline constexpr char UsersBakName[] = "USERS.BAK";
inline constexpr char UsersBbsTempName[] = "USERSBBS.$$$";

// Fills plan.users from the disk: the message base's directory as
// MsgBasePath names it, within its 60 characters and with a backslash
// appended where it has none; USERS.BBS in it, read up to the first user
// whose FileArea changes (how many do is counted as the file is rewritten).
// Only reads; what it could not find or read is left for the checks to
// refuse. Expects the plan's positions.
void PlanUsersBbs(RaFiles& ra, SavePlan& plan);

// The rows' test and directory.
bool UsersBbsChanges(const SavePlan& plan);
std::string UsersBbsDirectory(const SavePlan& plan);

// The save's steps.
void RunKeepUsersBbs(SaveRun& run, const SaveStepRow& row);
void RunReplaceUsersBbs(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel

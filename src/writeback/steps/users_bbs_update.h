#pragma once
// USERS.BBS after a save: every user's current file area (FileArea) follows
// its area to the new order. The file lies in the directory that CONFIG.RA's
// MsgBasePath names; it is rewritten only where some user's area changes,
// in the two steps of a kept file (kept_file_steps.h): USERS.BAK kept, then
// USERS.BBS replaced.

#include <string>

#include "writeback/steps/kept_file_steps.h"

namespace quorvel {

struct SavePlan;
struct SaveRun;
struct SaveStepRow;

// USERS.BBS as its rows keep and replace it.
extern const KeptFile UsersBbsFile;

// The rows' test and directory: the message base, where some user's area
// changes.
bool UsersBbsChanges(const SavePlan& plan);
std::string UsersBbsDirectory(const SavePlan& plan);

// The save's steps.
void RunKeepUsersBbs(SaveRun& run, const SaveStepRow& row);
void RunReplaceUsersBbs(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel

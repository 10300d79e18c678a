#pragma once
// The reports of a start that cannot go on, in the manner of the original
// report for a CONFIG.RA or FILES.RA that does not open: a bell, "aborted
// !!!", the lines that say why, and exit code 1. Nothing has been touched.

#include <string>
#include <vector>

#include "app/program_state.h"

namespace quorvel {

// A start that cannot go on (a FILES.RA that the lists cannot hold, an RA
// home another program works on, a journal that cannot be trusted, a file
// base that is not there) is refused before anything is touched: the lines
// of `why`, exit code 1, `errorLine` for standard error.
[[noreturn]] void RefuseToStart(ProgramState& state, const std::vector<std::string>& why,
                                const std::string& errorLine);
[[noreturn]] void RefuseToStart(ProgramState& state, const std::string& why);

// The report on the console names `name`, the full name tried; `cause`, the
// line of OpenFailureLine, goes to standard error once the terminal is
// restored. Where the name lies on a drive that no QUORVEL_DRIVE_<letter>
// maps, `reason` ("drive C: is not mapped (set QUORVEL_DRIVE_C)") stands on
// a row of its own before the solution, which would otherwise send the
// sysop to the RA variable he has set.
[[noreturn]] void ReportOpenFailure(ProgramState& state, const std::string& name,
                                   const std::string& cause, const std::string& reason);
// "quorvel: open <host path tried>: <reason>".
std::string OpenFailureLine(const DosFile& file, const std::string& reason);

}  // namespace quorvel

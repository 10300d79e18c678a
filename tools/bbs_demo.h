#pragma once
// The demo that scripts/demo.sh starts: the file areas of a BBS of the early
// 1990s, with the users, the message base and the quarantine area of a
// system that has been running for a while.

#include "demo_ra_system.h"

namespace quorvel::demo {

// The name of the area whose number CONFIG.RA names as FailedScanArea.
inline constexpr const char* BbsDemoQuarantineArea = "Failed Virus Scan (Sysop Only)";

// Lays the demo out on drive C: (options.driveC must be set): FILES.RA in
// the RA home C:\RA, the areas numbered apart from their positions in
// places, as after moving areas in RA's set-up; uploads of several areas go
// to "New Uploads", the expired files of some move to an archive area; the
// message base C:\RA\MSGBASE\ with a USERS.BBS whose users sit in various
// areas (some in old or obsolete ones, some in none); FailedScanArea names
// the quarantine area. The other options (seed, file sizes, ...) are kept.
void SetUpBbsDemo(DemoOptions& options);

}  // namespace quorvel::demo

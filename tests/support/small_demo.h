#pragma once
// A small demo RA system for the save's tests: records 1 to 6, record 4 not
// in use (OldList holds 1, 2, 3, 5, 6); small files, the text files three
// copy blocks long; every area's directory made.

#include "demo_ra_system.h"

namespace quorvel::testing {

inline demo::DemoOptions SmallDemo() {
  demo::DemoOptions options;
  options.records = 6;
  options.useDefaultUnused = false;
  options.unusedRecords = {4};
  options.hdrBytes = 300;
  options.idxBytes = 90;
  options.txtBytes = 2 * 8192 + 100;
  options.createAreaDirectories = true;
  return options;
}

}  // namespace quorvel::testing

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

// The smallest system that meets every case of a stopped save, for the
// sweeps that stop a save at each of its operations: four areas, one without
// files, stale backups (one under a live file moved onto its name), an old
// FILES.BAK, and a text file one byte past a copy block.
inline demo::DemoOptions SweepDemo() {
  demo::DemoOptions options = SmallDemo();
  options.records = 4;
  options.unusedRecords = {};
  options.areasWithoutFiles = {3};
  options.staleBakNumbers = {2, 6};
  options.existingFilesBak = true;
  options.hdrBytes = 40;
  options.idxBytes = 20;
  options.txtBytes = 8192 + 10;
  return options;
}

}  // namespace quorvel::testing

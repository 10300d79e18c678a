#pragma once
// What one save will do, decided once from the program's state before
// anything is checked or changed: the checks look at it, the save's steps run
// from it, and it holds nothing that a plain text could not write down.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "ra/fdb_files.h"
#include "ra/ra_files.h"

namespace quorvel {

// The area that moves to a new position: its record in the FILES.RA the save
// starts from, and the number its file-database files bear there.
struct MovedArea {
  std::uint16_t oldRecord = 0;      // 1 to MaxRecords
  std::uint16_t oldAreaNumber = 0;  // 1 to 65535; the record number where FILES.RA numbers no area
  bool operator==(const MovedArea&) const = default;
};

// One new position: an empty entry (no value: 168 zero bytes, no files), or
// the area that moves there.
using PlannedPosition = std::optional<MovedArea>;

// How the HDR, IDX or TXT directory stood when the plan was made: `code` is 0
// when it was there, 3 when it was not, else the DOS code of the failure to
// look. Device and inode tell one directory from another, whatever names
// lead to it; they are facts of this disk, looked up again, never written
// down.
struct PlannedDirectory {
  int code = 3;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool found() const { return code == 0; }
};

// What one save does, as its journal writes it down: a save taken up after a
// stop runs from the plan read back from its journal, exactly as the save
// itself ran from the plan it made.
struct SavePlan {
  std::string raHome;    // RaHome: empty, or ending in a backslash
  std::string fileBase;  // FdbBaseDir of CONFIG.RA: ends in a backslash
  // Whether FILES.RA numbers its areas by their AreaNum field rather than by
  // their positions: the save then renumbers the records and writes
  // FILES.RDX.
  bool numbersAreas = false;
  // Where the file numbers its areas: whether a FILES.RDX was there when the
  // save began, to be kept as FILESRDX.BAK before the new one replaces it.
  bool filesRdxThere = false;
  // positions[k - 1] is new position k, 1 to NewList Count - 1; the
  // concluding dummy is not among them.
  std::vector<PlannedPosition> positions;
  // Looked up on the disk whenever a plan is made, from the editor or from
  // a journal; never written down.
  std::array<PlannedDirectory, FdbKindCount> directories{};
  // How the look for FILES.RDX ended when the plan was made from the
  // editor: 0 found, 2 not there, else the DOS code of the failure, which
  // the checks refuse.
  int filesRdxLookup = 0;

  // The same save: what a journal writes of both is the same. The
  // directories are left out, as facts of the disk.
  bool operator==(const SavePlan& other) const;

  // The file base's directory of `kind` as a DOS name, ending in a
  // backslash ("C:\RA\FILEBASE\HDR\").
  std::string DirectoryOf(FdbKind kind) const;
  const PlannedDirectory& Directory(FdbKind kind) const {
    return directories[static_cast<std::size_t>(kind)];
  }
  // Whether some position holds an area, so the copy pass writes into every
  // one of HDR, IDX and TXT.
  bool CopiesAnyArea() const;
  // The directories the save writes in besides the RA home, as DOS names:
  // the file base's.
  std::vector<std::string> DirectoriesBesidesHome() const;
};

// The number a record's area bears in the FILES.RA the save starts from: the
// one place that decides it.
std::uint16_t OldAreaNumber(RaFiles& ra, std::uint16_t record);

// Fills the plan's directories from what the disk holds now.
void LookAtPlannedDirectories(DosFiles& files, SavePlan& plan);

// The plan of a save of `newList`. Looks at the three directories of the
// file base; changes nothing.
SavePlan PlanSave(RaFiles& ra, const AreaList& newList);

}  // namespace quorvel

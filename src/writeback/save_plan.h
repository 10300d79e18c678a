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

// A file of RA's that a save may rewrite besides FILES.RA (USERS.BBS,
// CONFIG.RA), as one search of its directory found it when the plan was
// made: a fact of this disk for the checks, never written down.
struct FoundRaFile {
  // 0: found under one name; 2: not there; 3: no such directory; else the
  // DOS code of the failure to look.
  int code = DosFileNotFound;
  std::string name;  // within its directory, spelt as on the disk
  HostStat entry;    // as the directory lists it, a link not followed
  std::string twin;  // a second name for it that differs only in case, or empty
};

// USERS.BBS, in the directory that CONFIG.RA's MsgBasePath names: every
// user's current file area follows its area to the new order.
struct PlannedUsers {
  // Written down in the journal: the message base's directory (a DOS name
  // ending in a backslash) where some user's FileArea changes; empty where
  // USERS.BBS is left alone.
  std::string directory;
  bool Changes() const { return !directory.empty(); }

  // Looked up when the plan is made, never written down.
  std::string lookedIn;       // MsgBasePath with its backslash; empty: none is set
  int directoryCode = 0;      // LookAtDirectory of it: 0, 3 when it is not there, else the failure
  bool driveUnmapped = false; // its drive letter has no QUORVEL_DRIVE_ mapping
  FoundRaFile file;           // USERS.BBS in it
  int readCode = 0;           // the DOS code of a failure to read it, else 0
  std::uint64_t size = 0;     // its size in bytes
};

// CONFIG.RA's FailedScanArea, the area that receives the uploads that fail
// the virus scan, follows its area to the new order.
struct PlannedFailedScan {
  // Written down in the journal: the area's old and new number where they
  // differ, and CONFIG.RA is rewritten; 0 and 0 where it is left alone.
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  bool Changes() const { return from != 0; }

  // Looked up when the plan is made, never written down.
  int readCode = 0;            // the DOS code of a failure to read CONFIG.RA again, else 0
  std::uint16_t area = 0;      // FailedScanArea as read then
  bool followsArea = true;     // 0, or an area of the new order
  FoundRaFile file;            // CONFIG.RA in the RA home, where it changes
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
  // The local time at which the save began, "YYYY-MM-DD HH:MM:SS": the
  // first line of QUORVEL.MAP, the same when a completion writes it.
  std::string savedAt;
  PlannedUsers users;
  PlannedFailedScan failedScan;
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
  // the file base's, and the message base's where USERS.BBS changes. The
  // save holds them locked, as it holds the home.
  std::vector<std::string> DirectoriesBesidesHome() const;
};

// The number a record's area bears in the FILES.RA the save starts from, as
// read from that file: the one place that decides it for a completion,
// which has no model of the areas.
std::uint16_t OldAreaNumber(RaFiles& ra, std::uint16_t record);

// Fills the plan's directories from what the disk holds now.
void LookAtPlannedDirectories(DosFiles& files, SavePlan& plan);

// The local time now, as SavePlan::savedAt writes it.
std::string LocalTimeText();

// The plan of a save of `newList`, whose areas are those of `areas`. Reads
// CONFIG.RA again (into ra.Config, when it reads), so that an edit made
// since start-up counts; looks at the three directories of the file base,
// and at USERS.BBS, which it reads up to the first user whose FileArea
// changes; changes nothing on the disk.
SavePlan PlanSave(RaFiles& ra, const AreaModel& areas, const AreaList& newList);

}  // namespace quorvel

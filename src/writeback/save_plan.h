#pragma once
// What one save will do, decided once before anything is checked or changed:
// - the plan (SavePlan), exactly what the journal writes down, so that a save
//   taken up after a stop runs from the plan read back from its journal as
//   the save itself ran from the plan it made;
// - the map from each old area number to its new one, made from the plan
//   once, which every check and every writer asks;
// - the facts of the disk that the plan was made from (SaveFacts): looked up
//   again by whoever makes a plan, from the editor or from a journal, and
//   never written down.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_list.h"
#include "ra/area_renumbering.h"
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

// USERS.BBS, in the directory that CONFIG.RA's MsgBasePath names: every
// user's current file area follows its area to the new order.
struct PlannedUsers {
  // The message base's directory (a DOS name ending in a backslash) where
  // some user's FileArea changes; empty where USERS.BBS is left alone.
  std::string directory;
  bool Changes() const { return !directory.empty(); }
  bool operator==(const PlannedUsers&) const = default;
};

// CONFIG.RA's FailedScanArea, the area that receives the uploads that fail
// the virus scan, follows its area to the new order.
struct PlannedFailedScan {
  // The area's old and new number where they differ, and CONFIG.RA is
  // rewritten; 0 and 0 where it is left alone.
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  bool Changes() const { return from != 0; }
  bool operator==(const PlannedFailedScan&) const = default;
};

// What one save does, as its journal writes it down, and nothing else.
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
  // The case of the names the save makes in each directory it writes in
  // (name_case.h): lower where the RA names there were all lower case.
  struct LowerCaseNames {
    bool home = false;
    bool messageBase = false;
    std::array<bool, 3> kinds{};  // HDR, IDX, TXT
    bool operator==(const LowerCaseNames&) const = default;
  };
  LowerCaseNames lowerCaseNames;

  bool operator==(const SavePlan&) const = default;

  // `name` as the save makes it in the RA home, in the message base, or in
  // the file base's directory of `kind`: the directory and the name in its
  // chosen case.
  std::string InHome(std::string_view name) const;
  std::string InMessageBase(std::string_view name) const;
  std::string InKind(FdbKind kind, std::string_view name) const;
  // The name alone, in the case chosen for `kind`'s directory.
  std::string NameInKind(FdbKind kind, std::string_view name) const;

  // The file base's directory of `kind` as a DOS name, ending in a
  // backslash ("C:\RA\FILEBASE\HDR\").
  std::string DirectoryOf(FdbKind kind) const;
  // Whether some position holds an area, so the copy pass writes into every
  // one of HDR, IDX and TXT.
  bool CopiesAnyArea() const;
};

// Old area number -> new position of every area the plan moves.
NewPositions NewPositionsOf(const SavePlan& plan);

// How the HDR, IDX or TXT directory stood when the plan was made: `code` is 0
// when it was there, 3 when it was not, else the DOS code of the failure to
// look. Device and inode tell one directory from another, whatever names
// lead to it.
struct PlannedDirectory {
  int code = 3;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool found() const { return code == 0; }
};

// A file of RA's that a save may rewrite besides FILES.RA (USERS.BBS,
// CONFIG.RA), as one search of its directory found it when the plan was
// made.
struct FoundRaFile {
  // 0: found under one name; 2: not there; 3: no such directory; else the
  // DOS code of the failure to look.
  int code = 2;
  std::string name;  // within its directory, spelt as on the disk
  HostStat entry;    // as the directory lists it, a link not followed
  std::string twin;  // a second name for it that differs only in case, or empty
};

// What the new order does to the users' current file areas, counted over
// every whole record of USERS.BBS as the plan read it.
struct UserAreaCounts {
  std::uint64_t users = 0;   // whole user records
  std::uint64_t moved = 0;   // FileArea gets another number that is not 0
  std::uint64_t toNone = 0;  // FileArea becomes 0
  bool Change() const { return moved + toNone > 0; }
};

// USERS.BBS as the plan found it.
struct UsersFacts {
  std::string lookedIn;       // MsgBasePath with its backslash; empty: none is set
  int directoryCode = 0;      // LookAtDirectory of it: 0, 3 when it is not there, else the failure
  bool driveUnmapped = false; // its drive letter has no QUORVEL_DRIVE_ mapping
  bool namesAFile = false;    // not there as a directory, for it names a file
  FoundRaFile file;           // USERS.BBS in it
  int readCode = 0;           // the DOS code of a failure to read it, else 0
  std::uint64_t size = 0;     // its size in bytes
  UserAreaCounts areas;       // over the whole file; all 0 where it was not read
};

// CONFIG.RA and its FailedScanArea as the plan found them.
struct FailedScanFacts {
  int readCode = 0;            // the DOS code of a failure to read CONFIG.RA again, else 0
  std::uint16_t area = 0;      // FailedScanArea as read then
  bool followsArea = true;     // 0, or an area of the new order
  FoundRaFile file;            // CONFIG.RA in the RA home, where it changes
};

// What the disk held when the plan was made: for the checks, and for the
// steps that must know how a directory stood before the save changed it.
struct SaveFacts {
  std::array<PlannedDirectory, FdbKindCount> directories{};
  // How the look for FILES.RDX ended when the plan was made from the
  // editor: 0 found, 2 not there, else the DOS code of the failure, which
  // the checks refuse.
  int filesRdxLookup = 0;
  // FILES.RDX as it was then, where the file numbers its areas; nothing
  // where there was none or it could not be read.
  std::optional<std::vector<std::uint8_t>> filesRdx;
  UsersFacts users;
  FailedScanFacts failedScan;

  const PlannedDirectory& Directory(FdbKind kind) const {
    return directories[static_cast<std::size_t>(kind)];
  }
};

// One save as it is planned: the plan, the map made from it, and the facts.
struct PlannedSave {
  SavePlan plan;
  NewPositions numbers;  // NewPositionsOf(plan), made once
  SaveFacts facts;
};

// A plan with its map, and the facts as given.
PlannedSave Planned(SavePlan plan, SaveFacts facts = {});

// Fills the facts' directories from what the disk holds now.
void LookAtPlannedDirectories(DosFiles& files, const SavePlan& plan, SaveFacts& facts);

// USERS.BBS in CONFIG.RA's MsgBasePath, looked at as a plan looks at it:
// what the plan of the new order `numbers` would do with it (the message
// base where some user's FileArea changes), and what was found.
PlannedUsers PlanUsers(RaFiles& ra, const NewPositions& numbers, UsersFacts& facts);

// The local time now, as SavePlan::savedAt writes it.
std::string LocalTimeText();

// The case of the names the save makes in each directory it writes in,
// from what each holds now (name_case.h): chosen as the save begins, once
// its checks have passed, and journaled with its plan. A directory that
// cannot be listed then is the failure returned.
std::optional<FatalError> PlanNameCases(DosFiles& files, PlannedSave& save);

// The plan of a save of `newList`, whose areas are those of `areas`. Reads
// CONFIG.RA again (into ra.Config, when it reads), so that an edit made
// since start-up counts; looks at the three directories of the file base,
// at FILES.RDX, and at USERS.BBS, which it reads once, whole, to count the
// users whose FileArea changes; changes nothing on the disk. What it could
// not find or read is left in the facts for the checks to refuse.
PlannedSave PlanSave(RaFiles& ra, const AreaModel& areas, const AreaList& newList);

}  // namespace quorvel

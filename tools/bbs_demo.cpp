#include "bbs_demo.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::demo {
namespace {

// Bits of Attrib.
constexpr std::uint8_t NewFilesScan = 1, UploadDupeScan = 2, LongDescriptions = 4, CdRomArea = 8,
                       ScanUploads = 128;

// Who may see an area, and how RA treats its files.
enum class Kind {
  NewUploads,  // everyone uploads here; the uploads are scanned and checked for dupes
  Sysop,       // the sysop's own, closed to everyone else
  Quarantine,  // uploads that failed the virus scan, sysop only
  Private,     // registered users (flag A1)
  CoSysop,     // level 100 and up
  CdRom,       // read-only, from the CD changer
  Topic,       // the ordinary areas
  Open,        // even new users may download
  Old,         // closed to uploads, kept for now
  Archive,     // where expired files go
};

struct BbsArea {
  unsigned number;  // 0: a deleted area, its record not in use
  const char* name;
  Kind kind;
  std::uint16_t killDaysDL, killDaysFD;
  const char* moveTo;    // the area its expired files move to; "" = none
  const char* uploadTo;  // the area its uploads go to; "" = this area
  const char* password;
};

constexpr const char* NewUploads = "New Uploads";
constexpr const char* Expired = "Archive: Expired Files";
constexpr const char* Superseded = "Archive: Superseded Program Versions";

// In the order of FILES.RA. The areas have kept their numbers through the
// sysop's moves in RA's set-up: two pairs have traded places, and the
// quarantine and the archive of expired files were added after the rest,
// under numbers beyond the last record.
constexpr std::array<BbsArea, 41> Areas = {{
    {1, NewUploads, Kind::NewUploads, 0, 60, Expired, "", ""},
    {2, "Sysop: Private Files", Kind::Sysop, 0, 0, "", "", "HALFDUPLEX"},
    {3, "Sysop: Incoming Files to Check", Kind::Sysop, 0, 0, "", "", ""},
    {44, BbsDemoQuarantineArea, Kind::Quarantine, 0, 30, "", "", ""},
    {5, "Private: Registered Users Only", Kind::Private, 0, 0, "", NewUploads, ""},
    {6, "Private: Co-Sysop Files & Tools", Kind::CoSysop, 0, 0, "", "", "ZMODEM"},
    {7, "CD-ROM 1: Shareware Collection, Disc 1", Kind::CdRom, 0, 0, "", "", ""},
    {8, "CD-ROM 2: Shareware Collection, Disc 2", Kind::CdRom, 0, 0, "", "", ""},
    {9, "CD-ROM 3: Games & Graphics Library", Kind::CdRom, 0, 0, "", "", ""},
    {10, "CD-ROM 4: Programming & Source Code", Kind::CdRom, 0, 0, "", "", ""},
    {0, "", Kind::Topic, 0, 0, "", "", ""},
    {12, "DOS Utilities: Disk & File Management", Kind::Topic, 180, 365, Superseded, NewUploads, ""},
    {13, "DOS Utilities: Memory & System Tools", Kind::Topic, 180, 365, Superseded, NewUploads, ""},
    {14, "DOS Utilities: Batch Files & Menus", Kind::Topic, 0, 0, "", NewUploads, ""},
    {15, "Archivers & Compression Programs", Kind::Topic, 0, 0, Superseded, "", ""},
    {17, "Games: Adventure & Role Playing", Kind::Topic, 120, 0, Expired, NewUploads, ""},
    {16, "Games: Arcade & Action", Kind::Topic, 120, 0, Expired, NewUploads, ""},
    {18, "Games: Board, Card & Puzzle Games", Kind::Topic, 0, 0, "", NewUploads, ""},
    {19, "Communications: Terminal Programs", Kind::Topic, 0, 0, Superseded, "", ""},
    {20, "Communications: BBS Software & Doors", Kind::Topic, 0, 0, "", "", ""},
    {21, "FidoNet: Mailers, Tossers & Nodelists", Kind::Topic, 0, 90, "", "", ""},
    {22, "Programming: Turbo Pascal Units & Source", Kind::Topic, 0, 0, "", "", ""},
    {23, "Programming: C and C++ Libraries", Kind::Topic, 0, 0, "", "", ""},
    {24, "Programming: Assembler & Debuggers", Kind::Topic, 0, 0, "", "", ""},
    {25, "Graphics: Viewers, Converters & Editors", Kind::Topic, 90, 365, Expired, NewUploads, ""},
    {26, "Graphics: GIF & PCX Images", Kind::Topic, 60, 180, Expired, NewUploads, ""},
    {27, "Sound: MOD Players, Trackers & Samples", Kind::Topic, 0, 0, "", "", ""},
    {0, "", Kind::Topic, 0, 0, "", "", ""},
    {29, "Windows 3.1: Utilities & Applications", Kind::Topic, 90, 365, Superseded, NewUploads, ""},
    {33, "Windows 3.1: Fonts, Icons & Wallpaper", Kind::Topic, 0, 0, "", NewUploads, ""},
    {31, "OS/2: Applications & Utilities", Kind::Topic, 0, 0, "", "", ""},
    {32, "Business: Spreadsheets & Databases", Kind::Topic, 0, 0, "", "", ""},
    {30, "Education: Maths, Science & Languages", Kind::Topic, 0, 0, "", "", ""},
    {34, "Ham Radio & Packet", Kind::Topic, 0, 0, "", "", ""},
    {35, "Text Files, E-Zines & Documents", Kind::Open, 0, 0, "", "", ""},
    {36, "Anti-Virus: Scanners & Cleaners", Kind::Open, 0, 0, Superseded, "", ""},
    {37, "Old: Windows 3.0 Files (Obsolete)", Kind::Old, 0, 0, "", "", ""},
    {38, "Obsolete: 8088 & 286 Utilities", Kind::Old, 0, 0, "", "", ""},
    {39, "Old Uploads 1991-1992 (Obsolete)", Kind::Old, 0, 0, "", "", ""},
    {48, Expired, Kind::Archive, 0, 0, "", "", ""},
    {41, Superseded, Kind::Archive, 0, 0, "", "", ""},
}};

// The current file area of each user of USERS.BBS; "" = none. The sysop
// first, as RA keeps it.
constexpr std::array<const char*, 36> UserAreas = {
    "Sysop: Private Files",
    NewUploads,
    NewUploads,
    "",
    "DOS Utilities: Disk & File Management",
    "Games: Arcade & Action",
    "Old: Windows 3.0 Files (Obsolete)",
    NewUploads,
    "Communications: BBS Software & Doors",
    "",
    "Obsolete: 8088 & 286 Utilities",
    "Programming: Turbo Pascal Units & Source",
    "CD-ROM 1: Shareware Collection, Disc 1",
    "Games: Adventure & Role Playing",
    "Old Uploads 1991-1992 (Obsolete)",
    NewUploads,
    "Windows 3.1: Utilities & Applications",
    "DOS Utilities: Memory & System Tools",
    "",
    "Old: Windows 3.0 Files (Obsolete)",
    "Graphics: GIF & PCX Images",
    "Communications: Terminal Programs",
    "CD-ROM 2: Shareware Collection, Disc 2",
    NewUploads,
    "Programming: C and C++ Libraries",
    "Old Uploads 1991-1992 (Obsolete)",
    "",
    "Windows 3.1: Fonts, Icons & Wallpaper",
    "Private: Co-Sysop Files & Tools",
    "DOS Utilities: Disk & File Management",
    "Obsolete: 8088 & 286 Utilities",
    "FidoNet: Mailers, Tossers & Nodelists",
    "",
    NewUploads,
    "Text Files, E-Zines & Documents",
    "Games: Arcade & Action",
};

// The number of the area named `name`; 0 for "".
std::uint16_t NumberOf(std::string_view name) {
  if (name.empty()) return 0;
  for (const BbsArea& area : Areas) {
    if (area.number != 0 && name == area.name) return static_cast<std::uint16_t>(area.number);
  }
  throw std::logic_error("bbs demo: no area \"" + std::string(name) + "\"");
}

DemoAreaLook LookOf(const BbsArea& area) {
  DemoAreaLook look;
  look.name = area.name;
  look.password = area.password;
  look.killDaysDL = area.killDaysDL;
  look.killDaysFD = area.killDaysFD;
  const std::uint8_t scanned = NewFilesScan | UploadDupeScan | ScanUploads;
  auto levels = [&look](std::uint16_t list, std::uint16_t download, std::uint16_t upload) {
    look.listSecurity = list;
    look.downloadSecurity = download;
    look.uploadSecurity = upload;
  };
  switch (area.kind) {
    case Kind::NewUploads:
      look.attrib = scanned;
      look.allGroups = true;
      levels(5, 10, 5);
      break;
    case Kind::Sysop:
    case Kind::Quarantine:
      look.group = 2;
      levels(255, 255, 255);
      break;
    case Kind::Private:
      look.attrib = scanned;
      levels(20, 20, 20);
      look.listFlags[0] = 1;  // A1
      look.downloadFlags[0] = 1;
      break;
    case Kind::CoSysop:
      look.group = 2;
      levels(100, 100, 100);
      break;
    case Kind::CdRom:
      look.attrib = CdRomArea | LongDescriptions;
      look.group = 3;
      levels(10, 20, 255);
      break;
    case Kind::Topic:
      look.attrib = scanned;
      levels(10, 20, 10);
      break;
    case Kind::Open:
      look.attrib = scanned;
      look.allGroups = true;
      levels(0, 0, 10);
      break;
    case Kind::Old:
      levels(20, 50, 255);
      break;
    case Kind::Archive:
      look.attrib = LongDescriptions;
      levels(20, 50, 255);
      break;
  }
  return look;
}

}  // namespace

void SetUpBbsDemo(DemoOptions& options) {
  if (options.driveC.empty()) throw std::invalid_argument("bbs demo: drive C: is not set");
  options.records = static_cast<unsigned>(Areas.size());
  options.useDefaultUnused = false;
  options.numberAreas = true;
  options.unusedRecords.clear();
  options.areaNumbers.clear();
  options.moveAreas.clear();
  options.uploadAreas.clear();
  options.areaLooks.clear();
  for (unsigned record = 1; record <= Areas.size(); ++record) {
    const BbsArea& area = Areas[record - 1];
    options.areaLooks[record] = LookOf(area);
    if (area.number == 0) {
      options.unusedRecords.insert(record);
      continue;
    }
    if (area.number != record) options.areaNumbers[record] = area.number;
    if (const std::uint16_t to = NumberOf(area.moveTo); to != 0) options.moveAreas[record] = to;
    if (const std::uint16_t to = NumberOf(area.uploadTo); to != 0) options.uploadAreas[record] = to;
  }
  options.msgBasePath = "C:\\RA\\MSGBASE\\";
  options.usersDirectory = options.driveC / "RA" / "MSGBASE";
  options.userFileAreas.clear();
  for (const char* name : UserAreas) options.userFileAreas.push_back(NumberOf(name));
  options.failedScanArea = NumberOf(BbsDemoQuarantineArea);
}

}  // namespace quorvel::demo

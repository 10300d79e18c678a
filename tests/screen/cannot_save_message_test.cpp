// The text of a refused save on the prompt row: the reason's DOS error only
// where the row has room for it, the name shortened in its middle when the
// row cannot hold it whole, its own last part always shown, and an area's
// name shortened within its quotes with its number kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/cannot_save_message.h"

namespace quorvel {
namespace {

TEST(CannotSaveText, KeepsTheLastPartOfANameTooLongForTheRow) {
  const std::string longHome = "/srv/bbs/" + std::string(60, 'x') + "/RA";
  const std::string longFile = "/srv/" + std::string(40, 'y') + "/" + std::string(45, 'z') + ".BAK";
  const struct {
    const char* name;
    std::string path;
    std::string reason;
    std::string expected;
  } cases[] = {
      {"fits", "/srv/ra/FILEBASE/HDR", "cannot be written (DOS error 5)",
       "Cannot save: /srv/ra/FILEBASE/HDR cannot be written (DOS error 5)"},
      // Without its DOS error the row holds the path whole.
      {"the DOS error gives way", "/srv/ra/" + std::string(25, 'w') + "/FILEBASE/HDR",
       "cannot be written (DOS error 5)",
       "Cannot save: /srv/ra/" + std::string(25, 'w') + "/FILEBASE/HDR cannot be written"},
      // 78 - 13 - 1 - 17 = 47 characters of room: the first 7, "...", the
      // last 37.
      {"shortened in the middle", longHome + "/FILEBASE/HDR", "cannot be written (DOS error 5)",
       "Cannot save: /srv/bb..." + (longHome + "/FILEBASE/HDR").substr(longHome.size() + 13 - 37) +
           " cannot be written"},
      // A last part longer than the end that is kept: the start gives way.
      {"a long last part", longFile, "is read-only (DOS error 5)",
       "Cannot save: ..." + longFile.substr(longFile.size() - 49) + " is read-only"},
      // An area's name is shortened within its quotes, its number kept: 78
      // - 13 - 21 - 1 - 16 = 27 characters of the name's 39.
      {"an area's name", "MoveArea 65535 of \"Utilities: Disk Tools - Archive 1994 II\":",
       "not in new order (DOS error 5)",
       "Cannot save: MoveArea 65535 of \"Utilities: D...hive 1994 II\": not in new order"},
      // More refusals than one: the name gives way, the count at the end
      // stays: 78 - 13 - 21 - 1 - 27 = 16 characters of the name's 39.
      {"an area's name and a count", "MoveArea 65535 of \"Utilities: Disk Tools - Archive 1994 II\":",
       "names no area (and 12 more)",
       "Cannot save: MoveArea 65535 of \"Utilit...1994 II\": names no area (and 12 more)"},
      {"no name", "", "drive C: is not mapped (set QUORVEL_DRIVE_C)",
       "Cannot save: drive C: is not mapped (set QUORVEL_DRIVE_C)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = CannotSaveText(c.path, c.reason, 78);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(text.size(), 78u);
  }
}

// Every refusal of the checks before a save, as they write it, with a name
// of 25 characters and a 5-digit number: the row keeps both whole, in 78
// columns, however deep the directory. The files' own names are DOS names
// of at most 12 characters (FDB65535.HDR), the directories' and the areas'
// 25.
TEST(CannotSaveText, EveryRefusalKeepsItsNameAndNumberWhole) {
  const std::string deep = "/srv/" + std::string(40, 'd') + "/" + std::string(30, 'e');
  const std::string directory = deep + "/Message Base 65535 of Old";  // 25 characters
  const std::string area = "Games: Adventure 65535 II";                 // 25 characters
  const std::string file = deep + "/HDR/FDB65535.HDR";
  const std::string twin = deep + "/HDR/fdb65535.hdr";
  struct Row {
    std::string name;
    std::string reason;
    std::string mustShow;  // the name, and the number with it
  };
  const std::vector<Row> rows = {
      {directory, "cannot be written (DOS error 5)", "Message Base 65535 of Old"},
      {directory, "does not exist (DOS error 3)", "Message Base 65535 of Old"},
      {directory, "cannot be read (DOS error 100)", "Message Base 65535 of Old"},
      {directory, "is the same directory as HDR (DOS error 5)", "Message Base 65535 of Old"},
      {twin, "differs only in case from FDB65535.HDR (DOS error 5)", "fdb65535.hdr"},
      {file, "is a FIFO (DOS error 5)", "FDB65535.HDR"},
      {file, "is a socket (DOS error 5)", "FDB65535.HDR"},
      {file, "is a device (DOS error 5)", "FDB65535.HDR"},
      {file, "is a symbolic link (DOS error 5)", "FDB65535.HDR"},
      {file, "is a directory (DOS error 5)", "FDB65535.HDR"},
      {file, "is not a regular file (DOS error 5)", "FDB65535.HDR"},
      {file, "is immutable (DOS error 5)", "FDB65535.HDR"},
      {file, "is append-only (DOS error 5)", "FDB65535.HDR"},
      {file, "is read-only (DOS error 5)", "FDB65535.HDR"},
      {file, "cannot be replaced (DOS error 5)", "FDB65535.HDR"},
      {file, "cannot be read (DOS error 100)", "FDB65535.HDR"},
      {deep + "/USERS.BBS", "is not whole 1016-byte user records", "USERS.BBS"},
      {"MoveArea 65535 of \"" + area + "\":", "not in new order", "MoveArea 65535 of \"" + area + "\""},
      {"MoveArea 65535 of \"" + area + "\":", "names no area", "MoveArea 65535 of \"" + area + "\""},
      {"FailedScanArea 65535 in CONFIG.RA", "is not in the new order", "FailedScanArea 65535 in CONFIG.RA"},
      {"drive Q:", "is not mapped (set QUORVEL_DRIVE_Q)", "drive Q: is not mapped (set QUORVEL_DRIVE_Q)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " " + row.reason);
    const std::string text = CannotSaveText(row.name, row.reason, 78);
    EXPECT_LE(text.size(), 78u) << text;
    EXPECT_NE(text.find(row.mustShow), std::string::npos) << text;
    // The reason's words are whole too, whatever gave way.
    EXPECT_NE(text.find(row.reason.substr(0, row.reason.find(" (DOS error "))), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quorvel

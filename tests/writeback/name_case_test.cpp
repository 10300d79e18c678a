// The case of the names a save makes: lower case in a directory whose RA
// names are all lower case, upper case elsewhere, chosen for each directory
// once per save and kept by a completion.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "writeback/name_case.h"
#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

struct NamesCase {
  const char* what;
  std::vector<std::string> entries;
  bool lower;
};

TEST(NamesInLowerCase, WhereEveryRaNameThereIsLowerCase) {
  const NamesCase cases[] = {
      {"all RA names lower", {"config.ra", "files.ra", "files.rdx", "quorvel.map"}, true},
      {"the file databases lower", {"fdb1.hdr", "fdb12.hdr", "fdb1.bak"}, true},
      {"other files in upper case count for nothing", {"users.bbs", "README.TXT", "MSGINFO.BBS"}, true},
      {"one RA name in upper case", {"config.ra", "files.ra", "FILES.BAK"}, false},
      {"one in mixed case", {"fdb1.hdr", "Fdb2.hdr"}, false},
      {"no RA name at all", {"readme.txt", "msginfo.bbs"}, false},
      {"an empty directory", {}, false},
      {"names that are no DOS names are none", {"fdb1.hdr.orig", "FDBARCHIVE.HDR", "fdb2.hdr"}, true},
      {"a journal of this program", {"QUORVEL.JNL", "config.ra"}, false},
  };
  for (const NamesCase& c : cases) EXPECT_EQ(NamesInLowerCase(c.entries), c.lower) << c.what;
}

TEST(NameInCase, LowerCasesOnlyTheLettersAToZ) {
  EXPECT_EQ(NameInCase(true, "FDB12.$HD"), "fdb12.$hd");
  EXPECT_EQ(NameInCase(true, "QUORVMAP.$$$"), "quorvmap.$$$");
  EXPECT_EQ(NameInCase(false, "USERS.BAK"), "USERS.BAK");
}

// Every entry below `root` renamed to lower case, deepest first.
void LowerCaseEverything(const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return a.string().size() > b.string().size();
  });
  for (const fs::path& path : paths) {
    std::string name = path.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != path.filename().string()) fs::rename(path, path.parent_path() / name);
  }
}

// The names below `root` that hold an upper-case letter.
std::vector<std::string> UpperCaseNames(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      found.push_back(fs::relative(entry.path(), root).string());
    }
  }
  return found;
}

// A save that rewrites FILES.RA and FILES.RDX, copies and renames in HDR,
// IDX and TXT, and rewrites USERS.BBS in a message base and CONFIG.RA.
demo::DemoOptions EveryKindOfFile() {
  demo::DemoOptions options = testing::SweepDemo();
  options.areaNumbers = {{1, 9}, {2, 1}};
  options.failedScanArea = 9;
  options.userFileAreas = {9, 1, 4, 0, 77};
  return options;
}

SaveFixture EveryKindFixture() {
  return SaveFixture(EveryKindOfFile(), [](demo::DemoOptions& o, const fs::path& home) {
    o.usersDirectory = home / "MSGBASE";
    o.msgBasePath = o.usersDirectory.string();
  });
}

const std::vector<std::uint16_t> Order = {2, SlotEmpty, 1, 3};

TEST(NameCase, ASaveOnALowerCaseSystemNamesEveryFileItMakesInLowerCase) {
  SaveFixture f = EveryKindFixture();
  LowerCaseEverything(f.home);
  ASSERT_TRUE(UpperCaseNames(f.home).empty());
  ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  EXPECT_EQ(UpperCaseNames(f.home), std::vector<std::string>{});
  // The save's own files are there, in lower case.
  for (const char* name : {"files.bak", "filesrdx.bak", "config.bak", "quorvel.map", "msgbase/users.bak",
                           "filebase/hdr/fdb1.hdr", "filebase/hdr/fdb2.bak"}) {
    EXPECT_TRUE(fs::exists(f.home / name)) << name;
  }
}

// Killed at every step's first change after the journal is made: the
// journal, the temporary files and what the completion makes are all in
// lower case.
TEST(NameCase, ACompletionNamesItsFilesAsTheSaveItCompletes) {
  SaveFixture f = EveryKindFixture();
  LowerCaseEverything(f.home);
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  const long operations = static_cast<long>(f.log.size());
  for (long n = f.checkOperations + 1; n <= operations; n += 7) {
    f.Restore();
    try {
      f.Save(Order, [&](FaultyHostFiles& faulty) { faulty.CrashAt(n); });
    } catch (const SimulatedCrash&) {
    }
    f.program.reset();
    EXPECT_EQ(UpperCaseNames(f.home), std::vector<std::string>{}) << "killed at operation " << n;
    const StartOutcome start = StartOn(f);
    EXPECT_EQ(start.code, 0) << "killed at operation " << n << "\n" << start.screen << start.errorLine;
    EXPECT_EQ(UpperCaseNames(f.home), std::vector<std::string>{}) << "killed at operation " << n;
    // Killed before its journal had its name, the save changed nothing.
    const Tree now = ReadTree(f.home);
    EXPECT_TRUE(now == final || (!start.completed && now == before)) << "killed at operation " << n << ": " << [&] {
      std::string differ;
      for (const auto& [name, bytes] : now) {
        if (!final.contains(name) || final.at(name) != bytes) differ += name + " ";
      }
      for (const auto& [name, bytes] : final) {
        if (!now.contains(name)) differ += "-" + name + " ";
      }
      return differ;
    }();
  }
}

// Where one RA name of the home is in upper case, the home's new names are
// as today; the directories of the file base, all in lower case, still
// take lower-case names.
TEST(NameCase, EachDirectoryIsJudgedByItsOwnNames) {
  SaveFixture f = EveryKindFixture();
  LowerCaseEverything(f.home);
  fs::rename(f.home / "config.ra", f.home / "CONFIG.RA");
  ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  // FILES.RA too is a file the save makes anew, once the old one is FILES.BAK.
  for (const char* name : {"FILES.BAK", "FILESRDX.BAK", "CONFIG.BAK", "QUORVEL.MAP", "FILES.RA", "msgbase/users.bak",
                           "filebase/hdr/fdb1.hdr", "filebase/idx/fdb2.bak"}) {
    EXPECT_TRUE(fs::exists(f.home / name)) << name;
  }
  for (const char* name : {"files.bak", "quorvel.map", "config.bak"}) {
    EXPECT_FALSE(fs::exists(f.home / name)) << name;
  }
}

// An upper-case system is as before: every name the save makes is upper
// case.
TEST(NameCase, AnUpperCaseSystemKeepsUpperCaseNames) {
  SaveFixture f = EveryKindFixture();
  ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  for (const auto& entry : fs::recursive_directory_iterator(f.home)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << name;
  }
}

}  // namespace
}  // namespace quorvel::writeback_test

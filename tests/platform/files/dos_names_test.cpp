// DOS names to host paths, and the directory search.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "doubles/faulty_host_files.h"
#include "platform/program_exit.h"
#include "platform/files/host/real_host_files.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The real host files, with a current directory of the test's choosing, so
// that no test has to change the process's own.
class HostInDirectory : public RealHostFiles {
 public:
  std::string current = "/";
  int CurrentDirectory(std::string* path) override {
    *path = current;
    return 0;
  }
};

void Touch(const fs::path& path, const std::string& contents = "") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

template <typename Operation>
int StopOf(Operation operation) {
  try {
    operation();
  } catch (const FatalError& error) {
    return error.code();
  }
  return 0;
}

class DosNames : public ::testing::Test {
 protected:
  testing::TempDirectory temp;
  std::string root = temp.path().string();
  HostInDirectory host;

  int Resolve(const std::map<std::string, std::string>& variables, const std::string& name,
              std::string* path) {
    const ProgramEnvironment environment({}, variables);
    DosFiles files(host, environment);
    return files.ResolveExisting(name, path);
  }
};

TEST_F(DosNames, DrivesSeparatorsAndRelativeNames) {
  Touch(temp.path() / "c/RA/FILES.RA");
  Touch(temp.path() / "d/FB/HDR/FDB1.HDR");
  Touch(temp.path() / "RA/CONFIG.RA");
  host.current = root + "/c/RA";
  const std::map<std::string, std::string> drives = {{"QUORVEL_DRIVE_C", root + "/c/"},
                                                     {"QUORVEL_DRIVE_D", root + "/d"}};
  struct Case {
    const char* name;
    int code;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\RA\\FILES.RA", 0, root + "/c/RA/FILES.RA"},
      {"c:/RA/FILES.RA", 0, root + "/c/RA/FILES.RA"},
      {"D:\\FB\\HDR\\FDB1.HDR", 0, root + "/d/FB/HDR/FDB1.HDR"},
      {"D:\\FB/HDR\\\\FDB1.HDR", 0, root + "/d/FB/HDR/FDB1.HDR"},
      {"FILES.RA", 0, root + "/c/RA/FILES.RA"},          // relative to the current directory
      {"C:FILES.RA", 0, root + "/c/RA/FILES.RA"},        // the current directory is on C
      {"D:FB\\HDR\\FDB1.HDR", 0, root + "/d/FB/HDR/FDB1.HDR"},  // D's root
      {"\\RA\\FILES.RA", 0, root + "/c/RA/FILES.RA"},    // the current drive is C
      {"E:\\RA\\FILES.RA", 3, ""},                       // no mapping: never a guess
      {"C:\\RA\\MISSING.RA", 2, root + "/c/RA/MISSING.RA"},
      {"C:\\NODIR\\FILES.RA", 3, ""},
      {"C:\\RA\\FILES.RA\\X", 3, ""},                    // a file on the way
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(Resolve(drives, c.name, &path), c.code) << c.name;
    if (!c.path.empty()) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
}

// On a mapped drive "." and ".." are read by their text and ".." never
// leaves the drive, as in DOS; a host path without a drive is the host's.
TEST_F(DosNames, DotDotStaysInsideAMappedDrive) {
  Touch(temp.path() / "x/c/OUTSIDE", "inside the drive");
  Touch(temp.path() / "x/OUTSIDE", "beside the drive");
  Touch(temp.path() / "x/c/RA/FILES.RA");
  const std::string c = root + "/x/c";
  const std::map<std::string, std::string> drives = {{"QUORVEL_DRIVE_C", c}};
  struct Case {
    const char* current;
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"/", "C:\\..\\OUTSIDE", c + "/OUTSIDE"},
      {"/", "C:\\..\\..\\..\\OUTSIDE", c + "/OUTSIDE"},
      {"/", "C:/RA/../../OUTSIDE", c + "/OUTSIDE"},
      {"/", "C:\\RA\\..\\RA\\.\\FILES.RA", c + "/RA/FILES.RA"},
      {"/", "C:\\.\\..", c},
      {"/", "C:..\\OUTSIDE", c + "/OUTSIDE"},             // C's root: the current directory is elsewhere
      {"/x/c/RA", "C:..\\..\\OUTSIDE", c + "/OUTSIDE"},  // from the current directory on C
      {"/x/c/RA", "..\\..\\OUTSIDE", c + "/RA/../../OUTSIDE"},  // no drive: the host's
      {"/x/c/RA", "\\..\\OUTSIDE", c + "/OUTSIDE"},      // rooted on the current drive C
      {"/", root + "/x/c/../OUTSIDE", root + "/x/c/../OUTSIDE"},  // no drive: the host's
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    host.current = std::string(k.current) == "/" ? "/" : root + k.current;
    std::string path;
    EXPECT_EQ(Resolve(drives, k.name, &path), 0);
    EXPECT_EQ(path, k.path);
  }
  std::ifstream beside(root + "/x/c/../OUTSIDE");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(beside), {}), "beside the drive");

  // A file made through ".." is made inside the drive.
  host.current = "/";
  const ProgramEnvironment environment({}, drives);
  DosFiles files(host, environment);
  DosFile made;
  files.CreateRecordFile(made, "C:\\..\\NEW.BAK", 1);
  files.CloseFile(made);
  EXPECT_EQ(made.hostPath, c + "/NEW.BAK");
  EXPECT_TRUE(fs::exists(c + "/NEW.BAK"));
  EXPECT_FALSE(fs::exists(root + "/x/NEW.BAK"));
}

TEST_F(DosNames, RootedNameWithoutAMappedCurrentDriveIsOnTheHostRoot) {
  Touch(temp.path() / "RA/CONFIG.RA");
  host.current = root + "/RA";
  std::string path;
  EXPECT_EQ(Resolve({}, root + "/RA/CONFIG.RA", &path), 0);
  EXPECT_EQ(path, root + "/RA/CONFIG.RA");
  // A mapping elsewhere does not make its drive the current one.
  EXPECT_EQ(Resolve({{"QUORVEL_DRIVE_C", root + "/c"}}, root + "\\RA\\CONFIG.RA", &path), 0);
  EXPECT_EQ(path, root + "/RA/CONFIG.RA");
  // Nested mappings: the innermost drive holding the current directory.
  EXPECT_EQ(Resolve({{"QUORVEL_DRIVE_C", "/"}, {"QUORVEL_DRIVE_D", root}}, "\\RA\\CONFIG.RA",
                    &path),
            0);
  EXPECT_EQ(path, root + "/RA/CONFIG.RA");
}

TEST_F(DosNames, CaseExactFirstThenTheOneCaseInsensitiveMatchElseAmbiguous) {
  Touch(temp.path() / "Fb/HDR/FDB7.HDR");
  Touch(temp.path() / "Fb/HDR/fdb7.hdr");
  Touch(temp.path() / "Fb/HDR/fdb8.hdr");
  Touch(temp.path() / "Fb/IDX/Fdb9.Idx");
  Touch(temp.path() / "Fb/IDX/fdb9.idx");
  host.current = root;
  struct Case {
    const char* name;
    int code;
    const char* path;  // below root
  };
  const Case cases[] = {
      {"FB\\HDR\\FDB7.HDR", 0, "/Fb/HDR/FDB7.HDR"},   // exact taken over fdb7.hdr
      {"fb\\hdr\\fdb7.hdr", 0, "/Fb/HDR/fdb7.hdr"},
      {"FB\\HDR\\FDB8.HDR", 0, "/Fb/HDR/fdb8.hdr"},   // the one match ignoring case
      {"FB\\IDX\\FDB9.IDX", 5, nullptr},              // two matches, neither exact
      {"FB\\HDR\\FDB9.HDR", 2, "/Fb/HDR/FDB9.HDR"},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(Resolve({}, c.name, &path), c.code) << c.name;
    if (c.path != nullptr) {
      EXPECT_EQ(path, root + c.path) << c.name;
    }
  }
}

TEST_F(DosNames, ALookupThatFailsIsNeverTakenForAMissingName) {
  Touch(temp.path() / "fb/HDR/fdb1.hdr");
  FaultyHostFiles faulty(host);
  host.current = root;
  const ProgramEnvironment environment({}, {});
  DosFiles files(faulty, environment);
  // The exact name misses, so the lookup has to read the directory: fail
  // that read, and each step before it, with EIO and EACCES in turn.
  for (HostOperation failing : {HostOperation::Stat, HostOperation::ListDirectory}) {
    for (int error : {EIO, EACCES, ELOOP}) {
      faulty.Reset();
      faulty.SetFilter([failing](HostOperation op, const std::string&) { return op == failing; });
      faulty.FailAt(1, error, true);
      std::string path;
      const int code = files.ResolveExisting("FB\\HDR\\FDB1.HDR", &path);
      EXPECT_TRUE(faulty.failed());
      EXPECT_NE(code, 0);
      EXPECT_NE(code, 2) << "errno " << error;
      EXPECT_NE(code, 3) << "errno " << error;
      EXPECT_EQ(code, error == EIO ? 100 : 5) << "errno " << error;
    }
  }
}

// A directory's entries are read once for the many lookups of a save, but
// never trusted once the directory has changed other than by this program.
TEST_F(DosNames, EntriesReadBeforeAreReadAgainWhenTheDirectoryChangedElsewhere) {
  Touch(temp.path() / "FB/HDR/FDB1.HDR");
  host.current = root;
  FaultyHostFiles faulty(host);
  long listings = 0;
  faulty.SetFilter([&listings](HostOperation op, const std::string&) {
    listings += op == HostOperation::ListDirectory;
    return false;
  });
  const ProgramEnvironment environment({}, {});
  DosFiles files(faulty, environment);
  std::string path;
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\FDB5.HDR", &path), 2);
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\FDB6.HDR", &path), 2);
  EXPECT_EQ(listings, 1);

  // Another program makes fdb5.hdr (the times are set apart explicitly: a
  // change within one tick of the clock would leave them as they were).
  Touch(temp.path() / "FB/HDR/fdb5.hdr", "other");
  fs::last_write_time(temp.path() / "FB/HDR",
                      fs::last_write_time(temp.path() / "FB/HDR") + std::chrono::hours(1));
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\FDB5.HDR", &path), 0);
  EXPECT_EQ(path, root + "/FB/HDR/fdb5.hdr");
  EXPECT_EQ(listings, 2);
  // So a create empties that file and makes no second one.
  DosFile file;
  files.CreateRecordFile(file, "FB\\HDR\\FDB5.HDR", 1);
  files.CloseFile(file);
  EXPECT_EQ(fs::file_size(temp.path() / "FB/HDR/fdb5.hdr"), 0u);
  EXPECT_FALSE(fs::exists(temp.path() / "FB/HDR/FDB5.HDR"));
}

TEST_F(DosNames, ThisProgramsOwnRenamesAndCreatesNeedNoNewRead) {
  for (int i = 1; i <= 20; ++i) Touch(temp.path() / ("FB/HDR/FDB" + std::to_string(i) + ".HDR"));
  host.current = root;
  FaultyHostFiles faulty(host);
  long listings = 0;
  faulty.SetFilter([&listings](HostOperation op, const std::string&) {
    listings += op == HostOperation::ListDirectory;
    return false;
  });
  const ProgramEnvironment environment({}, {});
  DosFiles files(faulty, environment);
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "FB\\HDR\\FDB" + std::to_string(i);
    DosFile backup;
    ASSERT_EQ(files.TryOpenRecordFile(backup, name + ".BAK", 128), 2);
    DosFile live;
    live.name = name + ".HDR";
    files.RenameFile(live, name + ".BAK");
  }
  DosFile created;
  files.CreateRecordFile(created, "FB\\HDR\\NEW.HDR", 1);
  files.CloseFile(created);
  EXPECT_EQ(listings, 1);
  // What the program did is known without a new read, in any case.
  std::string path;
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\fdb7.bak", &path), 0);
  EXPECT_EQ(path, root + "/FB/HDR/FDB7.BAK");
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\fdb7.hdr", &path), 2);
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\new.hdr", &path), 0);
  EXPECT_EQ(path, root + "/FB/HDR/NEW.HDR");
  DosFile renamed;
  renamed.name = "FB\\HDR\\FDB7.BAK";
  EXPECT_EQ(StopOf([&] { files.RenameFile(renamed, "FB\\HDR\\fdb8.bak"); }), 5);
  EXPECT_EQ(listings, 1);
}

// Where the entries of a directory are known, a new name is not looked up
// by itself. A file of that name that another program made meanwhile, and
// that the known entries lack, is still never replaced by a rename, and a
// create empties it rather than making a second one.
TEST_F(DosNames, ANameMadeElsewhereIsNeverReplacedOrDoubledByTheNextChange) {
  for (int i = 1; i <= 3; ++i) Touch(temp.path() / ("FB/HDR/FDB" + std::to_string(i) + ".HDR"), "live");
  host.current = root;
  const ProgramEnvironment environment({}, {});
  DosFiles files(host, environment);
  DosFile first;
  first.name = "FB\\HDR\\FDB1.HDR";
  files.RenameFile(first, "FB\\HDR\\FDB1.BAK");  // the directory's entries are now known

  Touch(temp.path() / "FB/HDR/FDB2.BAK", "made elsewhere");
  Touch(temp.path() / "FB/HDR/NEW.HDR", "made elsewhere");
  DosFile second;
  second.name = "FB\\HDR\\FDB2.HDR";
  EXPECT_FALSE(files.RenameFileIfFree(second, "FB\\HDR\\FDB2.BAK"));
  EXPECT_EQ(StopOf([&] { files.RenameFile(second, "FB\\HDR\\FDB2.BAK"); }), 5);
  std::ifstream kept(temp.path() / "FB/HDR/FDB2.BAK");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "made elsewhere");
  EXPECT_TRUE(fs::exists(temp.path() / "FB/HDR/FDB2.HDR"));

  DosFile created;
  files.CreateRecordFile(created, "FB\\HDR\\NEW.HDR", 1);
  files.CloseFile(created);
  EXPECT_EQ(fs::file_size(temp.path() / "FB/HDR/NEW.HDR"), 0u);
  int named = 0;
  for (const auto& entry : fs::directory_iterator(temp.path() / "FB/HDR")) {
    named += entry.path().filename() == "NEW.HDR" || entry.path().filename() == "new.hdr";
  }
  EXPECT_EQ(named, 1);
  // Names in another case are found from the entries.
  std::string path;
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\fdb2.bak", &path), 0);
  EXPECT_EQ(path, root + "/FB/HDR/FDB2.BAK");
}

// A drive mapped to a directory that is not there holds nothing, its root
// included: the drive alone is no name of a file to make.
TEST_F(DosNames, ADriveMappedToNoDirectoryHasNoRoot) {
  const std::map<std::string, std::string> variables = {{"QUORVEL_DRIVE_Q", root + "/missing"}};
  std::string path;
  EXPECT_EQ(Resolve(variables, "Q:", &path), 3);
  EXPECT_EQ(Resolve(variables, "Q:\\", &path), 3);
  EXPECT_EQ(Resolve(variables, "Q:\\..", &path), 3);
  EXPECT_EQ(Resolve(variables, "Q:\\RA", &path), 3);
  const ProgramEnvironment environment({}, variables);
  DosFiles files(host, environment);
  DosFile file;
  EXPECT_EQ(StopOf([&] { files.CreateRecordFile(file, "Q:", 1); }), 3);
  EXPECT_FALSE(fs::exists(temp.path() / "missing"));
  // Mapped to a directory that is there, the drive alone is that directory.
  fs::create_directories(temp.path() / "missing");
  EXPECT_EQ(Resolve(variables, "Q:", &path), 0);
  EXPECT_EQ(path, root + "/missing");
  EXPECT_NE(StopOf([&] { files.CreateRecordFile(file, "Q:", 1); }), 0);
  EXPECT_TRUE(fs::is_directory(temp.path() / "missing"));
}

// A directory reached by two names ("FB/HDR" and "FB/HDR/.") is one
// directory: what the program makes or erases under one name is known
// under the other, whatever the clock did meanwhile.
TEST_F(DosNames, AChangeUnderOneNameOfADirectoryIsSeenUnderAnother) {
  Touch(temp.path() / "FB/HDR/one.hdr");
  Touch(temp.path() / "FB/HDR/ONE.HDR");
  host.current = root;
  const ProgramEnvironment environment({}, {});
  DosFiles files(host, environment);
  DosFile created;
  files.CreateRecordFile(created, "FB\\HDR\\NEW.HDR", 1);  // the entries of FB/HDR are now known
  files.CloseFile(created);

  files.CreateRecordFile(created, "FB\\HDR\\.\\MADE.HDR", 1);
  files.CloseFile(created);
  std::string path;
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\made.hdr", &path), 0);
  EXPECT_EQ(path, root + "/FB/HDR/MADE.HDR");

  // Two names that differ only in case are ambiguous until one goes.
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\One.Hdr", &path), 5);
  EXPECT_TRUE(files.EraseIfExists("FB\\HDR\\.\\one.hdr"));
  EXPECT_EQ(files.ResolveExisting("FB\\HDR\\One.Hdr", &path), 0);
  EXPECT_EQ(path, root + "/FB/HDR/ONE.HDR");
}

// ---------------------------------------------------------------------------
// Directory search

std::vector<std::string> Search(DosFiles& files, const std::string& pattern, std::uint8_t mask,
                                int* finalError) {
  std::vector<std::string> found;
  SearchRecord search;
  files.SearchFirst(pattern, mask, search);
  while (search.SearchError == 0) {
    found.push_back(search.name + "/" + std::to_string(search.attributes));
    files.SearchNext(search);
  }
  *finalError = search.SearchError;
  return found;
}

TEST_F(DosNames, SearchFindsEightDotThreeMatchesInSortedOrder) {
  for (const char* name : {"FDB12.HDR", "FDB.HDR", "fdb7.hdr", "FDB2.HDR", "FDBX.HDR",
                           "FDB12.HDR.OLD", "FDBARCHIVE.HDR", "FDB3.BAK", "OTHER.HDR"}) {
    Touch(temp.path() / "fb/HDR" / name);
  }
  fs::create_directories(temp.path() / "fb/HDR/FDBDIR.HDR");
  Touch(temp.path() / "fb/HDR/FDB5.HDR");
  fs::permissions(temp.path() / "fb/HDR/FDB5.HDR", fs::perms::owner_read | fs::perms::group_read);
  host.current = root;
  const ProgramEnvironment environment({}, {{"QUORVEL_DRIVE_C", root}});
  DosFiles files(host, environment);

  int error = 0;
  // Mask 63: directories too; read-only reported; lower-case directory part.
  EXPECT_EQ(Search(files, "C:\\FB\\hdr\\FDB*.HDR", 63, &error),
            (std::vector<std::string>{"FDB.HDR/32", "FDB12.HDR/32", "FDB2.HDR/32", "FDB5.HDR/33",
                                      "FDBDIR.HDR/16", "FDBX.HDR/32", "fdb7.hdr/32"}));
  EXPECT_EQ(error, 18);
  // Without the directory bit, directories are left out.
  EXPECT_EQ(Search(files, "fb/HDR/FDB1*.*", 0, &error),
            (std::vector<std::string>{"FDB12.HDR/32"}));
  EXPECT_EQ(error, 18);
  EXPECT_TRUE(Search(files, "fb\\HDR\\NONE*.*", 63, &error).empty());
  EXPECT_EQ(error, 18);
}

TEST_F(DosNames, SearchErrorTellsAMissingDirectoryFromAFailingOne) {
  Touch(temp.path() / "fb/HDR/FDB1.HDR");
  Touch(temp.path() / "fb/HDR/FDB2.HDR");
  host.current = root;
  FaultyHostFiles faulty(host);
  const ProgramEnvironment environment({}, {});
  DosFiles files(faulty, environment);
  int error = 0;
  EXPECT_TRUE(Search(files, "fb\\TXT\\FDB*.TXT", 63, &error).empty());
  EXPECT_EQ(error, 3);
  EXPECT_TRUE(Search(files, "nodir\\TXT\\FDB*.TXT", 63, &error).empty());
  EXPECT_EQ(error, 3);
  EXPECT_TRUE(Search(files, "E:\\FB\\HDR\\FDB*.HDR", 63, &error).empty());
  EXPECT_EQ(error, 3);

  struct Case {
    HostOperation op;
    int error;
    int code;
    std::size_t foundBefore;
  };
  const Case cases[] = {
      {HostOperation::ListDirectory, EIO, 100, 0},
      {HostOperation::ListDirectory, EACCES, 5, 0},
      {HostOperation::Stat, EIO, 100, 0},  // the first entry's attributes
  };
  for (const Case& c : cases) {
    faulty.Reset();
    faulty.SetFilter([&c](HostOperation op, const std::string& path) {
      return op == c.op && path.find("HDR") != std::string::npos;
    });
    faulty.FailAt(1, c.error);
    EXPECT_EQ(Search(files, "fb\\HDR\\FDB*.HDR", 63, &error).size(), c.foundBefore);
    EXPECT_TRUE(faulty.failed());
    EXPECT_EQ(error, c.code);
  }
  // A failure midway: the first entry is delivered, then the failure, which
  // is never 18.
  faulty.Reset();
  faulty.SetFilter([](HostOperation op, const std::string& path) {
    return op == HostOperation::Stat && path.find("FDB2.HDR") != std::string::npos;
  });
  faulty.FailAt(1, EIO);
  SearchRecord search;
  files.SearchFirst("fb\\HDR\\FDB*.HDR", 63, search);
  EXPECT_EQ(search.SearchError, 0);
  EXPECT_EQ(search.name, "FDB1.HDR");
  files.SearchNext(search);
  EXPECT_EQ(search.SearchError, 100);
}

TEST(DosSplitPath, SplitsAsDosDoesWithoutCutting) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  const std::string longName(100, 'N');
  const std::string longDirectory = "C:\\" + std::string(90, 'D') + "\\";
  const Case cases[] = {
      {"C:\\FB\\HDR\\FDB12.HDR", "C:\\FB\\HDR\\", "FDB12", ".HDR"},
      {"/srv/fb/HDR/fdb7.hdr", "/srv/fb/HDR/", "fdb7", ".hdr"},
      {"C:FDB1.TXT", "C:", "FDB1", ".TXT"},
      {"FDB12.HDR.OLD", "", "FDB12", ".HDR.OLD"},
      {"NOEXT", "", "NOEXT", ""},
      {"DIR\\", "DIR\\", "", ""},
  };
  for (const Case& c : cases) {
    const SplitName split = DosFiles::SplitPath(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
    EXPECT_EQ(split.extension, c.extension) << c.path;
  }
  const SplitName split = DosFiles::SplitPath(longDirectory + longName + ".LONGEXT");
  EXPECT_EQ(split.directory, longDirectory);
  EXPECT_EQ(split.name, longName);
  EXPECT_EQ(split.extension, ".LONGEXT");
}

}  // namespace
}  // namespace quorvel

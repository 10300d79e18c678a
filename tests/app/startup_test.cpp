// Every way the program's start-up can go, on the in-memory console, checked
// cell by cell against the texts the operator sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/program_exit.h"
#include "app/driver.h"
#include "platform/crc32.h"
#include "ra/area_record.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

using testing::InProcessOptions;
using testing::InProcessProgram;
using testing::TempDirectory;

// Brings a text to exactly 66 columns, the width of the banner's rules. A longer text would be cut
// rather than kept, so a banner line must stay within that width for the comparison to mean
// anything.
std::string Padded(std::string text) {
  text.resize(66, ' ');
  return text;
}

// Writes the bytes as the whole content of the file, replacing what was there. The stream closes
// on return, so a program started on the next line sees the complete file. The directory must
// exist already, and a failed write is not reported here.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a CONFIG.RA image filled with a nonzero byte, in which only the places start-up needs
// empty are cleared. The default size is the smallest that reads without error: one byte less ends
// in the read error that ShortConfigIsAFatalReadError expects. The highest index written is 3537 +
// 126 * 10 = 4797, so a size below 4798 would write past the vector.
std::vector<std::uint8_t> ConfigBytes(std::size_t size = 6331) {
  std::vector<std::uint8_t> bytes(size, 0x5A);
  bytes[3089] = 0;  // empty file-base path
  // The ten cleared bytes lie 126 apart, from 3663 for i = 1 to 4797 for i = 10.
  for (int i = 1; i <= 10; ++i) bytes[3537 + 126 * i] = 0;
  return bytes;
}

// One record per name; an empty name is a record not in use, with its other
// bytes still set. A record in use carries its record number as its area
// number, unless `numbers` gives one (0 for none) for each record.
std::vector<std::uint8_t> FilesBytes(const std::vector<std::string>& names, std::size_t extra = 0,
                                     const std::vector<std::uint16_t>& numbers = {}) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // A record is 168 bytes. The nonzero filler keeps an unused record from looking blank, so code
    // that judged use by anything but the name length would be caught.
    std::vector<std::uint8_t> record(168, 0xC3);
    // With explicit numbers even an unused record gets one, which lets a case put a number in use
    // on a record that is not. `numbers` must then have an entry for each name.
    if (!name.empty() || !numbers.empty()) {
      const std::uint16_t number = numbers.empty() ? static_cast<std::uint16_t>(i + 1) : numbers[i];
      // The number is stored low byte first: 900 is 0x0384, so byte 0 becomes 0x84 and byte 1
      // becomes 0x03.
      record[0] = static_cast<std::uint8_t>(number & 0xFF);
      record[1] = static_cast<std::uint8_t>(number >> 8);
      record[2] = record[3] = 0;
    }
    // The name is a length byte followed by its characters, so an empty name leaves 0 here, and
    // that is what marks the record as not in use. A name has room for 163 characters before it
    // would run out of the record.
    record[4] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 5);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  // Fewer than 168 extra bytes make an incomplete record at the end of the file; 168 or more would
  // count as whole records.
  bytes.insert(bytes.end(), extra, 0x41);
  return bytes;
}

// Gives a test a directory of its own to serve as RA home. home() has no separator at its end, so
// tests that want one add it themselves.
struct Fixture {
  TempDirectory dir;
  std::string home() const { return dir.path().string(); }
};

// Sets RA even when the text is empty, so an empty home is passed as an empty variable, not as a
// missing one.
InProcessOptions WithRa(const std::string& ra, std::vector<std::string> arguments = {}) {
  InProcessOptions options;
  options.variables["RA"] = ra;
  options.arguments = std::move(arguments);
  return options;
}

TEST(StartUp, NormalStartShowsBannerAndProgressThenShutsDown) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  const std::vector<std::uint8_t> filesRa = FilesBytes({"Alpha", "Beta", "", "", "Echo", "Foxtrot"}, 100);
  WriteBytes(f.dir.path() / "FILES.RA", filesRa);
  InProcessProgram program(WithRa(f.home()));
  ASSERT_EQ(StartUp(program.state), 0);

  EXPECT_EQ(program.TrimmedRow(1), "");
  EXPECT_EQ(program.Text(1, 2, 67), Padded("Interactive Quorvel 1.3") + " ");
  EXPECT_EQ(program.Text(1, 3, 67), Padded("for RA 2.5 type Filebase") + " ");
  EXPECT_EQ(program.TrimmedRow(4), "");
  EXPECT_EQ(program.TrimmedRow(5), "Initialisizing...... done.");
  EXPECT_EQ(program.CursorRow(), 6);
  EXPECT_EQ(program.Attr(1, 5), 7);
  EXPECT_EQ(program.console.screen().cursorShape, HiddenCursor);

  // Records not in use keep their numbers out of the list; the partial
  // record at the end is ignored.
  const AreaList& old = program.state.OldList;
  ASSERT_EQ(old.Count, 4);
  EXPECT_EQ(std::vector<std::uint16_t>(old.Slots.begin() + 1, old.Slots.begin() + 5),
            (std::vector<std::uint16_t>{1, 2, 5, 6}));
  EXPECT_EQ(old.Top, 1);
  EXPECT_EQ(old.Cursor, 1);
  const AreaList& fresh = program.state.NewList;
  EXPECT_EQ(fresh.Count, 1);
  EXPECT_EQ(fresh.Slots[1], SlotLastDummy);
  EXPECT_EQ(program.state.ActivePane, 1);
  EXPECT_EQ(program.state.RaHome, f.home() + "\\");

  // Each record in use is held whole, and the file is known by every byte
  // of it, the partial record too: the screens and the checks need no read.
  const AreaModel& areas = program.state.Areas;
  EXPECT_EQ(areas.Count(), 4u);
  for (const std::uint16_t record : {1, 2, 5, 6}) {
    const AreaRecord& held = areas.RecordOf(record);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), filesRa.begin() + (record - 1) * 168)) << record;
  }
  for (const std::uint16_t slot : {std::uint16_t{3}, std::uint16_t{4}, std::uint16_t{7}, SlotEmpty, SlotLastDummy}) {
    EXPECT_EQ(areas.RecordOf(slot), AreaRecord{}) << slot;
  }
  EXPECT_EQ(areas.Source, (FileFingerprint{filesRa.size(), Crc32(filesRa)}));

  ShutDown(program.state);
  EXPECT_EQ(program.TrimmedRow(8), std::string(66, '-'));
  EXPECT_EQ(program.Text(1, 9, 66), Padded("Interactive Quorvel 1.3"));
  EXPECT_EQ(program.Text(1, 10, 66), Padded("for RA 2.5 type Filebase"));
  EXPECT_EQ(program.TrimmedRow(11), std::string(66, '-'));
  EXPECT_EQ(program.CursorRow(), 12);
  EXPECT_EQ(program.console.screen().cursorShape, NormalCursor);
  EXPECT_FALSE(program.state.FilesFile.isOpen());
}

// Three ways to have no area: an empty file, only an incomplete record, and whole records that are
// all unused. None is treated as a failure, so the run ends with 0 and still shows the closing
// banner.
TEST(StartUp, FilesWithoutAreasReportAndEndWithZero) {
  const std::vector<std::vector<std::uint8_t>> shapes = {
      {}, FilesBytes({}, 100), FilesBytes({"", "", ""})};
  for (const auto& files : shapes) {
    SCOPED_TRACE(files.size());
    Fixture f;
    WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
    WriteBytes(f.dir.path() / "FILES.RA", files);
    InProcessProgram program(WithRa(f.home()));
    EXPECT_EQ(program.Run(), 0);
    EXPECT_EQ(program.TrimmedRow(5), "Initialisizing.....ERROR: No Areas found");
    // The message ends its row, so the sixth dot and the closing word continue on the next one.
    EXPECT_EQ(program.TrimmedRow(6), ". done.");
    EXPECT_EQ(program.TrimmedRow(9), std::string(66, '-'));
    EXPECT_EQ(program.TrimmedRow(10), "Interactive Quorvel 1.3");
  }
}

// Removes one of the two files at a time and checks the whole report. The dots differ by one
// because CONFIG.RA is opened first, and with it present the run gets one step further.
TEST(StartUp, OpenFailureReportsTheFullNameWithBellsAndExitsOne) {
  struct Case {
    const char* name;
    bool config, files;
    const char* failing;
    const char* dots;
  };
  const Case cases[] = {
      {"no CONFIG.RA", false, true, "CONFIG.RA", "..."},
      {"no FILES.RA", true, false, "FILES.RA", "...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.config) WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
    if (c.files) WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
    // RA already ends in a backslash here, while the expected report has just one before the file
    // name: the separator is added only where it is lacking.
    InProcessProgram program(WithRa(f.home() + "\\"));
    EXPECT_EQ(program.Run(), 1);
    EXPECT_EQ(program.device.bells(), 3);
    EXPECT_EQ(program.TrimmedRow(5), std::string("Initialisizing") + c.dots + "aborted !!!");
    EXPECT_EQ(program.TrimmedRow(6), "");
    EXPECT_EQ(program.TrimmedRow(7), " ------ ERROR ------");
    EXPECT_EQ(program.TrimmedRow(8), "Trouble on opening " + f.home() + "\\" + c.failing + ".");
    EXPECT_EQ(program.TrimmedRow(9), " ---- Solution: ----");
    EXPECT_EQ(program.TrimmedRow(10), "Please set the RA environment variable");
    EXPECT_EQ(program.TrimmedRow(11), "or start QUORVEL from the RA directory.");
    EXPECT_EQ(program.TrimmedRow(12), "");
    EXPECT_EQ(program.CursorRow(), 13);
    EXPECT_EQ(program.TrimmedRow(14), "");  // no closing banner
    // Start-up hides the cursor, so the abort path has to restore it as well, although it shows no
    // closing banner.
    EXPECT_EQ(program.console.screen().cursorShape, NormalCursor);
  }
}

// The line for standard error names the host path tried and why it
// failed. The report on screen stays as it is, but for a drive that no
// variable maps: that cause, the same words, stands on a row of its own
// before the solution, which speaks of the RA variable.
TEST(StartUp, OpenFailureSaysWhyOnStandardError) {
  struct Case {
    const char* name;
    std::string ra;           // "" is the fixture's directory
    bool config, files, readOnlyFiles;
    std::string line;         // the fixture's directory is written as {}
  };
  const Case cases[] = {
      {"no CONFIG.RA", "", false, true, false, "quorvel: open {}/CONFIG.RA: no such file"},
      {"no FILES.RA", "", true, false, false, "quorvel: open {}/FILES.RA: no such file"},
      {"no directory", "{}\\MISSING\\RA", false, false, false,
       "quorvel: open {}/MISSING: no such directory"},
      {"an unmapped drive", "Q:\\RA", false, false, false,
       "quorvel: open Q:\\RA\\CONFIG.RA: drive Q: is not mapped (set QUORVEL_DRIVE_Q)"},
      {"a read-only FILES.RA", "", true, true, true, "quorvel: open {}/FILES.RA: permission denied"},
  };
  auto expand = [](std::string text, const std::string& home) {
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, home);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.config) WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
    if (c.files) WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
    if (c.readOnlyFiles) {
      std::filesystem::permissions(f.dir.path() / "FILES.RA", std::filesystem::perms::owner_read);
    }
    const std::string ra = c.ra.empty() ? f.home() : expand(c.ra, f.home());
    InProcessProgram program(WithRa(ra));
    EXPECT_EQ(program.Run(), 1);
    EXPECT_EQ(program.TrimmedRow(7), " ------ ERROR ------");
    EXPECT_EQ(program.lastErrorDetail, expand(c.line, f.home()));
    const bool unmapped = c.ra == "Q:\\RA";
    if (unmapped) {
      EXPECT_EQ(program.TrimmedRow(8), "Trouble on opening Q:\\RA\\CONFIG.RA.");
      EXPECT_EQ(program.TrimmedRow(9), "drive Q: is not mapped (set QUORVEL_DRIVE_Q)");
    }
    EXPECT_EQ(program.TrimmedRow(unmapped ? 10 : 9), " ---- Solution: ----");
    EXPECT_EQ(program.TrimmedRow(unmapped ? 11 : 10), "Please set the RA environment variable");
  }
}

// The home contains an escape sequence that would clear a terminal, a bell and a carriage return.
// If they were acted on instead of drawn, the report would be wiped, a fourth bell would ring, or
// the rest of the name would overwrite the start of the row.
TEST(StartUp, TheReportShowsControlBytesOfTheNameAsGlyphs) {
  Fixture f;
  const std::string ra = f.home() + "\\\x1b[2J\a\r";
  InProcessProgram program(WithRa(ra));
  EXPECT_EQ(program.Run(), 1);
  EXPECT_EQ(program.TrimmedRow(8), "Trouble on opening " + ra + "\\CONFIG.RA.");
  EXPECT_EQ(program.device.bells(), 3);  // the report's own
  EXPECT_EQ(program.TrimmedRow(9), " ---- Solution: ----");
}

// CONFIG.RA is only read, and a sysop may protect it: without write
// permission it opens all the same. FILES.RA, which a save replaces, does
// not.
TEST(StartUp, ReadOnlyConfigRaStarts) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
  std::filesystem::permissions(f.dir.path() / "CONFIG.RA", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::group_read);
  InProcessProgram program(WithRa(f.home()));
  ASSERT_EQ(StartUp(program.state), 0);
  EXPECT_EQ(program.TrimmedRow(5), "Initialisizing...... done.");
  EXPECT_EQ(program.state.OldList.Count, 1);
  ShutDown(program.state);
}

// The counterpart of the test above: FILES.RA is opened for writing from the start, so a protected
// file is reported here and not after the operator has built a new order.
TEST(StartUp, ReadOnlyFilesRaCannotBeOpened) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
  std::filesystem::permissions(f.dir.path() / "FILES.RA", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read);
  InProcessProgram program(WithRa(f.home()));
  EXPECT_EQ(program.Run(), 1);
  EXPECT_EQ(program.TrimmedRow(8), "Trouble on opening " + f.home() + "\\FILES.RA.");
}

// The file is one byte short of 6331. It opens, so this is no open failure with its report and
// exit code 1: the read fails, and the runtime error number becomes the exit code.
TEST(StartUp, ShortConfigIsAFatalReadError) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes(6330));
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
  InProcessProgram program(WithRa(f.home()));
  EXPECT_EQ(program.Run(), 100);
  std::string row = program.TrimmedRow(5);
  EXPECT_EQ(row.substr(0, 31), "Initialisizing...Runtime error ");
  EXPECT_EQ(row.substr(31, 7), "100 at ");
  // The 17 characters of progress, 14 of "Runtime error " and 7 of "100 at " make 38, and the
  // address with its period adds 10. Only the length of the address is checked, not its digits.
  EXPECT_EQ(row.size(), 48u);  // "XXXX:XXXX."
  EXPECT_NE(program.lastErrorDetail.find("CONFIG.RA"), std::string::npos);
}

TEST(StartUp, FilesRaTooLargeForTheListsIsRefused) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  // 9999 areas in use fill the new list beside its dummy; 10000 do not fit.
  std::vector<std::string> names(9999, "Area");
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes(names));
  {
    // The block ends this program before FILES.RA is rewritten. With its home lock still held, the
    // next start would be refused for the lock and never reach the count.
    InProcessProgram fits(WithRa(f.home()));
    ASSERT_EQ(StartUp(fits.state), 0);
    EXPECT_EQ(fits.state.OldList.Count, 9999);
  }
  names.push_back("Area");
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes(names));
  const auto before = testing::SnapshotTree(f.dir.path());
  InProcessProgram program(WithRa(f.home()));
  EXPECT_EQ(program.Run(), 1);
  EXPECT_EQ(program.TrimmedRow(5), "Initialisizing.....aborted !!!");
  EXPECT_EQ(program.TrimmedRow(7),
            "ERROR: FILES.RA holds 10000 areas in use; QUORVEL can re-order at most 9999.");
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);

  // 65534 records, nearly all not in use.
  std::filesystem::resize_file(f.dir.path() / "FILES.RA", 65534ull * 168);
  // The first 10000 records are still in use, which is over the area limit too, yet the report
  // speaks of records: that limit is checked first. The added bytes are zero, so their name
  // lengths mark them as unused.
  InProcessProgram again(WithRa(f.home()));
  EXPECT_EQ(again.Run(), 1);
  EXPECT_EQ(again.TrimmedRow(7),
            "ERROR: FILES.RA holds 65534 records; QUORVEL can re-order at most 65533.");
}

// Which number each area has, and the files refused because they do not
// number every area once. Records not in use never count.
TEST(StartUp, FilesRaNumbersItsAreasOrNot) {
  const struct {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::uint16_t> numbers;
    bool numbersAreas;
    std::vector<std::uint16_t> areaNumbers;  // of the areas in use, in file order
    const char* refusal;                      // empty: accepted
  } cases[] = {
      {"numbers equal to positions", {"A", "B", "", "D"}, {1, 2, 0, 4}, true, {1, 2, 4}, ""},
      {"numbers apart from positions", {"A", "B", "", "D"}, {5, 2, 0, 900}, true, {5, 2, 900}, ""},
      {"all zero", {"A", "B", "", "D"}, {0, 0, 0, 0}, false, {1, 2, 4}, ""},
      {"a zero among numbers", {"A", "B", "", "D"}, {3, 0, 0, 7}, false, {},
       "ERROR: FILES.RA record 2 has area number 0 among numbered areas."},
      {"a repeated number", {"A", "B", "", "D"}, {7, 2, 0, 7}, false, {},
       "ERROR: FILES.RA records 1 and 4 both have area number 7."},
      {"the first fault in file order", {"A", "B", "C", "D"}, {7, 7, 0, 7}, false, {},
       "ERROR: FILES.RA records 1 and 2 both have area number 7."},
      {"a record not in use carrying a number in use", {"A", "", "C"}, {7, 7, 3}, true, {7, 3}, ""},
      {"only a record not in use carries a number", {"A", "", "C"}, {0, 7, 0}, false, {1, 3}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
    const std::vector<std::uint8_t> filesRa = FilesBytes(c.names, 0, c.numbers);
    WriteBytes(f.dir.path() / "FILES.RA", filesRa);
    InProcessProgram program(WithRa(f.home()));
    if (*c.refusal != 0) {
      EXPECT_EQ(program.Run(), 1);
      EXPECT_EQ(program.TrimmedRow(5), "Initialisizing.....aborted !!!");
      EXPECT_EQ(program.TrimmedRow(6), "");
      EXPECT_EQ(program.TrimmedRow(7), c.refusal);
      EXPECT_EQ(program.TrimmedRow(8), "");
      EXPECT_EQ(program.device.bells(), 1);
      std::ifstream in(f.dir.path() / "FILES.RA", std::ios::binary);
      EXPECT_TRUE(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}) == filesRa);
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(f.dir.path())) ++entries;
      EXPECT_EQ(entries, 2u) << "a file was made";
      continue;
    }
    ASSERT_EQ(StartUp(program.state), 0);
    EXPECT_EQ(program.state.Areas.NumbersAreas, c.numbersAreas);
    const AreaList& old = program.state.OldList;
    std::vector<std::uint16_t> shown;
    for (std::uint16_t i = 1; i <= old.Count; ++i) {
      shown.push_back(program.state.Areas.AreaNumberOf(old.Slots[i]).value);
    }
    EXPECT_EQ(shown, c.areaNumbers);
    ShutDown(program.state);
  }
}

// Checks homes of 79, 80, 81 and 89 characters, around the length at which a fixed-size string
// might cut them. An empty home must stay empty, because a lone backslash would turn the current
// directory into the root.
TEST(StartUp, RaHomeIsNeverCutAndGetsABackslash) {
  struct Case {
    std::string ra, home;
  };
  const std::string long80 = "/" + std::string(79, 'x');
  const Case cases[] = {
      {"", ""},
      {"C:\\RA", "C:\\RA\\"},
      {"C:\\RA\\", "C:\\RA\\"},
      {std::string(79, 'a'), std::string(79, 'a') + "\\"},
      {long80, long80 + "\\"},
      {long80 + "y", long80 + "y\\"},
      {long80 + "/TESTCOPY", long80 + "/TESTCOPY\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ra);
    InProcessProgram program(WithRa(c.ra));
    // The open fails, or finds nothing: only RaHome matters here.
    try {
      // StartUp may leave by ProgramExit when the open fails. RaHome is set before that point, so
      // it can be checked whichever way the call ends.
      StartUp(program.state);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(program.state.RaHome, c.home);
  }
}

// A home of 79, 80 or 81 and more characters is the home itself, never its
// parent (which here holds another system) nor a name that lost its
// separator.
TEST(StartUp, ALongRaHomeIsOpenedWhole) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Live"}));
  for (std::size_t length : {79u, 80u, 81u, 150u}) {
    SCOPED_TRACE(length);
    // The stem is the fixture's directory and one separator; the padding fills what the 9
    // characters of "/TESTCOPY" leave. With a directory of 20 characters and a length of 79, the
    // padding is 79 - 21 - 9 = 49. The assertion above the subtraction's use keeps it from
    // wrapping below zero.
    const std::size_t stem = f.home().size() + 1;
    ASSERT_LT(stem + 9, length);  // room for "/TESTCOPY" below the padding
    const std::filesystem::path copy =
        f.dir.path() / (std::string(length - stem - 9, 'p') + "/TESTCOPY");
    ASSERT_EQ(copy.string().size(), length);
    std::filesystem::create_directories(copy);
    WriteBytes(copy / "CONFIG.RA", ConfigBytes());
    WriteBytes(copy / "FILES.RA", FilesBytes({"Test", "", "Copy"}));
    InProcessProgram program(WithRa(copy.string()));
    ASSERT_EQ(StartUp(program.state), 0);
    EXPECT_EQ(program.state.RaHome, copy.string() + "\\");
    // Two areas are in use in the copy and one in the system at the fixture's root, so the count
    // alone tells which FILES.RA was read.
    EXPECT_EQ(program.state.OldList.Count, 2);
    EXPECT_EQ(program.state.FilesFile.hostPath, (copy / "FILES.RA").string());
  }
}

// The lock has to follow the directory and not its spelling, so the second program comes once with
// a trailing separator and once through a symbolic link.
TEST(StartUp, ASecondProgramOnTheSameRaHomeIsRefusedAndTouchesNothing) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
  TempDirectory elsewhere;
  const std::filesystem::path link = elsewhere.path() / "home";
  std::filesystem::create_directory_symlink(f.dir.path(), link);

  InProcessProgram first(WithRa(f.home()));
  ASSERT_EQ(StartUp(first.state), 0);
  EXPECT_TRUE(first.state.HomeLock.held());
  // Taken after the first program has started, so anything its start may have changed is in both
  // snapshots and a difference can come only from the refused programs.
  const auto before = testing::SnapshotTree(f.dir.path());
  // The same home under other names: a trailing separator, a link to it.
  for (const std::string& ra : {f.home() + "\\", link.string()}) {
    SCOPED_TRACE(ra);
    InProcessProgram second(WithRa(ra));
    EXPECT_EQ(second.Run(), 1);
    EXPECT_EQ(second.device.bells(), 1);
    EXPECT_EQ(second.TrimmedRow(5), "Initialisizing...aborted !!!");
    EXPECT_EQ(second.TrimmedRow(6), "");
    EXPECT_EQ(second.TrimmedRow(7), "ERROR: another QUORVEL is working on this RA home.");
    EXPECT_EQ(second.TrimmedRow(8), "");
    EXPECT_EQ(second.CursorRow(), 9);
    EXPECT_FALSE(second.state.FilesFile.isOpen());
  }
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);

  // The lock goes with the run that held it.
  first.files.ReleaseDirectoryLock(first.state.HomeLock);
  InProcessProgram third(WithRa(f.home()));
  third.device.Type("\x1by");  // Esc, then yes to the abort question
  EXPECT_EQ(third.Run(), 0);
  // The third program object still exists at this point. That the fourth gets the lock shows that
  // Run gives it up at its end, without waiting for the destructor.
  InProcessProgram fourth(WithRa(f.home()));
  EXPECT_EQ(StartUp(fourth.state), 0);
  EXPECT_TRUE(fourth.state.HomeLock.held());
}

// A file base the save could not work in is found before the editor, with
// its real cause, so that no new order is built for nothing.
TEST(StartUp, AFileBaseThatIsNotThereIsRefusedWithItsCause) {
  Fixture f;
  const std::string missing = f.home() + "/NOWHERE";
  const struct {
    const char* base;
    std::string line;
  } cases[] = {
      {"Q:\\FILEBASE",
       "ERROR: the file base Q:\\FILEBASE\\ of CONFIG.RA is on drive Q:, which is not mapped (set "
       "QUORVEL_DRIVE_Q)."},
      {missing.c_str(), "ERROR: the file base " + missing + "\\ of CONFIG.RA does not exist (" + missing + ")."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    std::vector<std::uint8_t> config = ConfigBytes();
    const std::string base = c.base;
    // Puts the path where ConfigBytes left an empty one: its length at 3089, its characters from
    // 3090. The length has to fit in one byte.
    config[3089] = static_cast<std::uint8_t>(base.size());
    std::copy(base.begin(), base.end(), config.begin() + 3090);
    WriteBytes(f.dir.path() / "CONFIG.RA", config);
    WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
    const auto before = testing::SnapshotTree(f.dir.path());
    InProcessProgram p(WithRa(f.home()));
    EXPECT_EQ(p.Run(), 1);
    // Four dots: CONFIG.RA has been read, since the path comes from it, and FILES.RA is not open
    // yet.
    EXPECT_EQ(p.TrimmedRow(5), "Initialisizing....aborted !!!");
    // The report is broken between words where it is longer than a row.
    std::string report = p.TrimmedRow(7);
    // Joins the rows with single blanks up to the first empty one, which undoes the wrapping and
    // lets the report be compared as one line whatever the length of the temporary path.
    for (int row = 8; !p.TrimmedRow(row).empty(); ++row) report += " " + p.TrimmedRow(row);
    EXPECT_EQ(report, c.line);
    // Drops the 7 characters of "ERROR: " and the final period, 8 in all, because the error detail
    // is only required to contain the cause itself.
    EXPECT_NE(p.lastErrorDetail.find(c.line.substr(7, c.line.size() - 8)), std::string::npos)
        << p.lastErrorDetail;
    EXPECT_FALSE(p.state.FilesFile.isOpen());
    EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
  }
}

// Failing to lock because the file system offers no locks differs from finding the lock taken: the
// first lets the program start without protection, the second refuses it.
TEST(StartUp, WithoutTheLockTheStartGoesOn) {
  Fixture f;
  WriteBytes(f.dir.path() / "CONFIG.RA", ConfigBytes());
  WriteBytes(f.dir.path() / "FILES.RA", FilesBytes({"Alpha"}));
  // A file system that keeps no such locks.
  RealHostFiles real;
  // Wraps the real files, and the filter limits counting to LockDirectory, so FailAt(1, ...) hits
  // the first lock attempt and not whichever host call comes first. Both objects are declared
  // before the program that uses them and so outlive it.
  FaultyHostFiles faulty(real);
  faulty.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::LockDirectory; });
  faulty.FailAt(1, ENOLCK);
  InProcessOptions options = WithRa(f.home());
  options.host = &faulty;
  InProcessProgram program(options);
  ASSERT_EQ(StartUp(program.state), 0);
  // Proves that the fault was really delivered; without it the test would also pass if start-up
  // never tried to lock.
  EXPECT_TRUE(faulty.failed());
  EXPECT_FALSE(program.state.HomeLock.held());

  // A home that is no directory gets the open failure of CONFIG.RA.
  InProcessProgram missing(WithRa((f.dir.path() / "CONFIG.RA").string()));
  EXPECT_EQ(missing.Run(), 1);
  EXPECT_EQ(missing.TrimmedRow(5), "Initialisizing...aborted !!!");
  // Row 5 reads the same as for a home that is in use, so it is this row that tells an open
  // failure from a lock refusal.
  EXPECT_EQ(missing.TrimmedRow(8),
            "Trouble on opening " + (f.dir.path() / "CONFIG.RA").string() + "\\CONFIG.RA.");
}

// `quorvel DIR`: the first argument that names an existing directory and
// is not the BIOS switch is the RA home, a host path or a DOS path, and it
// wins over RA; an argument that names no directory is ignored.
TEST(StartUp, ADirectoryOnTheCommandLineIsTheRaHome) {
  TempDirectory top;
  const std::filesystem::path a = top.path() / "a", b = top.path() / "b", blank = top.path() / "with blank",
                              bios = top.path() / "bios";
  for (const auto& [home, name] : {std::pair{a, "In A"}, {b, "In B"}, {blank, "In the blank"}, {bios, "In bios"}}) {
    std::filesystem::create_directories(home);
    WriteBytes(home / "CONFIG.RA", ConfigBytes());
    WriteBytes(home / "FILES.RA", FilesBytes({name}));
  }
  // The relative names are looked up from the directory above the homes.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(top.path());
  struct BackTo {
    std::filesystem::path path;
    ~BackTo() { std::filesystem::current_path(path); }
  } back{before};

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string ra;
    std::string wantHome;
    const char* wantArea;
    bool wantFast = true;
  } cases[] = {
      {"a directory without RA", {a.string()}, "", a.string() + "\\", "In A"},
      {"a directory wins over RA", {a.string()}, b.string(), a.string() + "\\", "In A"},
      {"RA without one", {}, b.string(), b.string() + "\\", "In B"},
      {"a name of no directory is ignored", {"missing", (a / "FILES.RA").string()}, b.string(), b.string() + "\\",
       "In B"},
      {"the first of two directories", {"missing", b.string(), a.string()}, "", b.string() + "\\", "In B"},
      {"with the switch", {"/bios", a.string()}, b.string(), a.string() + "\\", "In A", false},
      {"a relative name", {"a"}, b.string(), "a\\", "In A"},
      {"bios is the switch, never the directory", {"bios"}, b.string(), b.string() + "\\", "In B", false},
      {"./bios is the directory", {"./bios"}, b.string(), "./bios\\", "In bios"},
      {"a blank in the name", {blank.string()}, b.string(), blank.string() + "\\", "In the blank"},
      {"a DOS path on a mapped drive", {"q:\\B"}, a.string(), "q:\\B\\", "In B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessOptions options = WithRa(c.ra, c.arguments);
    // A drive that holds the current directory would take the host paths
    // that start with "/" onto itself: only the DOS path's case maps one.
    if (c.arguments.size() == 1 && c.arguments[0].starts_with("q:")) {
      options.variables["QUORVEL_DRIVE_Q"] = top.path().string();
    }
    InProcessProgram program(options);
    ASSERT_EQ(StartUp(program.state), 0);
    EXPECT_EQ(program.state.RaHome, c.wantHome);
    ASSERT_EQ(program.state.OldList.Count, 1);
    EXPECT_EQ(AreaName(program.state.Areas.RecordOf(program.state.OldList.Slots[1])), c.wantArea);
    EXPECT_EQ(program.console.FastScreen, c.wantFast);
    ShutDown(program.state);
  }
}

// Only the command line is parsed, so no files are needed. The switch counts in either letter
// case, at any place among the arguments, bare or after one slash or dash. "--BIOS" has a dash too
// many and "BIOSX" a letter too many, so both leave the fast screen on.
TEST(StartUp, BiosSwitchClearsFastScreen) {
  struct Case {
    std::vector<std::string> arguments;
    bool fast;
  };
  const Case cases[] = {
      {{}, true},
      {{"bios"}, false},
      {{"/BIOS"}, false},
      {{"-Bios"}, false},
      {{"--BIOS"}, true},
      {{"BIOSX"}, true},
      {{"x", "y", "/bios", "z"}, false},
      {{"x /bios"}, false},  // the command tail splits on blanks
  };
  for (const Case& c : cases) {
    InProcessProgram program(WithRa("", c.arguments));
    ParseCommandLine(program.state);
    // The leading :: is needed because quorvel has a testing namespace of its own, which would
    // otherwise hide the one of GoogleTest.
    EXPECT_EQ(program.console.FastScreen, c.fast) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace quorvel

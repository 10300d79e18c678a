// Record files, erase, rename, flush and the fatal stops of the DOS file
// services, over the real host files.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "doubles/faulty_host_files.h"
#include "platform/program_exit.h"
#include "platform/files/host/real_host_files.h"
#include "support/file_protection.h"
#include "support/in_process_program.h"
#include "support/special_files.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The expected detail and code of a fatal stop, and that the place is the
// caller's.
template <typename Operation>
FatalError StopOf(Operation operation) {
  try {
    operation();
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "no fatal error";
  return FatalError(0, "");
}

class DosFilesTest : public ::testing::Test {
 protected:
  testing::TempDirectory temp;
  std::string root = temp.path().string();
  RealHostFiles real;
  FaultyHostFiles host{real};
  ProgramEnvironment environment{{}, {}};
  DosFiles files{host, environment};

  std::string At(const std::string& relative) const { return root + "/" + relative; }
};

TEST_F(DosFilesTest, RecordReadsGiveTheExactBytesThroughTheReadAhead) {
  const std::uint32_t recordSize = 168;
  const std::vector<std::uint8_t> contents = Pattern(1000 * recordSize + 100, 1);
  WriteFile(At("FILES.RA"), contents);

  host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Read; });
  DosFile file;
  ASSERT_EQ(files.TryOpenRecordFile(file, At("FILES.RA"), recordSize), 0);
  EXPECT_EQ(files.RecordCount(file), 1000u);  // the partial last record is not counted
  std::vector<std::uint8_t> record(recordSize);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    files.ReadRecord(file, record);
    ASSERT_TRUE(std::equal(record.begin(), record.end(), contents.begin() + i * recordSize)) << i;
  }
  // 168000 bytes in blocks of 64 KiB: three reads, not a thousand.
  EXPECT_LE(host.operations(), 4);

  // Seeks, back and within the buffer, and single records anywhere.
  for (std::uint32_t i : {0u, 999u, 500u, 501u, 3u, 998u}) {
    files.SeekRecord(file, i);
    files.ReadRecord(file, record);
    ASSERT_TRUE(std::equal(record.begin(), record.end(), contents.begin() + i * recordSize)) << i;
  }
  // The partial record at the end is a read error that names the file.
  files.SeekRecord(file, 1000);
  const FatalError stop = StopOf([&] { files.ReadRecord(file, record); });
  EXPECT_EQ(stop.code(), 100);
  EXPECT_EQ(stop.detail(), "quorvel: read " + At("FILES.RA") + ": the file ends inside a record");
  files.CloseFile(file);
}

TEST_F(DosFilesTest, ARecordReadAfterASeekComesFromTheDisk) {
  const std::vector<std::uint8_t> contents = Pattern(10 * 168, 3);
  WriteFile(At("FILES.RA"), contents);
  DosFile file;
  ASSERT_EQ(files.TryOpenRecordFile(file, At("FILES.RA"), 168), 0);
  std::vector<std::uint8_t> record(168);
  files.ReadRecord(file, record);  // the read-ahead now holds the whole file
  // Another program changes record 5 meanwhile.
  std::vector<std::uint8_t> changed = contents;
  std::fill(changed.begin() + 5 * 168, changed.begin() + 6 * 168, 0x77);
  WriteFile(At("FILES.RA"), changed);
  files.SeekRecord(file, 5);
  files.ReadRecord(file, record);
  EXPECT_EQ(record, std::vector<std::uint8_t>(168, 0x77));
  files.CloseFile(file);
}

TEST_F(DosFilesTest, WritesGoToDiskAtTheirPositionAndInvalidateTheReadAhead) {
  const std::vector<std::uint8_t> contents = Pattern(10 * 16, 2);
  WriteFile(At("DATA.BIN"), contents);
  DosFile file;
  ASSERT_EQ(files.TryOpenRecordFile(file, At("DATA.BIN"), 16), 0);
  std::vector<std::uint8_t> record(16);
  files.ReadRecord(file, record);  // fills the read-ahead with the whole file
  const std::vector<std::uint8_t> replacement(16, 0xAB);
  files.SeekRecord(file, 3);
  files.WriteRecord(file, replacement);
  files.SeekRecord(file, 3);
  files.ReadRecord(file, record);
  EXPECT_EQ(record, replacement);
  files.ReadRecord(file, record);  // record 4, after the written one
  EXPECT_TRUE(std::equal(record.begin(), record.end(), contents.begin() + 4 * 16));
  files.SeekRecord(file, 12);       // past the end: the gap reads as zeros
  files.WriteRecord(file, replacement);
  EXPECT_EQ(files.RecordCount(file), 13u);
  files.CloseFile(file);

  std::vector<std::uint8_t> expected = contents;
  std::copy(replacement.begin(), replacement.end(), expected.begin() + 3 * 16);
  expected.resize(12 * 16, 0);
  expected.insert(expected.end(), replacement.begin(), replacement.end());
  EXPECT_EQ(ReadFile(At("DATA.BIN")), expected);
}

TEST_F(DosFilesTest, BytesMoveInBlocksWithShortCountsOnlyAtTheEnd) {
  const std::vector<std::uint8_t> contents = Pattern(20000, 3);
  WriteFile(At("SRC.BAK"), contents);
  DosFile source, destination;
  ASSERT_EQ(files.TryOpenForReading(source, At("SRC.BAK"), 1), 0);
  files.CreateRecordFile(destination, At("DST.HDR"), 1);
  std::vector<std::uint8_t> buffer(8192);
  std::vector<std::size_t> counts;
  for (;;) {
    const std::size_t got = files.ReadBytes(source, buffer);
    counts.push_back(got);
    if (got == 0) break;
    EXPECT_EQ(files.WriteBytes(destination, std::span(buffer.data(), got)), got);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{8192, 8192, 3616, 0}));
  files.CloseFile(source);
  files.CloseFile(destination);
  EXPECT_EQ(ReadFile(At("DST.HDR")), contents);
}

// A large request goes straight into the caller's buffer, one host read a
// block and one more for the end; mixed with small reads, seeks and writes
// it still brings the bytes of its position.
TEST_F(DosFilesTest, LargeReadsGoStraightToTheCallerAtTheirPosition) {
  const std::vector<std::uint8_t> contents = Pattern(30000, 14);
  WriteFile(At("DATA.BAK"), contents);
  host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Read; });
  DosFile file;
  ASSERT_EQ(files.TryOpenForReading(file, At("DATA.BAK"), 1), 0);
  std::vector<std::uint8_t> block(8192);
  std::vector<std::size_t> counts;
  std::vector<std::uint8_t> got;
  for (std::size_t n; (n = files.ReadBytes(file, block)) != 0;) {
    counts.push_back(n);
    got.insert(got.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{8192, 8192, 8192, 5424}));
  EXPECT_EQ(got, contents);
  EXPECT_EQ(host.operations(), 5);
  files.CloseFile(file);

  ASSERT_EQ(files.TryOpenRecordFile(file, At("DATA.BAK"), 1), 0);
  std::vector<std::uint8_t> small(100);
  ASSERT_EQ(files.ReadBytes(file, small), 100u);  // through the read-ahead
  ASSERT_EQ(files.ReadBytes(file, block), 8192u);  // the rest of it, from there
  EXPECT_TRUE(std::equal(block.begin(), block.end(), contents.begin() + 100));
  files.SeekRecord(file, 20000);
  ASSERT_EQ(files.ReadBytes(file, block), 8192u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), contents.begin() + 20000));
  const std::vector<std::uint8_t> patch(16, 0xEE);
  EXPECT_EQ(files.WriteBytes(file, patch), 16u);  // at 28192
  EXPECT_EQ(files.ReadBytes(file, block), 30000u - 28208u);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 1792, contents.begin() + 28208));
  files.SeekRecord(file, 28180);
  ASSERT_EQ(files.ReadBytes(file, block), 1820u);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 12, contents.begin() + 28180));
  EXPECT_TRUE(std::equal(patch.begin(), patch.end(), block.begin() + 12));
  EXPECT_EQ(files.ReadBytes(file, block), 0u);
  files.CloseFile(file);
}

TEST_F(DosFilesTest, ReadOnlyMeansNoWriteBitEvenForRoot) {
  WriteFile(At("FILES.BAK"), Pattern(168, 4));
  MakeReadOnly(At("FILES.BAK"));
  DosFile file;
  EXPECT_EQ(files.TryOpenRecordFile(file, At("FILES.BAK"), 168), 5);
  EXPECT_FALSE(file.isOpen());
  const FatalError stop = StopOf([&] { files.OpenRecordFile(file, At("FILES.BAK"), 168); });
  EXPECT_EQ(stop.code(), 5);
  EXPECT_NE(stop.detail().find("quorvel: open " + At("FILES.BAK") + ": "), std::string::npos);

  ASSERT_EQ(files.TryOpenForReading(file, At("FILES.BAK"), 168), 0);
  std::vector<std::uint8_t> record(168);
  files.ReadRecord(file, record);
  EXPECT_EQ(record, Pattern(168, 4));
  EXPECT_EQ(StopOf([&] { files.WriteRecord(file, record); }).code(), 5);
  files.CloseFile(file);

  // Neither emptied by a create nor erased: DOS refuses both.
  EXPECT_EQ(StopOf([&] { files.CreateRecordFile(file, At("files.bak"), 168); }).code(), 5);
  DosFile byName;
  byName.name = At("FILES.BAK");
  EXPECT_EQ(StopOf([&] { files.EraseFile(byName); }).code(), 5);
  EXPECT_EQ(ReadFile(At("FILES.BAK")), Pattern(168, 4));
}

TEST_F(DosFilesTest, OpensOfWhatIsNotAnOpenableFile) {
  fs::create_directories(At("HDR"));
  DosFile file;
  EXPECT_EQ(files.TryOpenRecordFile(file, At("MISSING.RA"), 168), 2);
  EXPECT_EQ(files.TryOpenRecordFile(file, At("NODIR/FILES.RA"), 168), 3);
  EXPECT_EQ(files.TryOpenRecordFile(file, At("HDR"), 168), 5);
  EXPECT_EQ(files.TryOpenForReading(file, At("HDR"), 168), 5);
  EXPECT_EQ(files.TryOpenRecordFile(file, "X:\\FILES.RA", 168), 3);
  const FatalError stop = StopOf([&] { files.OpenRecordFile(file, "X:\\FILES.RA", 168); });
  EXPECT_EQ(stop.code(), 3);
  EXPECT_NE(stop.detail().find("QUORVEL_DRIVE_X"), std::string::npos) << stop.detail();
}

// CONFIG.RA, FILES.RA or a copy source that is a FIFO, a device, a socket
// or a link to one is "access denied" before a byte is read or written.
TEST_F(DosFilesTest, AnythingButARegularFileOpensAsAccessDenied) {
  testing::MakeFifo(At("CONFIG.RA"));
  fs::create_symlink("/dev/zero", At("FDB5.HDR"));
  fs::create_symlink("/dev/null", At("FILES.RA"));
  const testing::BoundSocket socket(At("FDB5.BAK"));

  for (const char* name : {"CONFIG.RA", "FDB5.HDR", "FILES.RA", "FDB5.BAK"}) {
    SCOPED_TRACE(name);
    DosFile file;
    EXPECT_EQ(files.TryOpenRecordFile(file, At(name), 168), 5);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(files.TryOpenForReading(file, At(name), 1), 5);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(StopOf([&] { files.CreateRecordFile(file, At(name), 168); }).code(), 5);
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_EQ(fs::status(At("CONFIG.RA")).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::read_symlink(At("FILES.RA")), "/dev/null");
}

TEST_F(DosFilesTest, CreateEmptiesAnExistingFileOfAnyCaseAndMakesNoSecond) {
  WriteFile(At("HDR/fdb3.hdr"), Pattern(500, 5));
  DosFile file;
  files.CreateRecordFile(file, At("HDR/FDB3.HDR"), 1);
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  files.WriteBytes(file, bytes);
  files.CloseFile(file);
  EXPECT_EQ(ReadFile(At("HDR/fdb3.hdr")), bytes);
  EXPECT_FALSE(fs::exists(At("HDR/FDB3.HDR")));
  // A new name is made as the program gives it.
  files.CreateRecordFile(file, At("hdr/FDB4.HDR"), 1);
  files.CloseFile(file);
  EXPECT_TRUE(fs::exists(At("HDR/FDB4.HDR")));
  // Its directory must exist.
  EXPECT_EQ(StopOf([&] { files.CreateRecordFile(file, At("TXT/FDB4.TXT"), 1); }).code(), 3);
}

// The host's copies in batches, and every open made inside one of them.
class BatchRecordingHost : public FaultyHostFiles {
 public:
  using FaultyHostFiles::FaultyHostFiles;
  std::vector<std::vector<std::string>> batches;  // the destinations of each
  int opensOutside = 0;

  void CopyFiles(std::span<HostFileCopy> copies) override {
    std::vector<std::string>& batch = batches.emplace_back();
    for (const HostFileCopy& copy : copies) batch.push_back(copy.destination);
    inside_ = true;
    FaultyHostFiles::CopyFiles(copies);
    inside_ = false;
  }
  int Open(const std::string& path, HostOpenMode mode, int* fd) override {
    opensOutside += !inside_;
    return FaultyHostFiles::Open(path, mode, fd);
  }

 private:
  bool inside_ = false;
};

// CopyFiles finds and makes its files as the single calls do: a source
// without regard to case, a destination that exists in another case is the
// one emptied, copies that touch one file follow each other in order. Every
// copy goes through the host's copy call: those that wait, each in a batch
// of its own.
TEST_F(DosFilesTest, CopyFilesFindsAndMakesFilesAsTheSingleCallsDo) {
  BatchRecordingHost batching(real);
  DosFiles services(batching, environment);
  WriteFile(At("HDR/fdb1.bak"), Pattern(9000, 1));
  WriteFile(At("HDR/FDB2.BAK"), Pattern(300, 2));
  WriteFile(At("HDR/fdb7.hdr"), Pattern(20000, 3));
  WriteFile(At("HDR/A"), Pattern(10, 4));
  WriteFile(At("HDR/X"), Pattern(11, 5));
  WriteFile(At("HDR/Y"), Pattern(12, 6));
  std::vector<DosFileCopy> copies(7);
  auto plan = [&](std::size_t i, const std::string& source, const std::string& destination) {
    if (!source.empty()) copies[i].source = At(source);
    copies[i].destination = At(destination);
  };
  plan(0, "HDR/FDB1.BAK", "HDR/FDB5.HDR");
  plan(1, "HDR/FDB2.BAK", "HDR/FDB7.HDR");
  plan(2, "", "HDR/FDB8.HDR");
  plan(3, "HDR/A", "HDR/B");  // B is then the source of the next copy
  plan(4, "HDR/b", "HDR/C");
  plan(5, "HDR/X", "HDR/D");  // two copies onto D: the later one stays
  plan(6, "HDR/Y", "HDR/d");
  services.CopyFiles(copies);
  for (const DosFileCopy& copy : copies) {
    EXPECT_EQ(copy.sourceCode, 0) << copy.destination;
    EXPECT_FALSE(copy.failure.has_value()) << copy.destination;
    EXPECT_EQ(copy.copied, copy.held) << copy.destination;
  }
  const std::vector<std::vector<std::string>> batches = {
      {At("HDR/FDB5.HDR"), At("HDR/fdb7.hdr"), At("HDR/FDB8.HDR"), At("HDR/B"), At("HDR/D")},
      {At("HDR/C")},
      {At("HDR/D")}};
  EXPECT_EQ(batching.batches, batches);
  EXPECT_EQ(batching.opensOutside, 0);
  EXPECT_EQ(ReadFile(At("HDR/FDB5.HDR")), Pattern(9000, 1));
  EXPECT_EQ(ReadFile(At("HDR/fdb7.hdr")), Pattern(300, 2));
  EXPECT_FALSE(fs::exists(At("HDR/FDB7.HDR")));
  EXPECT_TRUE(fs::exists(At("HDR/FDB8.HDR")));
  EXPECT_EQ(fs::file_size(At("HDR/FDB8.HDR")), 0u);
  EXPECT_EQ(ReadFile(At("HDR/C")), Pattern(10, 4));
  EXPECT_EQ(ReadFile(At("HDR/D")), Pattern(12, 6));
  EXPECT_FALSE(fs::exists(At("HDR/d")));
  // A second look finds what the copies made, the one written in another
  // case included.
  DosFile made;
  EXPECT_EQ(services.TryOpenForReading(made, At("HDR/fdb8.hdr"), 1), 0);
  services.CloseFile(made);
}

// A copy that fails holds what its single calls would have given: the code
// of a source that does not open, or the very stop of the create, the
// source's size, the copy or a close. The copies after it are made all the
// same.
TEST_F(DosFilesTest, ACopyThatFailsHoldsWhatItsSingleCallsWouldHaveGiven) {
  const std::string source = At("HDR/FDB1.BAK");
  const std::string destination = At("HDR/FDB2.HDR");
  const std::string other = At("HDR/FDB3.HDR");
  WriteFile(source, Pattern(100, 1));
  struct Case {
    HostOperation failing;  // at its first call after the source's open
    int code;
    std::string detail;
  };
  const Case cases[] = {
      // As CreateRecordFile, RecordCount and CloseFile stop.
      {HostOperation::Open, 101, "create " + destination + ": Input/output error"},
      {HostOperation::FileStat, 100, "size of " + source + ": Input/output error"},
      {HostOperation::ChangeOwner, 101, "set the owner and mode of " + destination + ": Input/output error"},
      {HostOperation::CopyContents, 101, "copy " + source + " to " + destination + ": Input/output error"},
      {HostOperation::Close, 100, "close " + source + ": Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    DosFiles services(host, environment);
    std::vector<DosFileCopy> copies(2);
    copies[0].source = source;
    copies[0].destination = destination;
    copies[1].source = source;
    copies[1].destination = other;
    // The source's own open comes first and is let through.
    host.Reset();
    bool sourceOpened = false;
    host.SetFilter([&](HostOperation op, const std::string& path) {
      if (op == HostOperation::Open && path == source && !sourceOpened) {
        sourceOpened = true;
        return false;
      }
      return op == c.failing;
    });
    host.FailAt(1, EIO);
    services.CopyFiles(copies);
    host.SetFilter({});
    EXPECT_TRUE(host.failed());
    ASSERT_TRUE(copies[0].failure.has_value());
    EXPECT_EQ(copies[0].failure->code(), c.code);
    EXPECT_EQ(copies[0].failure->detail(), "quorvel: " + c.detail);
    EXPECT_FALSE(copies[1].failure.has_value());
    EXPECT_EQ(ReadFile(other), Pattern(100, 1));
    fs::remove(destination);
    fs::remove(other);
  }
  // The single calls give the same stops where they still stand alone.
  {
    host.Reset();
    host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Open; });
    host.FailAt(1, EIO);
    DosFile to;
    EXPECT_EQ(StopOf([&] { files.CreateRecordFile(to, destination, 1); }).detail(),
              "quorvel: " + cases[0].detail);
    host.SetFilter({});
  }

  // A source that is not there, in any case, is 2; its destination is not made.
  std::vector<DosFileCopy> copies(1);
  copies[0].source = At("HDR/FDB9.BAK");
  copies[0].destination = destination;
  files.CopyFiles(copies);
  EXPECT_EQ(copies[0].sourceCode, 2);
  EXPECT_FALSE(copies[0].failure.has_value());
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(DosFilesTest, RenameNeverReplacesAndTheObjectBearsTheNewName) {
  WriteFile(At("HDR/FDB1.HDR"), Pattern(100, 6));
  WriteFile(At("HDR/fdb1.bak"), Pattern(100, 7));
  WriteFile(At("HDR/FDB2.HDR"), Pattern(100, 8));
  DosFile file;
  file.name = At("HDR/FDB1.HDR");
  for (const std::string& target : {At("HDR/fdb1.bak"), At("HDR/FDB1.BAK"), At("HDR/FDB2.HDR")}) {
    const FatalError stop = StopOf([&] { files.RenameFile(file, target); });
    EXPECT_EQ(stop.code(), 5) << target;
    EXPECT_NE(stop.detail().find("quorvel: rename " + At("HDR/FDB1.HDR") + " to "),
              std::string::npos)
        << stop.detail();
  }
  EXPECT_EQ(ReadFile(At("HDR/FDB1.HDR")), Pattern(100, 6));
  EXPECT_EQ(ReadFile(At("HDR/fdb1.bak")), Pattern(100, 7));
  EXPECT_EQ(ReadFile(At("HDR/FDB2.HDR")), Pattern(100, 8));

  files.RenameFile(file, At("HDR/FDB1.OLD"));
  EXPECT_EQ(file.name, At("HDR/FDB1.OLD"));
  EXPECT_EQ(ReadFile(At("HDR/FDB1.OLD")), Pattern(100, 6));
  EXPECT_FALSE(fs::exists(At("HDR/FDB1.HDR")));
  // Found without regard to case, by its new name.
  file.name = At("hdr/fdb1.old");
  files.RenameFile(file, At("HDR/FDB1.HDR"));
  EXPECT_EQ(ReadFile(At("HDR/FDB1.HDR")), Pattern(100, 6));
  // A missing source is file-not-found.
  file.name = At("HDR/NONE.HDR");
  EXPECT_EQ(StopOf([&] { files.RenameFile(file, At("HDR/NONE.BAK")); }).code(), 2);
}

// The rename that replaces: a file of the new name, found in any case and
// keeping its spelling, is replaced; a read-only one is not.
TEST_F(DosFilesTest, RenameReplacingReplacesAFileOfAnyCaseButNotAReadOnlyOne) {
  WriteFile(At("NEW.TMP"), Pattern(10, 1));
  WriteFile(At("files.rdx"), Pattern(20, 2));
  DosFile file;
  file.name = At("NEW.TMP");
  files.RenameReplacingFile(file, At("FILES.RDX"));
  EXPECT_EQ(ReadFile(At("files.rdx")), Pattern(10, 1));
  EXPECT_FALSE(fs::exists(At("FILES.RDX")));
  EXPECT_FALSE(fs::exists(At("NEW.TMP")));
  EXPECT_EQ(file.name, At("FILES.RDX"));
  // Where there is none, the name is made as the program gives it.
  WriteFile(At("NEXT.TMP"), Pattern(10, 3));
  file.name = At("NEXT.TMP");
  files.RenameReplacingFile(file, At("FILES.IDX"));
  EXPECT_EQ(ReadFile(At("FILES.IDX")), Pattern(10, 3));

  WriteFile(At("LAST.TMP"), Pattern(10, 4));
  fs::permissions(At("files.rdx"), fs::perms::owner_read | fs::perms::group_read);
  file.name = At("LAST.TMP");
  EXPECT_EQ(StopOf([&] { files.RenameReplacingFile(file, At("FILES.RDX")); }).code(), 5);
  EXPECT_EQ(ReadFile(At("files.rdx")), Pattern(10, 1));
  EXPECT_EQ(ReadFile(At("LAST.TMP")), Pattern(10, 4));
  file.name = At("NONE.TMP");
  EXPECT_EQ(StopOf([&] { files.RenameReplacingFile(file, At("FILES.RDX")); }).code(), 2);
}

// The rename the rename pass tries first: a taken name, in any case, is
// an answer and changes nothing; every other failure is still fatal, and a
// lookup that fails is never taken for a free or a taken name.
TEST_F(DosFilesTest, RenameIfFreeTellsATakenNameAndChangesNothing) {
  WriteFile(At("HDR/FDB1.HDR"), Pattern(100, 6));
  WriteFile(At("HDR/fdb1.bak"), Pattern(100, 7));
  WriteFile(At("HDR/FDB2.HDR"), Pattern(100, 8));
  DosFile file;
  file.name = At("HDR/FDB1.HDR");
  for (const std::string& target : {At("HDR/fdb1.bak"), At("HDR/FDB1.BAK"), At("hdr/FDB2.HDR")}) {
    EXPECT_FALSE(files.RenameFileIfFree(file, target)) << target;
    EXPECT_EQ(file.name, At("HDR/FDB1.HDR"));
  }
  EXPECT_EQ(ReadFile(At("HDR/FDB1.HDR")), Pattern(100, 6));
  EXPECT_EQ(ReadFile(At("HDR/fdb1.bak")), Pattern(100, 7));
  EXPECT_EQ(ReadFile(At("HDR/FDB2.HDR")), Pattern(100, 8));

  EXPECT_TRUE(files.RenameFileIfFree(file, At("HDR/FDB1.OLD")));
  EXPECT_EQ(file.name, At("HDR/FDB1.OLD"));
  EXPECT_EQ(ReadFile(At("HDR/FDB1.OLD")), Pattern(100, 6));
  EXPECT_FALSE(fs::exists(At("HDR/FDB1.HDR")));

  file.name = At("HDR/NONE.HDR");
  EXPECT_EQ(StopOf([&] { files.RenameFileIfFree(file, At("HDR/NONE.BAK")); }).code(), 2);
  file.name = At("HDR/FDB2.HDR");
  EXPECT_EQ(StopOf([&] { files.RenameFileIfFree(file, At("NODIR/FDB2.BAK")); }).code(), 3);

  struct Case {
    HostOperation op;
    int error;
    int code;
  };
  const Case cases[] = {{HostOperation::Stat, EIO, 100},
                        {HostOperation::ListDirectory, EIO, 100},
                        {HostOperation::ListDirectory, EACCES, 5},
                        {HostOperation::Rename, EIO, 101}};
  for (const Case& c : cases) {
    DosFiles fresh(host, environment);  // knows no directory yet
    host.Reset();
    host.SetFilter([&c](HostOperation op, const std::string&) { return op == c.op; });
    host.FailAt(1, c.error, true);
    DosFile live;
    live.name = At("HDR/FDB2.HDR");
    EXPECT_EQ(StopOf([&] { fresh.RenameFileIfFree(live, At("HDR/FDB2.BAK")); }).code(), c.code)
        << static_cast<int>(c.op) << " " << c.error;
    EXPECT_TRUE(host.failed());
    host.SetFilter({});
    EXPECT_EQ(ReadFile(At("HDR/FDB2.HDR")), Pattern(100, 8));
    EXPECT_FALSE(fs::exists(At("HDR/FDB2.BAK")));
  }
}

TEST_F(DosFilesTest, EraseActsOnTheNameFoundWithoutRegardToCase) {
  WriteFile(At("HDR/fdb9.bak"), Pattern(10, 9));
  DosFile file;
  file.name = At("HDR/FDB9.BAK");
  files.EraseFile(file);
  EXPECT_FALSE(fs::exists(At("HDR/fdb9.bak")));
  EXPECT_EQ(StopOf([&] { files.EraseFile(file); }).code(), 2);
}

TEST_F(DosFilesTest, ANameIsNeverCutShort) {
  WriteFile(At("FILES.RA"), Pattern(168, 13));
  DosFile file;
  // A NUL byte would end the name for the host: never act on "FILES.RA".
  file.name = At("FILES.RA") + std::string(1, '\0') + ".OLD";
  EXPECT_EQ(StopOf([&] { files.EraseFile(file); }).code(), 3);
  EXPECT_EQ(StopOf([&] { files.RenameFile(file, At("OTHER")); }).code(), 3);
  EXPECT_EQ(files.TryOpenRecordFile(file, file.name, 168), 3);
  EXPECT_EQ(ReadFile(At("FILES.RA")), Pattern(168, 13));
  // Long names are used whole, beyond DOS's 79 characters.
  const std::string longName = At(std::string(120, 'L') + ".DAT");
  files.CreateRecordFile(file, longName, 1);
  files.CloseFile(file);
  EXPECT_TRUE(fs::exists(longName));
  DosFile erased;
  erased.name = longName;
  files.EraseFile(erased);
  EXPECT_FALSE(fs::exists(longName));
}

TEST_F(DosFilesTest, OperationsOnAClosedFileAre103) {
  DosFile file;
  file.name = "FILES.RA";
  std::vector<std::uint8_t> record(128);
  EXPECT_EQ(StopOf([&] { files.ReadRecord(file, record); }).code(), 103);
  EXPECT_EQ(StopOf([&] { files.WriteRecord(file, record); }).code(), 103);
  EXPECT_EQ(StopOf([&] { files.SeekRecord(file, 1); }).code(), 103);
  EXPECT_EQ(StopOf([&] { files.RecordCount(file); }).code(), 103);
  EXPECT_EQ(StopOf([&] { files.ReadBytes(file, record); }).code(), 103);
  EXPECT_EQ(StopOf([&] { files.WriteBytes(file, record); }).code(), 103);
  const FatalError stop = StopOf([&] { files.CloseFile(file); });
  EXPECT_EQ(stop.code(), 103);
  EXPECT_EQ(stop.detail(), "quorvel: close FILES.RA: the file is not open");
}

TEST_F(DosFilesTest, HostFailuresStopWithTheirCodeThePathAndTheCallersPlace) {
  WriteFile(At("FILES.RA"), Pattern(168 * 3, 10));
  fs::create_directories(At("HDR"));
  const std::string filesRa = At("FILES.RA");
  const std::string header = At("HDR/FDB3.HDR");
  struct Case {
    HostOperation op;
    int error;
    int code;
    std::string detail;
  };
  const Case cases[] = {
      {HostOperation::Open, EIO, 100, "open " + filesRa + ": Input/output error"},
      {HostOperation::Open, EMFILE, 4, "open " + filesRa + ": Too many open files"},
      {HostOperation::Read, EIO, 100, "read " + filesRa + ": Input/output error"},
      {HostOperation::Write, ENOSPC, 101, "write " + header + ": No space left on device"},
      {HostOperation::Write, EIO, 101, "write " + header + ": Input/output error"},
      {HostOperation::Rename, EACCES, 5,
       "rename " + filesRa + " to " + At("FILES.BAK") + ": Permission denied"},
      {HostOperation::Close, EIO, 101, "close " + header + ": Input/output error"},
      {HostOperation::SyncFile, EIO, 101, "sync " + header + ": Input/output error"},
      {HostOperation::SyncFile, ENOSPC, 101, "sync " + header + ": No space left on device"},
      {HostOperation::SyncDirectory, EIO, 101, "sync " + At("HDR") + ": Input/output error"},
  };
  for (const Case& c : cases) {
    host.Reset();
    host.SetFilter([&c](HostOperation op, const std::string&) { return op == c.op; });
    host.FailAt(1, c.error);
    std::vector<std::uint8_t> record(168);
    const CallSite here = CallSite::current();
    const FatalError stop = StopOf([&] {
      DosFile file;
      switch (c.op) {
        case HostOperation::Open:
        case HostOperation::Read:
          files.OpenRecordFile(file, filesRa, 168, here);
          files.ReadRecord(file, record, here);
          break;
        case HostOperation::Rename:
          file.name = filesRa;
          files.RenameFile(file, At("FILES.BAK"), here);
          break;
        case HostOperation::SyncFile:
          files.CreateRecordFile(file, header, 168, here);
          files.FlushFile(file, here);
          break;
        case HostOperation::SyncDirectory:
          files.FlushDirectory(At("hdr"), here);
          break;
        default:
          files.CreateRecordFile(file, header, 168, here);
          files.WriteRecord(file, record, here);
          files.CloseFile(file, here);
          break;
      }
    });
    EXPECT_TRUE(host.failed()) << c.detail;
    EXPECT_EQ(stop.code(), c.code) << c.detail;
    EXPECT_EQ(stop.detail(), "quorvel: " + c.detail);
    EXPECT_EQ(stop.place(), FatalError(0, "", here).place()) << c.detail;
    host.SetFilter({});  // the filter refers to this case
  }
  EXPECT_TRUE(fs::exists(filesRa));
}

TEST_F(DosFilesTest, AShortWriteIs101AndWriteBytesReportsItsCount) {
  host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Write; });
  DosFile file;
  files.CreateRecordFile(file, At("FILES.RA"), 168);
  host.ShortWriteAt(1);
  const std::vector<std::uint8_t> record(168, 1);
  const FatalError stop = StopOf([&] { files.WriteRecord(file, record); });
  EXPECT_EQ(stop.code(), 101);
  EXPECT_EQ(stop.detail(), "quorvel: write " + At("FILES.RA") +
                               ": only 84 of 168 bytes were written (is the disk full?)");
  host.Reset();
  host.ShortWriteAt(1);
  EXPECT_EQ(files.WriteBytes(file, record), 84u);
  EXPECT_TRUE(host.failed());
  files.CloseFile(file);
}

// WriteAll gives the short write the one text every writer of the program
// stops with; whole, it writes everything in one host write.
TEST_F(DosFilesTest, WriteAllWritesEverythingOrStopsWith101) {
  host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Write; });
  DosFile file;
  files.CreateRecordFile(file, At("FILES.RDX"), ByteRecordSize);
  const std::vector<std::uint8_t> bytes = Pattern(1000, 7);
  files.WriteAll(file, bytes);
  files.WriteAll(file, {});
  EXPECT_EQ(host.operations(), 1);
  host.Reset();
  host.ShortWriteAt(1);
  const FatalError stop = StopOf([&] { files.WriteAll(file, bytes); });
  EXPECT_EQ(stop.code(), 101);
  EXPECT_EQ(stop.detail(), "quorvel: write " + At("FILES.RDX") +
                               ": only 500 of 1000 bytes were written (is the disk full?)");
  files.CloseFile(file);
  std::vector<std::uint8_t> expected = bytes;
  expected.insert(expected.end(), bytes.begin(), bytes.begin() + 500);
  EXPECT_EQ(ReadFile(At("FILES.RDX")), expected);
  EXPECT_EQ(StopOf([&] { files.WriteAll(file, bytes); }).code(), 103);
  DosFile reader;
  ASSERT_EQ(files.TryOpenForReading(reader, At("FILES.RDX"), ByteRecordSize), 0);
  EXPECT_EQ(StopOf([&] { files.WriteAll(reader, bytes); }).code(), 5);
  files.CloseFile(reader);
}

// The existence test and the erase, and the check that says beforehand what
// the erase will do: the two agree on every kind of entry.
TEST_F(DosFilesTest, EraseIfExistsErasesWhatOpensAndTheCheckAgrees) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;  // of At("D/FILES.BAK")
    int check;
    bool erased;
  };
  const Case cases[] = {
      {"absent", [](const std::string&) {}, 0, false},
      {"a file in upper case", [](const std::string& path) { WriteFile(path, Pattern(10, 1)); }, 0, true},
      {"a file in lower case",
       [](const std::string& path) { WriteFile(fs::path(path).parent_path() / "files.bak", {1}); }, 0,
       true},
      {"a read-only file",
       [](const std::string& path) {
         WriteFile(path, {1});
         MakeReadOnly(path);
       },
       5, false},
      {"a directory", [](const std::string& path) { fs::create_directories(path); }, 5, false},
      {"two names that differ only in case",
       [](const std::string& path) {
         const fs::path directory = fs::path(path).parent_path();
         WriteFile(directory / "files.bak", {1});
         WriteFile(directory / "Files.Bak", {2});
       },
       5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(At("D"));
    fs::create_directories(At("D"));
    c.make(At("D/FILES.BAK"));
    const auto before = testing::SnapshotTree(At("D"));
    DosFiles fresh(host, environment);  // knows nothing of the directories made before
    EXPECT_EQ(fresh.ErasableIfExists(At("d\\Files.bak")), c.check);
    EXPECT_EQ(testing::SnapshotTree(At("D")), before);  // the check changes nothing
    EXPECT_EQ(fresh.EraseIfExists(At("d\\Files.bak")), c.erased);
    if (c.erased) {
      EXPECT_TRUE(fs::is_empty(At("D")));
    } else {
      EXPECT_EQ(testing::SnapshotTree(At("D")), before);
    }
  }
  // Without a directory the name is not there, and the check says why.
  EXPECT_EQ(files.ErasableIfExists(At("NONE/FILES.BAK")), 3);
  EXPECT_FALSE(files.EraseIfExists(At("NONE/FILES.BAK")));
}

// A file that opens in a directory that takes no changes: the check refuses
// it, as the erase would stop on it.
TEST_F(DosFilesTest, ErasableIfExistsRefusesAFileWhoseDirectoryTakesNoChanges) {
  WriteFile(At("D/FILES.BAK"), {1});
  testing::UnwritableDirectory unwritable(At("D"));
  if (!unwritable.made()) GTEST_SKIP() << unwritable.why();
  EXPECT_EQ(files.ErasableIfExists(At("D/FILES.BAK")), 5);
  EXPECT_EQ(StopOf([&] { files.EraseIfExists(At("D/FILES.BAK")); }).code(), 5);
  EXPECT_TRUE(fs::exists(At("D/FILES.BAK")));
}

// A failing disk, wherever it meets the check or the erase: the check
// answers with the code, the erase either erases nothing or stops.
TEST_F(DosFilesTest, ErasableIfExistsAnswersAFailureWithItsCode) {
  WriteFile(At("D/FILES.BAK"), {1});
  struct Case {
    HostOperation op;
    int error;
    int code;
  };
  for (const Case c : {Case{HostOperation::Open, EIO, 100}, Case{HostOperation::Close, EIO, 101},
                       Case{HostOperation::MayWriteAndEnter, EROFS, 5}}) {
    SCOPED_TRACE(static_cast<int>(c.op));
    host.Reset();
    host.SetFilter([&c](HostOperation op, const std::string&) { return op == c.op; });
    host.FailAt(1, c.error);
    EXPECT_EQ(files.ErasableIfExists(At("D/FILES.BAK")), c.code);
    EXPECT_TRUE(host.failed());
    host.SetFilter({});
  }
  EXPECT_TRUE(fs::exists(At("D/FILES.BAK")));
}

// The journal's flushes: one file by its descriptor, one directory by its
// DOS name, found as every other name is.
TEST_F(DosFilesTest, FlushFileAndFlushDirectorySyncWhatTheyAreGiven) {
  fs::create_directories(At("RA"));
  std::vector<std::pair<HostOperation, std::string>> synced;
  host.SetFilter([&synced](HostOperation op, const std::string& path) {
    const bool sync = op == HostOperation::SyncFile || op == HostOperation::SyncDirectory;
    if (sync) synced.emplace_back(op, path);
    return sync;
  });
  DosFile file;
  files.CreateRecordFile(file, At("RA/JOURNAL"), 1);
  files.FlushFile(file);
  files.CloseFile(file);
  files.FlushDirectory(At("ra\\"));
  files.FlushDirectory(At("RA"));
  const std::vector<std::pair<HostOperation, std::string>> expected = {
      {HostOperation::SyncFile, At("RA/JOURNAL")},
      {HostOperation::SyncDirectory, At("RA")},
      {HostOperation::SyncDirectory, At("RA")}};
  EXPECT_EQ(synced, expected);

  EXPECT_EQ(StopOf([&] { files.FlushFile(file); }).code(), 103);
  const FatalError missing = StopOf([&] { files.FlushDirectory(At("GONE")); });
  EXPECT_EQ(missing.code(), 3);
  EXPECT_EQ(missing.detail(), "quorvel: sync " + At("GONE") + ": No such file or directory");
  EXPECT_EQ(synced.size(), 3u);  // neither reached the host
}

TEST_F(DosFilesTest, FlushSyncsEachWrittenFileSystemOnceAndThenForgets) {
  WriteFile(At("RA/FILES.RA"), Pattern(168, 11));
  fs::create_directories(At("FB/HDR"));
  fs::create_directories(At("FB/IDX"));
  std::vector<std::string> synced;
  host.SetFilter([&synced](HostOperation op, const std::string& path) {
    if (op == HostOperation::SyncFileSystem) synced.push_back(path);
    return op == HostOperation::SyncFileSystem;
  });
  DosFile file;
  file.name = At("RA/FILES.RA");
  files.RenameFile(file, At("RA/FILES.BAK"));
  files.CreateRecordFile(file, At("FB/HDR/FDB1.HDR"), 1);
  files.CloseFile(file);
  files.CreateRecordFile(file, At("FB/IDX/FDB1.IDX"), 1);
  files.CloseFile(file);
  files.FlushWrittenToDisk();
  EXPECT_EQ(synced.size(), 1u);  // one file system for all three directories
  files.FlushWrittenToDisk();
  EXPECT_EQ(synced.size(), 1u);  // nothing written since

  // Reading writes nothing.
  DosFile reader;
  ASSERT_EQ(files.TryOpenRecordFile(reader, At("RA/FILES.BAK"), 168), 0);
  std::vector<std::uint8_t> record(168);
  files.ReadRecord(reader, record);
  files.CloseFile(reader);
  files.FlushWrittenToDisk();
  EXPECT_EQ(synced.size(), 1u);

  files.CreateRecordFile(file, At("FB/HDR/FDB2.HDR"), 1);
  files.CloseFile(file);
  host.FailAt(2, EIO);
  const FatalError stop = StopOf([&] { files.FlushWrittenToDisk(); });
  EXPECT_EQ(stop.code(), 101);
  EXPECT_EQ(stop.detail(), "quorvel: sync " + At("FB/HDR") + ": Input/output error");
}

// A directory by any name that leads to it, links followed: one device and
// inode; what is no directory is path not found.
TEST_F(DosFilesTest, LookAtDirectoryTellsOneDirectoryByItsIdentity) {
  fs::create_directories(At("BASE/IDX"));
  fs::create_directory_symlink("IDX", At("BASE/HDR"));
  WriteFile(At("BASE/TXT"), {1});
  HostStat idx, hdr, stat;
  ASSERT_EQ(files.LookAtDirectory(root + "\\base\\idx\\", &idx), 0);
  ASSERT_EQ(files.LookAtDirectory(root + "/BASE/HDR", &hdr), 0);
  EXPECT_TRUE(idx.isDirectory);
  EXPECT_EQ(hdr.device, idx.device);
  EXPECT_EQ(hdr.inode, idx.inode);
  EXPECT_EQ(files.LookAtDirectory(root + "/BASE/TXT", &stat), 3);
  EXPECT_EQ(files.LookAtDirectory(root + "/BASE/NONE", &stat), 3);
  EXPECT_EQ(files.LookAtDirectory("Q:\\BASE", &stat), 3);  // an unmapped drive
}

TEST_F(DosFilesTest, MayWriteAndEnterAnswersWithADosCode) {
  fs::create_directories(At("BASE/HDR"));
  EXPECT_EQ(files.MayWriteAndEnter(root + "\\base\\hdr\\"), 0);
  EXPECT_EQ(files.MayWriteAndEnter(root + "/BASE/NONE"), 3);
  host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::MayWriteAndEnter; });
  for (int error : {EACCES, EROFS, EPERM}) {
    host.Reset();
    host.FailAt(1, error);
    EXPECT_EQ(files.MayWriteAndEnter(root + "/BASE/HDR"), 5) << error;
  }
}

TEST_F(DosFilesTest, FilesLeftOpenAreReleasedWithTheServices) {
  WriteFile(At("FILES.RA"), Pattern(168, 12));
  long closes = 0;
  host.SetFilter([&closes](HostOperation op, const std::string&) {
    closes += op == HostOperation::Close;
    return false;
  });
  {
    DosFiles scoped(host, environment);
    DosFile a, b;
    ASSERT_EQ(scoped.TryOpenRecordFile(a, At("FILES.RA"), 168), 0);
    ASSERT_EQ(scoped.TryOpenForReading(b, At("FILES.RA"), 168), 0);
    scoped.CloseFile(b);
    EXPECT_EQ(closes, 1);
  }
  EXPECT_EQ(closes, 2);
}

// A file object owns its descriptor: it closes itself when it goes out of
// scope, once, wherever it has been moved, and also when the services go
// first.
TEST_F(DosFilesTest, AFileClosesItselfWhenItGoesOnceWhereverItMoved) {
  WriteFile(At("FILES.RA"), Pattern(168, 3));
  long opens = 0;
  long closes = 0;
  host.SetFilter([&](HostOperation op, const std::string&) {
    opens += op == HostOperation::Open;
    closes += op == HostOperation::Close;
    return false;
  });
  {
    DosFile file;
    ASSERT_EQ(files.TryOpenForReading(file, At("FILES.RA"), 168), 0);
  }
  EXPECT_EQ(closes, 1);
  {
    std::vector<DosFile> moved;
    DosFile first;
    ASSERT_EQ(files.TryOpenRecordFile(first, At("FILES.RA"), 168), 0);
    moved.push_back(std::move(first));
    EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move): a moved file object holds nothing
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(files.TryOpenForReading(moved.emplace_back(), At("FILES.RA"), 168), 0);
    }
    // Records still read through the moved objects, which the vector moved again.
    std::vector<std::uint8_t> record(168);
    files.ReadRecord(moved.front(), record);
    EXPECT_EQ(record, Pattern(168, 3));
  }
  EXPECT_EQ(closes, 10);
  DosFile outlived;
  {
    DosFiles scoped(host, environment);
    ASSERT_EQ(scoped.TryOpenForReading(outlived, At("FILES.RA"), 168), 0);
  }
  EXPECT_FALSE(outlived.isOpen());
  EXPECT_EQ(closes, 11);
  EXPECT_EQ(opens, closes);
  host.SetFilter({});  // it counts into this test's locals
}

// An explicit close reports what the host says; a file closed by the end of
// its scope, after a failure or a return, reports nothing.
TEST_F(DosFilesTest, AnExplicitCloseReportsItsFailureAndTheEndOfAScopeDoesNot) {
  WriteFile(At("USERS.BBS"), Pattern(16, 4));
  host.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::Close; });
  DosFile file;
  files.CreateRecordFile(file, At("USERS.$$$"), 1);
  host.FailAt(1, EIO);
  const FatalError stop = StopOf([&] { files.CloseFile(file); });
  EXPECT_EQ(stop.code(), DiskWriteError);
  EXPECT_NE(stop.detail().find("close"), std::string::npos) << stop.detail();
  EXPECT_FALSE(file.isOpen());
  host.Reset();
  host.FailAt(1, EIO);
  EXPECT_NO_THROW({
    DosFile left;
    ASSERT_EQ(files.TryOpenForReading(left, At("USERS.BBS"), 1), 0);
  });
  EXPECT_TRUE(host.failed());
  host.SetFilter({});
}

// A lock is released by the scope that holds it, whichever way it is left,
// and stays held while it is moved.
TEST_F(DosFilesTest, ALockIsReleasedWithItsScopeAndHeldWhileItMoves) {
  DosFiles other(real, environment);
  {
    std::vector<DosDirectoryLock> locks;
    ASSERT_EQ(files.LockDirectory(locks.emplace_back(), root), DirectoryLockOutcome::Locked);
    for (int i = 0; i < 8; ++i) {
      fs::create_directory(At("D" + std::to_string(i)));
      ASSERT_EQ(files.LockDirectory(locks.emplace_back(), At("D" + std::to_string(i))), DirectoryLockOutcome::Locked);
    }
    DosDirectoryLock probe;
    EXPECT_EQ(other.LockDirectory(probe, root), DirectoryLockOutcome::HeldElsewhere);
  }
  DosDirectoryLock probe;
  EXPECT_EQ(other.LockDirectory(probe, root), DirectoryLockOutcome::Locked);
}

}  // namespace
}  // namespace quorvel

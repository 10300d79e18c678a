// The save on a real, small file system (a size-limited tmpfs, mounted when
// the tests run as root): a disk that fills up during the copy pass is error
// 101 with nothing lost, and each file system written gets its own flush.

#include <gtest/gtest.h>

#include "writeback/save_harness.h"
#include "writeback/small_disk.h"

namespace quorvel::writeback_test {
namespace {

// HDR/FDB2.HDR -> HDR/FDB2.BAK
std::string BackupName(const std::string& path) { return path.substr(0, path.find('.')) + ".BAK"; }

TEST(SmallDisk, AFullDiskDuringTheCopyIsError101AndLosesNothing) {
  SmallDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // Five areas of 12 pages each fill 60 of the 64 pages; the first text file
  // copied (10 pages) cannot fit.
  demo::DemoOptions options = SmallDemo();
  options.txtBytes = 40000;
  const fs::path fileBase = disk.point() / "FB";
  SaveFixture f(options, FileBaseAt(fileBase));
  const Tree before = ReadTree(fileBase);
  const std::string oldFilesRa = ReadBytesOf(f.home / "FILES.RA");

  EXPECT_EQ(f.Save({2, 1}), 101) << f.lastDetail;
  const Tree now = ReadTree(fileBase);
  EXPECT_EQ(ReadBytesOf(f.home / "FILES.BAK"), oldFilesRa);
  for (const auto& [path, bytes] : before) {
    const auto live = now.find(path);
    const auto bak = now.find(BackupName(path));
    const bool whole = (live != now.end() && live->second == bytes) || (bak != now.end() && bak->second == bytes);
    EXPECT_TRUE(whole) << path << " lost";
  }
  // The text file in progress holds what fitted, a first part of its source,
  // under its temporary name: no live name holds a copy cut short.
  EXPECT_FALSE(now.contains("TXT/FDB1.TXT"));
  const auto partial = now.find("TXT/FDB1.$TX");
  ASSERT_NE(partial, now.end());
  EXPECT_LT(partial->second.size(), f.Contents(2, "TXT").size());
  EXPECT_EQ(f.Contents(2, "TXT").compare(0, partial->second.size(), partial->second), 0);
}

// Each flush of the save syncs only the file systems written to since the
// one before: the RA home at FILESRDX.BAK and at the new FILES.RA, both
// once the copies are made and before they are put in place, and both at
// the end of the copy pass. After the last, only QUORVEL.MAP is written,
// flushed itself and then its directory, and the journal is removed.
TEST(SmallDisk, EachFlushSyncsTheFileSystemsWrittenSinceTheLast) {
  SmallDisk disk(16 * 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path fileBase = disk.point() / "FB";
  SaveFixture f(SmallDemo(), FileBaseAt(fileBase));
  ASSERT_EQ(f.Save({2, 1}), 0) << f.lastDetail;
  const std::string journal = (f.home / "QUORVEL.JNL").string();
  const std::string mapTemp = (f.home / "QUORVMAP.$$$").string();
  const std::string map = (f.home / "QUORVEL.MAP").string();
  int homeSyncs = 0, fileBaseSyncs = 0;
  bool changedAfterTheLastSync = false;
  bool mapFlushed = false, homeFlushedAfterTheMap = false;
  std::size_t last = 0;
  for (std::size_t i = 0; i < f.log.size(); ++i) {
    if (f.log[i].op == HostOperation::SyncFileSystem) {
      (f.log[i].path.starts_with(fileBase.string()) ? fileBaseSyncs : homeSyncs) += 1;
      last = i;
    }
  }
  for (std::size_t i = last + 1; i < f.log.size(); ++i) {
    const LoggedOperation& entry = f.log[i];
    if (entry.op == HostOperation::SyncFile && entry.path == mapTemp) mapFlushed = true;
    if (entry.op == HostOperation::RenameReplacing) homeFlushedAfterTheMap = false;
    if (entry.op == HostOperation::SyncDirectory && mapFlushed) homeFlushedAfterTheMap = true;
    const bool changes = entry.op == HostOperation::Write || entry.op == HostOperation::CopyContents ||
                         entry.op == HostOperation::Rename || entry.op == HostOperation::RenameReplacing ||
                         entry.op == HostOperation::Unlink;
    if (changes && entry.path != journal && entry.path != mapTemp && entry.path != map) {
      changedAfterTheLastSync = true;
    }
  }
  EXPECT_EQ(homeSyncs, 4);
  EXPECT_EQ(fileBaseSyncs, 2);
  EXPECT_FALSE(changedAfterTheLastSync);
  EXPECT_TRUE(mapFlushed);
  EXPECT_TRUE(homeFlushedAfterTheMap);
}

}  // namespace
}  // namespace quorvel::writeback_test

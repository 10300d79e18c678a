// The pure parts of area numbering: the scan of FILES.RA's bytes, the
// renumbering of a record for its new position, the MoveArea check and
// FILES.RDX for a new order.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ra/area_renumbering.h"
#include "ra/files_ra_scan.h"
#include "ra/files_rdx.h"

namespace quorvel {
namespace {

// Makes area records in memory and hands them to the numbering functions, comparing results byte
// by byte. Record() lays a pattern over the whole record before it writes the number, the
// length-prefixed name and the two references, so a byte that a function disturbs by accident
// shows up. The renumbering tests share one kind of input, a map from an area's old number to its
// new position, used both to rewrite one record and to search a list for a reference the map
// lacks. The last test joins ten records into one buffer and feeds it to a scanner in two pieces,
// calling Finish() after both.
AreaRecord Record(std::uint16_t areaNum, const std::string& name, std::uint16_t move = 0,
                  std::uint16_t upload = 0) {
  AreaRecord record;
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7 + 3);
  WriteWord(record, area_field::AreaNum, areaNum);
  record[area_field::Name] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), record.begin() + area_field::Name + 1);
  WriteWord(record, area_field::MoveArea, move);
  WriteWord(record, area_field::UploadArea, upload);
  return record;
}

TEST(AreaRenumbering, TheRecordTakesItsPositionAndItsReferencesFollow) {
  // Areas 9 and 99 are left out on purpose. An UploadArea the map lacks becomes 0, as in the case
  // 12, 9 to 1, 0, while a MoveArea it lacks yields no record at all.
  const NewPositions positions = {{AreaNumber(12), 1}, {AreaNumber(5), 3}, {AreaNumber(7), 4}};
  const struct {
    const char* name;
    std::uint16_t move, upload;
    std::uint16_t newMove, newUpload;
  } cases[] = {
      {"both to kept areas", 7, 5, 4, 3},
      {"both 0", 0, 0, 0, 0},
      {"uploads to a left-out area", 12, 9, 1, 0},
      {"uploads to itself by number", 0, 12, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AreaRecord old = Record(12, "Twelve", c.move, c.upload);
    const std::optional<AreaRecord> followed = RenumberedRecord(old, 1, positions);
    ASSERT_TRUE(followed.has_value());
    const AreaRecord& renumbered = *followed;
    EXPECT_EQ(ReadWord(renumbered, area_field::AreaNum), 1);
    EXPECT_EQ(MoveArea(renumbered), c.newMove);
    EXPECT_EQ(UploadArea(renumbered), c.newUpload);
    for (std::size_t i = 0; i < old.size(); ++i) {
      // Bytes 0 and 1 are the area number, which goes from 12 to 1; with the two reference words
      // they are the only bytes that may differ.
      const bool changes = i < 2 || i == area_field::MoveArea || i == area_field::MoveArea + 1 ||
                           i == area_field::UploadArea || i == area_field::UploadArea + 1;
      if (!changes) {
        EXPECT_EQ(renumbered[i], old[i]) << "byte " << i;
      }
    }
  }
  // A MoveArea that names no area of the new order has no record to become.
  EXPECT_FALSE(RenumberedRecord(Record(12, "Twelve", 99), 1, positions).has_value());
}

TEST(AreaRenumbering, TheFirstMoveAreaThatCannotFollowIsNamed) {
  const NewPositions positions = {{AreaNumber(1), 1}, {AreaNumber(2), 2}};
  // One's 2 is in the map and Two's 0 refers to no area. Three and Four both fail, and list order
  // decides that Three is the one reported.
  const std::vector<AreaRecord> kept = {Record(1, "One", 2), Record(2, "Two", 0), Record(3, "Three", 8),
                                        Record(4, "Four", 9)};
  const auto fault = FindMoveAreaThatCannotFollow(kept, positions);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->areaName, "Three");
  EXPECT_EQ(fault->moveArea, 8);
  const std::vector<AreaRecord> following(kept.begin(), kept.begin() + 2);
  EXPECT_FALSE(FindMoveAreaThatCannotFollow(following, positions).has_value());
}

TEST(FilesRdx, OneWordPerPositionUpToTheLastArea) {
  EXPECT_TRUE(FilesRdxForNewOrder({}).empty());
  EXPECT_TRUE(FilesRdxForNewOrder({false, false}).empty());
  // Each word is the position itself, low byte first, or 0 where the flag is false: 1, 0, 3. The
  // two false flags at the end add no words.
  EXPECT_EQ(FilesRdxForNewOrder({true, false, true, false, false}),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 3, 0}));
  std::vector<bool> many(300, true);
  const std::vector<std::uint8_t> words = FilesRdxForNewOrder(many);
  ASSERT_EQ(words.size(), 600u);
  // 300 does not fit in one byte (44 + 1 * 256), so this checks the high byte too.
  EXPECT_EQ(ReadWord(words, 2 * 299), 300);
}

// The blocks the file is read in do not change what the scan finds.
TEST(FilesRaScan, BlocksOfAnySizeGiveTheSameScan) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t n = 1; n <= 10; ++n) {
    // Position 5 has no name and so is not in use, leaving nine records. The stored numbers run 21
    // to 28, then 3, then 30: none equals its position, and the drop to 3 is no fault.
    const AreaRecord record = Record(static_cast<std::uint16_t>(n == 9 ? 3 : 20 + n), n == 5 ? "" : "Area");
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  // Splits 0 and 10 make the first or the second block empty; every split falls between records.
  for (std::size_t split : {0, 1, 4, 10}) {
    SCOPED_TRACE(split);
    FilesRaScanner scanner;
    scanner.Add(std::span<const std::uint8_t>(bytes.data(), split * AreaRecordSize));
    scanner.Add(std::span<const std::uint8_t>(bytes.data() + split * AreaRecordSize,
                                              bytes.size() - split * AreaRecordSize));
    const FilesRaScan scan = scanner.Finish();
    EXPECT_TRUE(scan.numbersAreas);
    ASSERT_EQ(scan.inUse.size(), 9u);
    // The fifth record in use is the sixth in the file, as position 5 is skipped. The value is
    // that position, not the stored number 26.
    EXPECT_EQ(scan.inUse[4].value, 6);
    ASSERT_EQ(scan.records.size(), 9u);
    EXPECT_TRUE(std::equal(scan.records[4].begin(), scan.records[4].end(), bytes.begin() + 5 * AreaRecordSize));
    EXPECT_FALSE(scan.numberingFault.has_value()) << *scan.numberingFault;
  }
}

}  // namespace
}  // namespace quorvel

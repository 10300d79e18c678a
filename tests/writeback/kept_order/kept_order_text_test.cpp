// QUORVEL.ORD's text: what the program writes reads back as it was, and a
// text that is not exactly that, or that does not fit the FILES.RA start-up
// read, is never taken for an order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/area_list.h"
#include "writeback/kept_order/kept_order_text.h"

namespace quorvel {
namespace {

// FILES.RA's records 1, 2, 3, 5 and 6 in use, of 1008 bytes and CRC 0B1D2C3F.
AreaModel Areas() {
  // Record 4 is left out on purpose: it lies below the highest record yet is not in use, which the
  // cases naming a 4 rely on. The fingerprint is set by hand, not computed from these blank
  // records.
  AreaModel areas;
  for (const std::uint16_t record : {1, 2, 3, 5, 6}) areas.Add(RecordNumber(record), AreaRecord{});
  areas.Source = FileFingerprint{1008, 0x0B1D2C3F};
  return areas;
}

// Ends right after the third line's line end, so a test appends its entries directly. Its size and
// CRC must stay equal to those set in Areas(), or a text built on it would read as OtherFilesRa.
constexpr char Head[] = "QUORVEL.ORD 1\nbuilt 1008 0B1D2C3F\nkept 2024-03-01 21:15:02\n";

TEST(KeptOrderText, IsWrittenLineByLineAndReadBackWhole) {
  // The entries are out of ascending order and leave out records 2 and 5, both in use: the order
  // must survive as given, and need not name every record to be Usable.
  const KeptOrder order{.builtOn = {1008, 0x0B1D2C3F}, .keptAt = "2024-03-01 21:15:02", .entries = {6, SlotEmpty, 1, 3}};
  const std::string text = KeptOrderText(order);
  // Compared with a literal text, since a writer and a reader wrong in the same way would still
  // agree with each other.
  EXPECT_EQ(text, std::string(Head) + "6\nEMPTY\n1\n3\n");

  const KeptOrderReading reading = ReadKeptOrder(text, Areas());
  EXPECT_EQ(reading.state, KeptOrderState::Usable);
  EXPECT_EQ(reading.order.builtOn, order.builtOn);
  EXPECT_EQ(reading.order.keptAt, order.keptAt);
  EXPECT_EQ(reading.order.entries, order.entries);
  EXPECT_EQ(KeptAtMinutes(reading.order.keptAt), "2024-03-01 21:15");
}

TEST(KeptOrderText, AnOrderBuiltOnAnotherFilesRaTellsWhenItWasKeptAndNothingMore) {
  // The first differs from Areas() only in the size, the second only in the last digit of the CRC:
  // either alone makes it another file.
  for (const char* built : {"built 1009 0B1D2C3F", "built 1008 0B1D2C3E"}) {
    SCOPED_TRACE(built);
    // Record 4 is not in use here, but may have been in that other file.
    const std::string text = std::string("QUORVEL.ORD 1\n") + built + "\nkept 2023-12-31 23:59:59\n4\n1\n";
    // With the matching fingerprint a 4 makes the text Damaged, as ARecordNotInUse shows, so here
    // the fingerprint must decide before records are looked up.
    const KeptOrderReading reading = ReadKeptOrder(text, Areas());
    EXPECT_EQ(reading.state, KeptOrderState::OtherFilesRa);
    EXPECT_EQ(reading.order.keptAt, "2023-12-31 23:59:59");
    EXPECT_TRUE(reading.order.entries.empty());
  }
}

struct DamagedCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
};

const DamagedCase DamagedCases[] = {
    {"Empty", ""},
    {"CutShortInItsLastLine", std::string(Head) + "1\n2"},
    // Whatever FILES.RA it was built on.
    {"BuiltOnAnotherFilesRaAndCutShort", "QUORVEL.ORD 1\nbuilt 1 00000000\nkept 2024-03-01 21:15:02\n1\n2"},
    {"CutShortInItsHead", "QUORVEL.ORD 1\nbuilt 1008 0B1D"},
    {"NoEntry", Head},
    {"AnotherVersion", "QUORVEL.ORD 2\nbuilt 1008 0B1D2C3F\nkept 2024-03-01 21:15:02\n1\n"},
    {"CrLfLineEnds", "QUORVEL.ORD 1\r\nbuilt 1008 0B1D2C3F\r\nkept 2024-03-01 21:15:02\r\n1\r\n"},
    {"BuiltWithoutItsCrc", "QUORVEL.ORD 1\nbuilt 1008\nkept 2024-03-01 21:15:02\n1\n"},
    {"CrcInLowerCase", "QUORVEL.ORD 1\nbuilt 1008 0b1d2c3f\nkept 2024-03-01 21:15:02\n1\n"},
    {"ASizeBeyondAnyFile", "QUORVEL.ORD 1\nbuilt 99999999999999999999 0B1D2C3F\nkept 2024-03-01 21:15:02\n1\n"},
    {"SizeWithALeadingZero", "QUORVEL.ORD 1\nbuilt 01008 0B1D2C3F\nkept 2024-03-01 21:15:02\n1\n"},
    {"KeptAtAMonthThatIsNone", "QUORVEL.ORD 1\nbuilt 1008 0B1D2C3F\nkept 2024-13-01 21:15:02\n1\n"},
    {"KeptWithoutSeconds", "QUORVEL.ORD 1\nbuilt 1008 0B1D2C3F\nkept 2024-03-01 21:15\n1\n"},
    {"AnEmptyLine", std::string(Head) + "1\n\n2\n"},
    {"RecordZero", std::string(Head) + "0\n"},
    {"ARecordWithALeadingZero", std::string(Head) + "01\n"},
    {"ARecordBeyondAnyFilesRa", std::string(Head) + "65534\n"},
    {"ARecordNotInUse", std::string(Head) + "1\n4\n"},
    {"ARecordBeyondThisFilesRa", std::string(Head) + "7\n"},
    {"ARecordTwice", std::string(Head) + "3\nEMPTY\n3\n"},
    {"EmptyInLowerCase", std::string(Head) + "empty\n"},
    {"ARecordWithABlank", std::string(Head) + "1 \n"},
    {"MoreEntriesThanTheNewListHolds", std::string(Head) + [] {
       std::string entries;
       // The <= makes MaxPositions + 1 lines, one too many. EMPTY may repeat where a record may
       // not, so only the count is wrong.
       for (std::uint32_t i = 0; i <= MaxPositions; ++i) entries += "EMPTY\n";
       return entries;
     }()},
};

// GoogleTest finds this by its name and shows the case's name in place of the struct's raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class KeptOrderDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(KeptOrderDamaged, IsNotUsed) {
  const KeptOrderReading reading = ReadKeptOrder(GetParam().text, Areas());
  EXPECT_EQ(reading.state, KeptOrderState::Damaged);
  // Holds also where good entries come before the bad one, as the 3 and EMPTY in ARecordTwice: no
  // partial order is handed out.
  EXPECT_TRUE(reading.order.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, KeptOrderDamaged, ::testing::ValuesIn(DamagedCases),
                         [](const ::testing::TestParamInfo<DamagedCase>& param) { return param.param.name; });

TEST(KeptOrderText, AsManyEntriesAsTheNewListHoldsAreRead) {
  std::string text = Head;
  // Exactly MaxPositions lines, the other side of the limit that MoreEntriesThanTheNewListHolds
  // passes by one.
  for (std::uint32_t i = 0; i < MaxPositions; ++i) text += "EMPTY\n";
  const KeptOrderReading reading = ReadKeptOrder(text, Areas());
  EXPECT_EQ(reading.state, KeptOrderState::Usable);
  EXPECT_EQ(reading.order.entries.size(), MaxPositions);
}

}  // namespace
}  // namespace quorvel

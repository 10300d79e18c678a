// A save of a random new order on a small RA system in memory whose
// USERS.BBS (users, FileAreas, a cut last record) and CONFIG.RA's
// FailedScanArea come from the input, FILES.RA numbering its areas or not,
// its records naming areas where their expired files move and their
// uploads go.
//
// After a save that ran: every whole user record is as it was but for its
// FileArea, which names the area's new number, or 0 for an area left out
// or none; USERS.BAK holds the old file; a file in which no FileArea
// changes, or whose last record is cut, is not touched. CONFIG.RA is as it
// was but for a FailedScanArea that follows its area. FILES.RA holds the
// new order, each record as it was but for the area number it gets and the
// areas it names, which follow theirs; each area's file-database files bear
// its new number. A save that was
// refused, or stopped with a DOS error, changed nothing at all.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_require.h"
#include "app/driver.h"
#include "app/save/save_screen.h"
#include "fuzz/support/ra_system.h"
#include "platform/program_exit.h"
#include "ra/little_endian.h"
#include "ra/users_bbs.h"
#include "writeback/checks_before_save.h"

namespace {

using namespace quorvel;

std::uint16_t WordIn(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

void PutWordIn(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A number that names an area, one of `areas` mostly, or any word.
std::uint16_t AreaReference(FuzzedDataProvider& input, const std::vector<std::uint16_t>& areas) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0;
    case 1: return input.ConsumeIntegral<std::uint16_t>();
    default:
      return areas.empty() ? 0 : areas[input.ConsumeIntegralInRange<std::size_t>(0, areas.size() - 1)];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool numbered = input.ConsumeBool();
  const int recordCount = input.ConsumeIntegralInRange<int>(1, 8);

  // FILES.RA: records in use and unused ones, their area numbers apart from
  // their record numbers where the file numbers its areas; then the areas
  // each record names, where its expired files move and where its uploads
  // go.
  fuzzing::MemoryHostFiles host;
  fuzzing::AddFileBase(host);
  std::vector<std::uint16_t> inUse;                // record numbers
  std::map<std::uint16_t, std::uint16_t> areaOf;  // record -> area number
  std::set<std::uint16_t> numbersTaken;
  for (int r = 1; r <= recordCount; ++r) {
    const bool used = input.ConsumeIntegralInRange<int>(0, 4) > 0;
    std::uint16_t area = static_cast<std::uint16_t>(r);
    if (numbered) {
      area = static_cast<std::uint16_t>(input.ConsumeIntegralInRange<int>(1, 40));
      while (numbersTaken.contains(area)) ++area;
      numbersTaken.insert(area);
    }
    if (used) {
      inUse.push_back(static_cast<std::uint16_t>(r));
      areaOf[static_cast<std::uint16_t>(r)] = area;
      fuzzing::AddFileDatabase(host, area);
    }
  }
  std::vector<std::uint16_t> areas;
  for (const auto& [record, area] : areaOf) areas.push_back(area);
  std::string filesRa;
  for (int r = 1; r <= recordCount; ++r) {
    const auto record = static_cast<std::uint16_t>(r);
    AreaRecord bytes{};
    if (areaOf.contains(record)) {
      bytes = fuzzing::AreaRecordNamed("Area " + std::to_string(r), numbered ? areaOf[record] : 0, record);
      const bool moves = input.ConsumeIntegralInRange<int>(0, 2) == 0;
      WriteWord(bytes, area_field::MoveArea, moves ? AreaReference(input, areas) : 0);
      WriteWord(bytes, area_field::UploadArea, AreaReference(input, areas));
    }
    filesRa += fuzzing::Bytes(bytes);
  }
  host.AddFile("/ra/FILES.RA", filesRa);

  // The new order: areas picked from those in use, each at most once, with
  // empty entries among them.
  std::vector<std::uint16_t> order;
  std::vector<std::uint16_t> left = inUse;
  const int positions = input.ConsumeIntegralInRange<int>(1, recordCount + 2);
  for (int k = 0; k < positions; ++k) {
    if (left.empty() || input.ConsumeIntegralInRange<int>(0, 5) == 0) {
      order.push_back(SlotEmpty);
      continue;
    }
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, left.size() - 1);
    order.push_back(left[pick]);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  std::map<std::uint16_t, std::uint16_t> newNumber;  // old area number -> new position
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (order[k] != SlotEmpty) newNumber[areaOf[order[k]]] = static_cast<std::uint16_t>(k + 1);
  }
  auto followed = [&](std::uint16_t area) -> std::optional<std::uint16_t> {
    const auto found = newNumber.find(area);
    if (found == newNumber.end()) return std::nullopt;
    return found->second;
  };

  const std::uint16_t failedScan = AreaReference(input, areas);
  const std::string config = fuzzing::Bytes(fuzzing::SmallConfig(failedScan));
  host.AddFile("/ra/CONFIG.RA", config);

  // USERS.BBS: whole records whose bytes come from the input where it has
  // them, their FileArea mostly an area of the file, and maybe a cut one.
  const int users = input.ConsumeIntegralInRange<int>(0, 6);
  std::string usersBbs;
  for (int u = 0; u < users; ++u) {
    std::string record(UserRecordSize, '\0');
    const std::string filler = input.ConsumeBytesAsString(16);
    for (std::size_t i = 0; i < record.size(); ++i) {
      record[i] = filler.empty() ? static_cast<char>(i * 13 + u) : filler[i % filler.size()];
    }
    PutWordIn(record, user_field::FileArea, AreaReference(input, areas));
    usersBbs += record;
  }
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
    usersBbs += std::string(input.ConsumeIntegralInRange<std::size_t>(1, UserRecordSize - 1), 'c');
  }
  host.AddFile("/ra/MSGBASE/USERS.BBS", usersBbs);
  const auto before = host.Tree();

  // Start-up, the new order, the plan and its checks, and the save, as F10
  // runs them.
  fuzzing::FuzzProgram program(host);
  ProgramState& state = program.state;
  bool saved = false;
  try {
    // Start-up finds no areas only where none is in use.
    const bool started = StartUp(state) == 0;
    FUZZ_REQUIRE(started != inUse.empty());
    if (!started) throw ProgramExit(0, "no areas");
    FUZZ_REQUIRE(state.OldList.Count == inUse.size());
    AreaList& list = state.NewList;
    for (std::size_t i = 0; i < order.size(); ++i) list.Slots[i + 1] = order[i];
    list.Count = static_cast<std::uint16_t>(order.size() + 1);
    list.Slots[list.Count] = SlotLastDummy;
    PlannedSave plan;
    const Problem refusal = PlanAndCheckSave(state, state, &plan);
    // FUZZ_TRACE=1: the refusal, "saved", or the stop, on stderr.
    if (std::getenv("FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "%s\n", refusal ? (refusal->name + " " + refusal->reason).c_str() : "saved");
    }
    if (!refusal) {
      plan.plan.savedAt = "2024-03-01 21:15:02";
      // A save that goes back before its first change shows why and waits
      // for a key.
      program.device.Type("x");
      const Problem wentBack = SaveOnScreen(state, plan);
      if (std::getenv("FUZZ_TRACE") != nullptr && wentBack) {
        std::fprintf(stderr, "went back: %s %s\n", wentBack->name.c_str(), wentBack->reason.c_str());
      }
      saved = !wentBack;
    }
  } catch (const FatalError& error) {
    if (std::getenv("FUZZ_TRACE") != nullptr) std::fprintf(stderr, "stop: %s\n", error.detail().c_str());
  } catch (const ProgramExit& exit) {
    if (std::getenv("FUZZ_TRACE") != nullptr) std::fprintf(stderr, "exit: %s\n", exit.message().c_str());
  }
  if (!saved) {
    FUZZ_REQUIRE(host.Tree() == before);
    return 0;
  }

  // USERS.BBS.
  const std::size_t wholeUsers = usersBbs.size() / UserRecordSize;
  std::string expectedUsers = usersBbs;
  bool usersChange = false;
  for (std::size_t u = 0; u < wholeUsers; ++u) {
    const std::size_t at = u * UserRecordSize + user_field::FileArea;
    const std::uint16_t area = WordIn(usersBbs, at);
    const std::uint16_t next = area == 0 ? 0 : followed(area).value_or(0);
    usersChange = usersChange || next != area;
    PutWordIn(expectedUsers, at, next);
  }
  const bool usersRewritten = usersChange && usersBbs.size() % UserRecordSize == 0;
  FUZZ_REQUIRE(host.Contents("/ra/MSGBASE/USERS.BBS") == (usersRewritten ? expectedUsers : usersBbs));
  FUZZ_REQUIRE(host.Contents("/ra/MSGBASE/USERS.BAK") ==
          (usersRewritten ? std::optional<std::string>(usersBbs) : std::nullopt));

  // CONFIG.RA: a FailedScanArea the new order leaves out is refused.
  FUZZ_REQUIRE(failedScan == 0 || followed(failedScan).has_value());
  std::string expectedConfig = config;
  if (failedScan != 0) PutWordIn(expectedConfig, config_field::FailedScanArea, *followed(failedScan));
  FUZZ_REQUIRE(host.Contents("/ra/CONFIG.RA") == expectedConfig);

  // FILES.RA and the file base.
  const std::optional<std::string> newFilesRa = host.Contents("/ra/FILES.RA");
  FUZZ_REQUIRE(newFilesRa && newFilesRa->size() == order.size() * AreaRecordSize);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string written = newFilesRa->substr(k * AreaRecordSize, AreaRecordSize);
    if (order[k] == SlotEmpty) {
      FUZZ_REQUIRE(written == std::string(AreaRecordSize, '\0'));
      continue;
    }
    std::string expected = filesRa.substr((order[k] - 1u) * AreaRecordSize, AreaRecordSize);
    if (numbered) PutWordIn(expected, area_field::AreaNum, static_cast<std::uint16_t>(k + 1));
    // A MoveArea the new order leaves out is refused; an UploadArea that
    // names no area of it becomes 0, this area itself.
    const std::uint16_t move = WordIn(expected, area_field::MoveArea);
    FUZZ_REQUIRE(move == 0 || followed(move).has_value());
    if (move != 0) PutWordIn(expected, area_field::MoveArea, *followed(move));
    const std::uint16_t upload = WordIn(expected, area_field::UploadArea);
    PutWordIn(expected, area_field::UploadArea, upload == 0 ? 0 : followed(upload).value_or(0));
    FUZZ_REQUIRE(written == expected);
    for (const char* kind : {"HDR", "IDX", "TXT"}) {
      const std::string name = std::string("/ra/FILEBASE/") + kind + "/FDB" + std::to_string(k + 1) + "." + kind;
      FUZZ_REQUIRE(host.Contents(name) == std::string(kind) + " of area " + std::to_string(areaOf[order[k]]));
    }
  }
  return 0;
}

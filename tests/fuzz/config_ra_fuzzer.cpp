// CONFIG.RA's fields on any bytes, as the program reads them: the file-base
// and message-base paths, FailedScanArea and the archivers' extensions, from
// a record image that is exactly as long as CONFIG.RA's record, so that a
// read past it is caught; then start-up on a small RA system whose CONFIG.RA
// is the input, of whatever length. Each path is its field's length byte's
// worth of the bytes after it, never more than the field holds; the file
// base's directory ends in a backslash; start-up either refuses or stops
// with a DOS error and changes nothing, or holds the file's record as it
// is, and then the file base it names is a directory. A save of the areas
// in reverse then either changes nothing, or leaves CONFIG.RA as it was but
// for a FailedScanArea that follows its area, and a USERS.BBS (wherever
// MsgBasePath leads) as it was or with each user's area following.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/support/fuzz_require.h"
#include "app/driver.h"
#include "app/save/save_screen.h"
#include "fuzz/support/ra_system.h"
#include "platform/program_exit.h"
#include "ra/fdb_files.h"
#include "ra/little_endian.h"
#include "ra/users_bbs.h"
#include "writeback/checks_before_save.h"

namespace {

using namespace quorvel;

// The string of a field as its length byte gives it, cut at the field's end.
std::string FieldText(const ConfigRecord& config, std::size_t offset, std::size_t fieldSize) {
  const std::size_t length = std::min<std::size_t>(config[offset], fieldSize - 1);
  return std::string(reinterpret_cast<const char*>(config.data()) + offset + 1, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The record as start-up reads it: the file's first bytes, zeros past a
  // short file's end.
  const auto config = std::make_unique<ConfigRecord>();
  std::copy_n(data, std::min(size, ConfigRecordSize), config->begin());

  const std::string fileBase = FileBasePath(*config);
  FUZZ_REQUIRE(fileBase == FieldText(*config, config_field::FileBasePath, config_field::FileBasePathField));
  FUZZ_REQUIRE(fileBase.size() <= 60);
  const std::string msgBase = MsgBasePath(*config);
  FUZZ_REQUIRE(msgBase == FieldText(*config, config_field::MsgBasePath, config_field::MsgBasePathField));
  FUZZ_REQUIRE(msgBase.size() <= 60);
  const std::string fdbBase = FdbBaseDir(*config);
  FUZZ_REQUIRE(!fdbBase.empty() && fdbBase.back() == '\\');
  FUZZ_REQUIRE(fdbBase == fileBase || fdbBase == fileBase + "\\");
  FUZZ_REQUIRE(FailedScanArea(*config) ==
          ((*config)[config_field::FailedScanArea] | (*config)[config_field::FailedScanArea + 1] << 8));
  for (int i = 1; i <= config_field::ArchiverCount; ++i) {
    const std::size_t at = config_field::ArchiverTable + config_field::ArchiverEntry * static_cast<std::size_t>(i);
    FUZZ_REQUIRE(ArchiverExtension(*config, i) == FieldText(*config, at, 256));
  }

  // Start-up on it.
  fuzzing::MemoryHostFiles host;
  host.AddFile("/ra/CONFIG.RA", std::string(reinterpret_cast<const char*>(data), size));
  std::string filesRa;
  for (std::uint16_t area = 1; area <= 3; ++area) {
    filesRa += fuzzing::Bytes(fuzzing::AreaRecordNamed("Area " + std::to_string(area), 0, area));
    fuzzing::AddFileDatabase(host, area);
  }
  host.AddFile("/ra/FILES.RA", filesRa);
  // Two users, in areas 1 and 3.
  std::string users(2 * UserRecordSize, 'u');
  WriteWord(std::span(reinterpret_cast<std::uint8_t*>(users.data()), users.size()), user_field::FileArea, 1);
  WriteWord(std::span(reinterpret_cast<std::uint8_t*>(users.data()), users.size()),
            UserRecordSize + user_field::FileArea, 3);
  host.AddFile("/ra/MSGBASE/USERS.BBS", users);
  const auto before = host.Tree();
  fuzzing::FuzzProgram program(host);
  bool started = false;
  try {
    started = StartUp(program.state) == 0;
  } catch (const FatalError&) {
  } catch (const ProgramExit&) {
  }
  if (!started) {
    FUZZ_REQUIRE(host.Tree() == before);
    return 0;
  }
  FUZZ_REQUIRE(size >= ConfigRecordSize);
  FUZZ_REQUIRE(program.state.Config == *config);
  HostStat stat;
  FUZZ_REQUIRE(program.files.LookAtDirectory(FdbBaseDir(program.state.Config), &stat) == 0);
  FUZZ_REQUIRE(program.state.OldList.Count == 3);

  // A save of the three areas in reverse, as F10 makes it: area a becomes
  // 4 - a, in USERS.BBS wherever MsgBasePath leads, and in FailedScanArea.
  bool saved = false;
  try {
    AreaList& list = program.state.NewList;
    for (std::uint16_t k = 1; k <= 3; ++k) list.Slots[k] = static_cast<std::uint16_t>(4 - k);
    list.Count = 4;
    list.Slots[list.Count] = SlotLastDummy;
    PlannedSave plan;
    const Problem refusal = PlanAndCheckSave(program.state, program.state, &plan);
    // FUZZ_TRACE=1: the refusal, or "saved", on stderr.
    if (std::getenv("FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "%s\n", refusal ? (refusal->name + " " + refusal->reason).c_str() : "saved");
    }
    if (!refusal) {
      plan.plan.savedAt = "2024-03-01 21:15:02";
      // A save that goes back before its first change shows why and waits
      // for a key.
      program.device.Type("x");
      saved = !SaveOnScreen(program.state, plan);
    }
  } catch (const FatalError&) {
  } catch (const ProgramExit&) {
  }
  if (!saved) {
    FUZZ_REQUIRE(host.Tree() == before);
    return 0;
  }
  const std::uint16_t failedScan = FailedScanArea(*config);
  FUZZ_REQUIRE(failedScan <= 3);
  std::string expectedConfig(reinterpret_cast<const char*>(data), size);
  if (failedScan != 0) {
    WriteWord(std::span(reinterpret_cast<std::uint8_t*>(expectedConfig.data()), expectedConfig.size()),
              config_field::FailedScanArea, static_cast<std::uint16_t>(4 - failedScan));
  }
  FUZZ_REQUIRE(host.Contents("/ra/CONFIG.RA") == expectedConfig);
  std::string translated = users;
  WriteWord(std::span(reinterpret_cast<std::uint8_t*>(translated.data()), translated.size()), user_field::FileArea, 3);
  WriteWord(std::span(reinterpret_cast<std::uint8_t*>(translated.data()), translated.size()),
            UserRecordSize + user_field::FileArea, 1);
  const std::optional<std::string> usersAfter = host.Contents("/ra/MSGBASE/USERS.BBS");
  FUZZ_REQUIRE(usersAfter == users || usersAfter == translated);
  FUZZ_REQUIRE(host.Contents("/ra/MSGBASE/USERS.BAK") ==
               (usersAfter == translated ? std::optional<std::string>(users) : std::nullopt));
  return 0;
}

#include "writeback/save_harness.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "app/driver.h"
#include "writeback/save_plan.h"
#include "app/save/save_screen.h"

namespace quorvel::writeback_test {

// Keys use forward slashes on every platform, which the "FILEBASE/" prefix test and BackupOf
// depend on. Directories are skipped, so an empty one leaves no trace in the tree.
Tree ReadTree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    tree[fs::relative(entry.path(), root).generic_string()] = ReadBytesOf(entry.path());
  }
  return tree;
}

// Binary mode keeps line ends and code-page bytes as they are. A file that cannot be opened reads
// as an empty string.
std::string ReadBytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytesTo(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int TestHost::CurrentDirectory(std::string* path) {
  if (currentDirectory.empty()) return RealHostFiles::CurrentDirectory(path);
  *path = currentDirectory;
  return 0;
}

// home and fileBase are built from dir, which works because the class declares dir before them.
SaveFixture::SaveFixture(demo::DemoOptions demoOptions,
                         const std::function<void(demo::DemoOptions&, const fs::path&)>& configure)
    : home(dir.path() / "RA"), fileBase(home / "FILEBASE"), options(std::move(demoOptions)) {
  // Must run before the system is written, or its changes to the options would not reach the files
  // on disk.
  if (configure) configure(options, home);
  demo::WriteDemoRaSystem(home, options);
  if (!options.fileBaseDirectory.empty()) fileBase = options.fileBaseDirectory;
}

void SaveFixture::Start() {
  testing::InProcessOptions programOptions;
  programOptions.variables = variables;
  // An RA set by the test wins; otherwise the program is pointed at the generated home.
  if (!programOptions.variables.contains("RA")) programOptions.variables["RA"] = home.string();
  programOptions.host = &faulty;
  // The old program works through the fault layer, so it is destroyed before that layer is reset.
  // Operations made by its destruction then cannot count towards the new run.
  program.reset();
  faulty.Reset();
  // Replaces any earlier filter, so start-up operations reach neither log nor countOnly.
  faulty.SetFilter({});
  faulty.SetCopyThreads(copyThreads);
  program = std::make_unique<testing::InProcessProgram>(programOptions);
  ASSERT_EQ(StartUp(program->state), 0) << "start-up found no areas";
}

int SaveFixture::Save(const std::vector<std::uint16_t>& entries,
                      const std::function<void(FaultyHostFiles&)>& arm) {
  Start();
  if (::testing::Test::HasFatalFailure()) return -1;
  AreaList& list = program->state.NewList;
  for (std::size_t i = 0; i < entries.size(); ++i) list.Slots[i + 1] = entries[i];
  list.Count = static_cast<std::uint16_t>(entries.size() + 1);
  list.Slots[list.Count] = SlotLastDummy;

  log.clear();
  faulty.Reset();
  faulty.SetFilter([this](HostOperation op, const std::string& path) {
    log.push_back({op, path});
    return !countOnly || countOnly(op, path);
  });
  if (beforeSave) beforeSave(*program);
  if (arm) arm(faulty);
  lastDetail.clear();
  refusal.reset();
  wentBack.reset();
  checkOperations = 0;
  int code = 0;
  try {
    ProgramState& state = program->state;
    PlannedSave plan;
    refusal = PlanAndCheckSave(state, state, &plan);
    checkOperations = faulty.operations();
    if (refusal) {
      lastDetail = refusal->name + " " + refusal->reason;
      code = refusal->code != 0 ? refusal->code : -1;
    } else {
      plan.plan.savedAt = savedAt;
      // The key that a refusal shown after a save that went back waits for.
      program->device.Type("x");
      wentBack = SaveOnScreen(state, plan);
      if (wentBack) {
        lastDetail = wentBack->name + " " + wentBack->reason;
        code = wentBack->code != 0 ? wentBack->code : -2;
      }
    }
  } catch (const FatalError& error) {
    code = error.code();
    lastDetail = error.detail();
  } catch (const ProgramExit& exit) {
    code = exit.code();
  }
  faulty.SetFilter({});
  return code;
}

void SaveFixture::Snapshot() {
  // An earlier copy has to go first, because fs::copy without an overwrite option fails on files
  // that exist.
  fs::remove_all(dir.path() / "pristine");
  fs::copy(home, dir.path() / "pristine", fs::copy_options::recursive);
}

// Removes home whole, so files that a save added disappear too. Snapshot must have run before, and
// the program is gone until the next Start or Save.
void SaveFixture::Restore() {
  program.reset();  // its open files go first
  fs::remove_all(home);
  fs::copy(dir.path() / "pristine", home, fs::copy_options::recursive);
}

// Returns nullopt when no name matches. On a case-sensitive disk fdb3.hdr and FDB3.HDR can both
// exist; that fails the test, and the one met last is returned.
std::optional<std::string> SaveFixture::FileDb(const std::string& kind, const std::string& name) const {
  std::optional<std::string> found;
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (const auto& entry : fs::directory_iterator(fileBase / kind)) {
    if (upper(entry.path().filename().string()) != upper(name)) continue;
    EXPECT_FALSE(found.has_value()) << "two files named " << name << " in " << kind;
    found = ReadBytesOf(entry.path());
  }
  return found;
}

std::string SaveFixture::Contents(unsigned area, const std::string& kind) const {
  // Any kind other than HDR and IDX takes the TXT size. The bytes are generated rather than read
  // from disk, for comparison with what FileDb finds.
  const std::size_t bytes = kind == "HDR" ? options.hdrBytes : kind == "IDX" ? options.idxBytes : options.txtBytes;
  return demo::FileDatabaseContents(area, kind, bytes);
}

std::string CopyThreadsName(const ::testing::TestParamInfo<std::size_t>& param) {
  return std::to_string(param.param) + "Threads";
}

std::string ThreadOrderNote(const SaveFixture& f, const std::vector<CountedOperation>& log) {
  if (f.copyThreads <= 1) return {};
  const std::string order = ThreadOrder(log);
  // An order of zeros only, or an empty one, has no interleaving to replay.
  if (order.find_first_not_of('0') == std::string::npos) return " [every operation on thread 0]";
  return " [thread order " + order + "]";
}

namespace {

// An empty text is a prefix of everything, so a file created but not yet filled passes as a first
// part.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool InFileBase(const std::string& path) { return StartsWith(path, "FILEBASE/"); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// FILEBASE/HDR/fdb3.hdr -> FILEBASE/HDR/fdb3.BAK, for names the rename pass
// moves; nullopt for others.
std::optional<std::string> BackupOf(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0, leaving the directory empty and the name whole.
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = path.substr(0, slash + 1);
  const std::string name = path.substr(slash + 1);
  // The three characters before the closing slash: "FILEBASE/HDR/" has 13 characters, and
  // substr(9, 3) gives "HDR".
  const std::string kind = directory.size() >= 4 ? directory.substr(directory.size() - 4, 3) : "";
  const std::size_t dot = name.find('.');
  // Only 8.3 names qualify. FDB3.HDR.OLD has its first dot at 4 and seven characters after it, so
  // it has no backup name.
  if (dot == std::string::npos || dot > 8 || name.size() - dot - 1 > 3) return std::nullopt;
  // The extension must match the directory, so FDB3.BAK in HDR gives nullopt and is later treated
  // as an old backup.
  if (Upper(name.substr(0, 3)) != "FDB" || Upper(name.substr(dot + 1)) != kind) return std::nullopt;
  return directory + name.substr(0, dot) + ".BAK";
}

// FILEBASE/HDR/FDB3.$HD -> FILEBASE/HDR/FDB3.HDR: the live name of a copy
// made under its temporary name; nullopt for other names.
std::optional<std::string> LiveNameOfTemporary(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = path.substr(0, slash + 1);
  const std::string kind = directory.size() >= 4 ? directory.substr(directory.size() - 4, 3) : "";
  const std::string name = path.substr(slash + 1);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || name.substr(dot) != ".$" + kind.substr(0, 2)) return std::nullopt;
  return directory + name.substr(0, dot) + "." + kind;
}

// Null means the file is absent, which differs from an empty file. The pointer is into the tree
// and lives no longer than it.
const std::string* Find(const Tree& tree, const std::string& path) {
  const auto it = tree.find(path);
  return it == tree.end() ? nullptr : &it->second;
}

// CONFIG.RA, a USERS.BBS below the RA home and QUORVEL.MAP, which a save
// rewrites after the copy pass: each as it was, or as the save leaves it; a
// rewritten one only once the file base is complete, and CONFIG.RA or
// USERS.BBS only once its backup holds the old bytes whole. A backup is as it
// was, or a first part of the old file, or all of it.
void CheckRewrittenFiles(const Tree& before, const Tree& final, const Tree& now, bool fileBaseComplete,
                         std::ostringstream& wrong) {
  auto same = [](const std::string* a, const std::string* b) {
    return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
  };
  for (const auto& [path, was] : before) {
    const std::string upper = Upper(path);
    const bool users = upper == "USERS.BBS" || upper.ends_with("/USERS.BBS");
    if (upper != "CONFIG.RA" && !users) continue;
    const std::string backup = path.substr(0, path.rfind('.')) + ".BAK";
    const std::string* is = Find(now, path);
    const std::string* kept = Find(now, backup);
    if (is == nullptr) {
      wrong << path << " is gone; ";
    } else if (*is != was) {
      if (!same(is, Find(final, path))) wrong << path << " is neither the old file nor the new; ";
      // The live file no longer holds the old bytes, so the backup must.
      if (kept == nullptr || *kept != was) wrong << path << " was replaced before its backup was whole; ";
      if (!fileBaseComplete) wrong << path << " was replaced before the file base was complete; ";
    }
    // A missing backup is no fault while the live file is untouched.
    if (kept != nullptr && !same(kept, Find(before, backup)) && !StartsWith(was, *kept)) {
      wrong << backup << " holds bytes it should not; ";
    }
  }
  const std::string* map = Find(now, "QUORVEL.MAP");
  if (!same(map, Find(before, "QUORVEL.MAP"))) {
    if (!same(map, Find(final, "QUORVEL.MAP"))) wrong << "QUORVEL.MAP is neither the old map nor the new; ";
    if (!fileBaseComplete) wrong << "QUORVEL.MAP was written before the file base was complete; ";
  }
}

}  // namespace

std::string CheckStoppedSave(const Tree& before, const Tree& final, const Tree& now) {
  std::ostringstream wrong;
  const std::string& oldFilesRa = before.at("FILES.RA");
  const std::string* filesRa = Find(now, "FILES.RA");
  const std::string* filesBak = Find(now, "FILES.BAK");

  auto fileBaseOf = [](const Tree& tree) {
    Tree part;
    for (const auto& [path, bytes] : tree) {
      if (InFileBase(path)) part[path] = bytes;
    }
    return part;
  };
  const bool moved = filesBak != nullptr && *filesBak == oldFilesRa;
  bool fileBaseMayChange = false;
  if (!moved) {
    // Stopped before the rename of FILES.RA: it is as it was; an old
    // FILES.BAK is as it was or erased.
    if (filesRa == nullptr || *filesRa != oldFilesRa) wrong << "FILES.RA lost before it was moved; ";
    const std::string* oldBak = Find(before, "FILES.BAK");
    if (filesBak != nullptr && (oldBak == nullptr || *filesBak != *oldBak)) wrong << "FILES.BAK is neither; ";
  } else if (filesRa != nullptr) {
    const std::string& newFilesRa = final.at("FILES.RA");
    // A write cut short by a full disk may leave part of a record.
    if (!StartsWith(newFilesRa, *filesRa)) {
      wrong << "FILES.RA is not the first records of the new order; ";
    }
    fileBaseMayChange = *filesRa == newFilesRa;
  }
  if (!fileBaseMayChange && fileBaseOf(now) != fileBaseOf(before)) {
    wrong << "the file base changed before the new FILES.RA was complete; ";
  }

  // FILES.RDX is the old index or the new one, whole, never half-written
  // nor gone; the new one only once the new FILES.RA is complete.
  auto indexOf = [](const Tree& tree) -> const std::string* {
    for (const auto& [path, bytes] : tree) {
      if (Upper(path) == "FILES.RDX") return &bytes;
    }
    return nullptr;
  };
  const std::string* indexBefore = indexOf(before);
  const std::string* indexNow = indexOf(now);
  const std::string* indexFinal = indexOf(final);
  auto same = [](const std::string* a, const std::string* b) {
    return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
  };
  if (!same(indexNow, indexBefore)) {
    if (!same(indexNow, indexFinal)) {
      wrong << "FILES.RDX is neither the old index nor the new one; ";
    } else if (filesRa == nullptr || *filesRa != final.at("FILES.RA")) {
      wrong << "FILES.RDX was replaced before the new FILES.RA was complete; ";
    }
  }

  CheckRewrittenFiles(before, final, now, fileBaseOf(now) == fileBaseOf(final), wrong);

  // No byte of a file-database file lost: each is whole under its live name
  // or its backup name. An old backup may be gone only where its live file
  // was about to move onto it.
  for (const auto& [path, bytes] : before) {
    if (!InFileBase(path)) continue;
    const std::string* here = Find(now, path);
    if (const auto bak = BackupOf(path)) {
      const std::string* there = Find(now, *bak);
      if ((here == nullptr || *here != bytes) && (there == nullptr || *there != bytes)) {
        wrong << path << " lost; ";
      }
      continue;
    }
    if (here != nullptr && *here == bytes) continue;
    bool replacedByMove = false;
    for (const auto& [live, liveBytes] : before) {
      const auto bak = BackupOf(live);
      if (!bak || *bak != path) continue;
      const std::string* liveNow = Find(now, live);
      if (here == nullptr ? (liveNow != nullptr && *liveNow == liveBytes) : *here == liveBytes) {
        replacedByMove = true;
      }
    }
    if (!replacedByMove) wrong << path << " (an old backup) lost; ";
  }
  // Every file there is as it was, a backup of a file that was live, or (a
  // first part of) what the complete save gives it, under its live name or
  // the copy pass's temporary name.
  for (const auto& [path, bytes] : now) {
    if (!InFileBase(path)) continue;
    const std::string* was = Find(before, path);
    if (was != nullptr && *was == bytes) continue;
    bool backup = false;
    for (const auto& [live, liveBytes] : before) {
      const auto bak = BackupOf(live);
      if (bak && *bak == path && liveBytes == bytes) backup = true;
    }
    if (backup) continue;
    const std::string* meant = Find(final, LiveNameOfTemporary(path).value_or(path));
    if (meant != nullptr && StartsWith(*meant, bytes)) continue;
    wrong << path << " holds bytes it should not; ";
  }
  return wrong.str();
}

}  // namespace quorvel::writeback_test

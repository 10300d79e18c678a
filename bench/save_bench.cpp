// A save of 2000 areas whose file-database files total about 200 MB, against
// what a plain copy of the same three directories costs: `cp -r` followed by
// `sync`. Both sides end with the data on the disk: the save's own flush
// (one syncfs before the closing banner) is inside its time, and so is the
// `sync` after the copy. Each iteration times one save and one copy on the
// same data, in turns, so every ratio comes from one run on one machine
// state; the counters give the median and the range of the per-iteration
// ratios, and each iteration's figures are printed to stderr as it ends.
//
//   build-bench/bench/save_bench [--benchmark_repetitions=N]
//   QUORVEL_BENCH_DIR=/some/dir selects where the data is made (default: the
//   system's temporary directory); it needs about 400 MB free.
//   QUORVEL_BENCH_COPY_THREADS=N makes the save's copies on at most N threads
//   (default: as the program does, one per processor up to eight).
//
// A second benchmark times saves of 500, 1000, 2000, 4000 and 9999 areas of
// 10 kB each, every one paired in turn with a save of 500 areas: the time
// per area should not grow with the number of areas.
//
// A third stops a save of 3000 and of 9999 areas at a random moment, as a
// kill does, and times the start that completes it, paired with an
// uninterrupted save of the same order, three pairs at each stop: the
// completion must not take much longer than the save it completes, wherever
// the stop came.
//
// A fourth times what a USERS.BBS of 50,000 users (about 50 MB), every
// user's FileArea changing, adds to a save of 10 small areas (the save with
// it less the same save without it), against what the two copies of that
// file the save makes (USERS.BAK and the new USERS.BBS) cost by themselves:
// two `cp` of it, then `sync`; once with a USERS.BBS last changed seconds
// before the save, as a sysop's is, and once with one just put back, which
// the save reads again before its rename.
//
// A fifth runs one save of the first one's size alone, for a profiler
// (bench/profile_save); bench/run leaves it out.
//
// Besides the repository it needs only cp and sync (coreutils) and /bin/sh.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_rows.h"
#include "demo_ra_system.h"
#include "doubles/faulty_host_files.h"
#include "platform/files/dos_files.h"
#include "doubles/memory_console_device.h"
#include "platform/program_environment.h"
#include "platform/files/host/real_host_files.h"
#include "platform/console/text_console.h"
#include "app/driver.h"
#include "app/program_state.h"
#include "writeback/checks_before_save.h"
#include "writeback/save_plan.h"
#include "app/save/save_screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const Kinds[] = {"HDR", "IDX", "TXT"};

void Run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status != 0) throw std::runtime_error("failed: " + command);
}

std::string Quoted(const fs::path& path) {
  std::string quoted(1, '\'');
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

// name -> size of every entry of the three directories.
using Listing = std::map<std::string, std::uintmax_t>;

struct BenchSystem {
  unsigned areas;
  fs::path root;
  fs::path home;
  fs::path fileBase;
  std::uintmax_t bytes = 0;
  Listing start;

  // With users: the message base M:\MSGBASE, drive M: mapped to the
  // system's root, holding a USERS.BBS of that many users.
  unsigned users = 0;
  fs::path messageBase;
  std::map<std::string, std::string> variables;

  // `areaBytes` is split over the three files of each area as 2 : 1 : 7.
  // `label` tells apart the systems of one run in the directory's name.
  BenchSystem(unsigned areaCount, std::uint32_t areaBytes, const std::string& label, unsigned userCount = 0)
      : areas(areaCount), users(userCount) {
    const char* chosen = std::getenv("QUORVEL_BENCH_DIR");
    const fs::path parent = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
    root = parent / ("quorvel-save-bench-" + std::to_string(::getpid()) + "-" + label);
    home = root / "RA";
    fileBase = home / "FILEBASE";
    quorvel::demo::DemoOptions options;
    options.records = areas;
    options.useDefaultUnused = false;
    options.hdrBytes = areaBytes / 10 * 2;
    options.idxBytes = areaBytes / 10;
    options.txtBytes = areaBytes / 10 * 7;
    options.createAreaDirectories = false;
    variables["RA"] = home.string();
    if (users > 0) {
      messageBase = root / "MSGBASE";
      options.msgBasePath = "M:\\MSGBASE";
      options.usersDirectory = messageBase;
      for (unsigned i = 0; i < users; ++i) options.userFileAreas.push_back(static_cast<std::uint16_t>(1 + i % areas));
      variables["QUORVEL_DRIVE_M"] = root.string();
    }
    quorvel::demo::WriteDemoRaSystem(home, options);
    start = List();
    for (const auto& [name, size] : start) bytes += size;
    Run("sync");
  }
  ~BenchSystem() {
    std::error_code error;
    fs::remove_all(root, error);
  }

  Listing List() const {
    Listing listing;
    for (const char* kind : Kinds) {
      for (const auto& entry : fs::directory_iterator(fileBase / kind)) {
        listing[std::string(kind) + "/" + entry.path().filename().string()] = entry.file_size();
      }
    }
    return listing;
  }

  // Back to the state before the save: the live files the save made go, the
  // backups it made become the live files again, and FILES.BAK becomes
  // FILES.RA. The start had no backups, so every .BAK is one of the save's.
  void UndoSave() {
    fs::remove(home / "FILES.RA");
    fs::rename(home / "FILES.BAK", home / "FILES.RA");
    for (const char* kind : Kinds) {
      const fs::path directory = fileBase / kind;
      std::vector<fs::path> live, backups;
      for (const auto& entry : fs::directory_iterator(directory)) {
        (entry.path().extension() == ".BAK" ? backups : live).push_back(entry.path());
      }
      for (const fs::path& path : live) fs::remove(path);
      for (const fs::path& path : backups) {
        fs::rename(path, fs::path(path).replace_extension(std::string(".") + kind));
      }
    }
    if (List() != start) throw std::runtime_error("the file base is not back as it was");
    // The users as they were: the kept copy is the old USERS.BBS.
    if (users > 0) fs::rename(messageBase / "USERS.BAK", messageBase / "USERS.BBS");
  }
};

// The new order of every save here: the areas in reverse order with an
// empty entry after every hundredth, where the new list has room for them.
void SetReversedOrder(quorvel::AreaList& list, unsigned areas) {
  const bool empties = areas + areas / 100 <= quorvel::MaxPositions;
  std::uint16_t position = 0;
  for (unsigned area = areas; area >= 1; --area) {
    list.Slots[++position] = static_cast<std::uint16_t>(area);
    if (empties && area % 100 == 0) list.Slots[++position] = quorvel::SlotEmpty;
  }
  list.Slots[++position] = quorvel::SlotLastDummy;
  list.Count = position;
}

void ApplyCopyThreads(quorvel::RealHostFiles& host) {
  if (const char* threads = std::getenv("QUORVEL_BENCH_COPY_THREADS")) {
    host.copyThreads = std::max<std::size_t>(1, std::strtoul(threads, nullptr, 10));
  }
}

// One save in-process, as F10 runs it, through `host`. Timed from the plan
// and the checks to the return, which follows the flush to disk.
double TimedSaveThrough(const BenchSystem& system, quorvel::HostFiles& host) {
  quorvel::MemoryConsoleDevice device;
  quorvel::TextConsole console(device);
  const quorvel::ProgramEnvironment environment({}, system.variables);
  quorvel::DosFiles files(host, environment);
  quorvel::ProgramState state(console, files, environment);
  if (quorvel::StartUp(state) != 0) throw std::runtime_error("no areas");
  SetReversedOrder(state.NewList, system.areas);

  const auto start = Clock::now();
  const quorvel::PlannedSave plan = quorvel::PlanSave(state, state.Areas, state.NewList);
  if (quorvel::CheckSave(state, state.Areas, plan)) throw std::runtime_error("the save was refused");
  if (quorvel::SaveOnScreen(state, plan)) throw std::runtime_error("the save stopped before its first change");
  const auto end = Clock::now();
  files.CloseFile(state.FilesFile);
  return std::chrono::duration<double>(end - start).count();
}

double TimedSave(const BenchSystem& system) {
  quorvel::RealHostFiles host;
  ApplyCopyThreads(host);
  return TimedSaveThrough(system, host);
}

// `cp -r` of HDR, IDX and TXT into an empty directory, then `sync`.
double TimedCopy(const BenchSystem& system, const fs::path& target) {
  fs::create_directories(target);
  const std::string command = "cp -r " + Quoted(system.fileBase / "HDR") + " " +
                              Quoted(system.fileBase / "IDX") + " " + Quoted(system.fileBase / "TXT") +
                              " " + Quoted(target) + " && sync";
  const auto start = Clock::now();
  Run(command);
  const auto end = Clock::now();
  return std::chrono::duration<double>(end - start).count();
}

using quorvel::bench::Median;

void BM_SaveAgainstCopyAndSync(benchmark::State& state) {
  BenchSystem system(2000, 100000, "copy");
  const fs::path target = system.root / "COPY";
  std::vector<double> saves, copies, ratios;
  for (auto _ : state) {
    // Each side starts from a clean page cache state: the data on disk and
    // nothing dirty. The order alternates, so that neither side always
    // runs after the other's writes.
    const bool saveFirst = saves.size() % 2 == 0;
    double save = 0, copy = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == saveFirst) {
        save = TimedSave(system);
        system.UndoSave();
      } else {
        copy = TimedCopy(system, target);
        fs::remove_all(target);
      }
      Run("sync");
    }
    state.SetIterationTime(save);
    saves.push_back(save);
    copies.push_back(copy);
    ratios.push_back(save / copy);
    std::fprintf(stderr, "save_bench: iteration %zu: save %.3f s, cp -r + sync %.3f s, ratio %.3f\n",
                 saves.size(), save, copy, save / copy);
  }
  state.counters["save_s"] = Median(saves);
  state.counters["cp_sync_s"] = Median(copies);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["MB"] = static_cast<double>(system.bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(system.bytes) * state.iterations());
  quorvel::bench::AddRow("save, 2000 areas / " + quorvel::bench::Fixed(static_cast<double>(system.bytes) / 1e6, 0, "MB"),
                         quorvel::bench::Fixed(Median(saves), 3, "s"),
                         "cp -r + sync " + quorvel::bench::Fixed(Median(copies), 3, "s"), Median(ratios),
                         "<= 1.15");
}

// One save of the first benchmark's size, alone, for a profiler: with
// QUORVEL_BENCH_PAUSE set the process stops itself (SIGSTOP) once the data
// is made and on the disk, and again once the save has returned (saying so
// on stderr), so that
// strace or perf sees the save alone: attached at the first stop, taken off
// at the second (bench/profile_save does that). Not part of bench/run's
// table.
void BM_OneSaveToProfile(benchmark::State& state) {
  BenchSystem system(2000, 100000, "profile");
  for (auto _ : state) {
    const bool pause = std::getenv("QUORVEL_BENCH_PAUSE") != nullptr;
    if (pause) ::raise(SIGSTOP);
    state.SetIterationTime(TimedSave(system));
    if (pause) {
      std::fprintf(stderr, "save_bench: the save has returned\n");
      ::raise(SIGSTOP);
    }
    system.UndoSave();
    Run("sync");
  }
}

// Saves of `areas` areas, each paired with a save of 500 areas in turn.
void BM_SavePerArea(benchmark::State& state) {
  constexpr unsigned BaseAreas = 500;
  constexpr std::uint32_t AreaBytes = 10000;
  const unsigned areas = static_cast<unsigned>(state.range(0));
  BenchSystem system(areas, AreaBytes, std::to_string(areas));
  BenchSystem base(BaseAreas, AreaBytes, "base");
  std::vector<double> perArea, basePerArea, ratios;
  for (auto _ : state) {
    const bool baseFirst = perArea.size() % 2 == 0;
    double here = 0, there = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == baseFirst) {
        there = TimedSave(base) / BaseAreas;
        base.UndoSave();
      } else {
        here = TimedSave(system) / areas;
        system.UndoSave();
      }
      Run("sync");
    }
    state.SetIterationTime(here * areas);
    perArea.push_back(here);
    basePerArea.push_back(there);
    ratios.push_back(here / there);
  }
  state.counters["us_per_area"] = Median(perArea) * 1e6;
  state.counters["base_us_per_area"] = Median(basePerArea) * 1e6;
  state.counters["ratio"] = Median(ratios);
  quorvel::bench::AddRow("save time per area, " + std::to_string(areas) + " areas of 10 kB",
                         quorvel::bench::Fixed(Median(perArea) * 1e6, 0, "us"),
                         "500 areas " + quorvel::bench::Fixed(Median(basePerArea) * 1e6, 0, "us"),
                         Median(ratios), areas > 4000 ? "<= 1.3 (flat)" : "<= 1.25 (flat)");
}

// The host operations of one save, counted by the fault layer.
long OperationsOfASave(const BenchSystem& system) {
  quorvel::RealHostFiles real;
  ApplyCopyThreads(real);
  quorvel::FaultyHostFiles counting(real);
  TimedSaveThrough(system, counting);
  return counting.operations();
}

// A save stopped as a kill stops it, at host operation `at`: nothing after
// it reaches the disk. False when the stop came before the journal was made,
// so that there is no save to complete.
bool SaveStoppedAt(const BenchSystem& system, long at) {
  quorvel::RealHostFiles real;
  ApplyCopyThreads(real);
  quorvel::FaultyHostFiles faulty(real);
  faulty.CrashAt(at);
  try {
    TimedSaveThrough(system, faulty);
  } catch (const quorvel::SimulatedCrash&) {
  }
  return fs::exists(system.home / "QUORVEL.JNL");
}

// The start after the stop, which completes the save: timed from the start
// to its return, after the journal has gone.
double TimedCompletion(const BenchSystem& system) {
  quorvel::MemoryConsoleDevice device;
  quorvel::TextConsole console(device);
  quorvel::RealHostFiles host;
  ApplyCopyThreads(host);
  const quorvel::ProgramEnvironment environment({}, system.variables);
  quorvel::DosFiles files(host, environment);
  quorvel::ProgramState state(console, files, environment);
  const auto start = Clock::now();
  if (quorvel::StartUp(state) != quorvel::SaveCompleted) throw std::runtime_error("nothing was completed");
  const auto end = Clock::now();
  files.CloseFile(state.FilesFile);
  return std::chrono::duration<double>(end - start).count();
}

// Each iteration stops a save at a random operation (the same ones in every
// run). At that operation it three times stops the save, completes it and
// times that, then times an uninterrupted save of the same order; the median
// of the three ratios is that stop's figure, so that one slow moment of the
// machine is not taken for a slow completion. The worst stop is the figure:
// a sysop meets whichever stop came.
void BM_CompletionAfterAKill(benchmark::State& state) {
  constexpr int PairsPerStop = 3;
  const unsigned areas = static_cast<unsigned>(state.range(0));
  BenchSystem system(areas, 10000, "kill" + std::to_string(areas));
  const long operations = OperationsOfASave(system);
  system.UndoSave();
  std::uint64_t seed = 0x9E3779B97F4A7C15u ^ areas;
  std::vector<double> completions, saves, ratios;
  for (auto _ : state) {
    long stoppedAt = 0;
    while (stoppedAt == 0) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      const long at = 1 + static_cast<long>((seed >> 33) % static_cast<std::uint64_t>(operations));
      if (SaveStoppedAt(system, at)) {
        stoppedAt = at;
      } else {
        // Stopped before the journal: nothing changed but a draft of it.
        fs::remove(system.home / "QUORVEL.NEW");
      }
    }
    std::vector<double> stopCompletions, stopSaves, stopRatios;
    for (int pair = 0; pair < PairsPerStop; ++pair) {
      if (pair > 0 && !SaveStoppedAt(system, stoppedAt)) throw std::runtime_error("the same stop left no journal");
      Run("sync");
      const double completion = TimedCompletion(system);
      system.UndoSave();
      Run("sync");
      const double save = TimedSave(system);
      system.UndoSave();
      Run("sync");
      stopCompletions.push_back(completion);
      stopSaves.push_back(save);
      stopRatios.push_back(completion / save);
    }
    const double completion = Median(stopCompletions);
    state.SetIterationTime(completion);
    completions.push_back(completion);
    saves.push_back(Median(stopSaves));
    ratios.push_back(Median(stopRatios));
    std::fprintf(stderr,
                 "save_bench: %u areas, stopped at operation %ld of %ld: completion %.3f s, save %.3f s, "
                 "ratio %.3f (median of %d)\n",
                 areas, stoppedAt, operations, completion, saves.back(), ratios.back(), PairsPerStop);
  }
  const double worst = *std::max_element(ratios.begin(), ratios.end());
  state.counters["completion_s"] = Median(completions);
  state.counters["save_s"] = Median(saves);
  state.counters["worst_ratio"] = worst;
  quorvel::bench::AddRow("completion after a kill / uninterrupted save, " + std::to_string(areas) +
                             " areas (worst of " + std::to_string(ratios.size()) + " stops)",
                         quorvel::bench::Fixed(*std::max_element(completions.begin(), completions.end()), 3, "s"),
                         "save " + quorvel::bench::Fixed(Median(saves), 3, "s"), worst, "<= 1.5");
}

// `cp` of USERS.BBS to two names beside it, then `sync`.
double TimedUsersCopies(const BenchSystem& system) {
  const fs::path users = system.messageBase / "USERS.BBS";
  const std::string command = "cp " + Quoted(users) + " " + Quoted(system.messageBase / "COPY1") + " && cp " +
                              Quoted(users) + " " + Quoted(system.messageBase / "COPY2") + " && sync";
  const auto start = Clock::now();
  Run(command);
  const auto end = Clock::now();
  fs::remove(system.messageBase / "COPY1");
  fs::remove(system.messageBase / "COPY2");
  return std::chrono::duration<double>(end - start).count();
}

// Waits, outside any time taken, until the file's last change lies this
// many seconds back: a sysop's USERS.BBS at a save, not one RA or the
// benchmark has just written. The save reads such a file only once; one
// written in the last seconds it reads again before its rename.
void WaitUntilSettled(const fs::path& path, double seconds) {
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("no " + path.string());
    const double changed = static_cast<double>(st.st_ctim.tv_sec) + static_cast<double>(st.st_ctim.tv_nsec) / 1e9;
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (now - changed >= seconds) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - (now - changed) + 0.01));
  }
}

// The cost of the users is the save's time less that of the same save
// without a USERS.BBS, on a system of its own, in the same turn. With
// `settled` the save finds a USERS.BBS last changed seconds before, as a
// sysop's is; without it, one just put back.
void UsersBbsAgainstTwoCopiesAndSync(benchmark::State& state, bool settled) {
  constexpr unsigned Users = 50000;
  constexpr unsigned Areas = 10;
  BenchSystem system(Areas, 1000, "users", Users);
  BenchSystem without(Areas, 1000, "nousers");
  const std::uintmax_t bytes = fs::file_size(system.messageBase / "USERS.BBS");
  std::vector<double> updates, copies, ratios;
  for (auto _ : state) {
    // The three sides in turn: each starts from the data on the disk.
    double save = 0, bare = 0, copy = 0;
    for (std::size_t side = 0; side < 3; ++side) {
      // With `settled` every side starts after the same wait, so that a
      // machine idle for seconds weighs on each alike.
      if (settled) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        WaitUntilSettled(system.messageBase / "USERS.BBS", 3);
      }
      switch ((side + updates.size()) % 3) {
        case 0:
          save = TimedSave(system);
          system.UndoSave();
          break;
        case 1:
          bare = TimedSave(without);
          without.UndoSave();
          break;
        default: copy = TimedUsersCopies(system); break;
      }
      Run("sync");
    }
    const double update = save - bare;
    state.SetIterationTime(update);
    updates.push_back(update);
    copies.push_back(copy);
    ratios.push_back(update / copy);
    std::fprintf(stderr,
                 "save_bench: users iteration %zu: save %.3f s, without USERS.BBS %.3f s, 2 cp + sync %.3f s, "
                 "ratio %.3f\n",
                 updates.size(), save, bare, copy, update / copy);
  }
  state.counters["update_s"] = Median(updates);
  state.counters["cp_sync_s"] = Median(copies);
  state.counters["ratio"] = Median(ratios);
  quorvel::bench::AddRow("USERS.BBS of 50000 users / " + quorvel::bench::Fixed(static_cast<double>(bytes) / 1e6, 0, "MB") +
                             (settled ? "" : ", just written (read again before its rename)"),
                         quorvel::bench::Fixed(Median(updates), 3, "s"),
                         "2 cp + sync " + quorvel::bench::Fixed(Median(copies), 3, "s"), Median(ratios),
                         settled ? "<= 1.0" : "<= 1.2");
}

void BM_UsersBbsAgainstTwoCopiesAndSync(benchmark::State& state) { UsersBbsAgainstTwoCopiesAndSync(state, true); }
void BM_UsersBbsJustWrittenAgainstTwoCopiesAndSync(benchmark::State& state) {
  UsersBbsAgainstTwoCopiesAndSync(state, false);
}

// Medians: the machine may be shared, and one slow iteration says little.
BENCHMARK(BM_SaveAgainstCopyAndSync)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsersBbsAgainstTwoCopiesAndSync)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsersBbsJustWrittenAgainstTwoCopiesAndSync)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePerArea)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(9999)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSaveToProfile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompletionAfterAKill)->Arg(3000)->Arg(9999)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A save of 2000 areas whose file-database files total about 200 MB, against
// what a plain copy of the same three directories costs: `cp -r` followed by
// `sync`. Both end with the data on the disk. Each iteration times one of
// each on the same data, so the ratio comes from one run.
//
//   build-bench/bench/save_bench [--benchmark_repetitions=N]
//   QUORVEL_BENCH_DIR=/some/dir selects where the data is made (default: the
//   system's temporary directory); it needs about 400 MB free.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "demo_ra_system.h"
#include "platform/dos_files.h"
#include "platform/memory_console_device.h"
#include "platform/program_environment.h"
#include "platform/real_host_files.h"
#include "platform/text_console.h"
#include "startup/driver.h"
#include "startup/program_state.h"
#include "writeback/save_sequence.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned Areas = 2000;
const char* const Kinds[] = {"HDR", "IDX", "TXT"};

void Run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status != 0) throw std::runtime_error("failed: " + command);
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct BenchSystem {
  fs::path root;
  fs::path home;
  fs::path fileBase;
  std::uintmax_t bytes = 0;

  BenchSystem() {
    const char* chosen = std::getenv("QUORVEL_BENCH_DIR");
    const fs::path parent = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
    root = parent / ("quorvel-save-bench-" + std::to_string(::getpid()));
    home = root / "RA";
    fileBase = home / "FILEBASE";
    quorvel::demo::DemoOptions options;
    options.records = Areas;
    options.useDefaultUnused = false;
    options.hdrBytes = 20000;
    options.idxBytes = 10000;
    options.txtBytes = 70000;
    options.createAreaDirectories = false;
    quorvel::demo::WriteDemoRaSystem(home, options);
    for (const char* kind : Kinds) {
      for (const auto& entry : fs::directory_iterator(fileBase / kind)) bytes += entry.file_size();
    }
    Run("sync");
  }
  ~BenchSystem() {
    std::error_code error;
    fs::remove_all(root, error);
  }

  // Back to the state before the save: the backups become the live files
  // again and FILES.BAK becomes FILES.RA.
  void UndoSave() {
    fs::remove(home / "FILES.RA");
    fs::rename(home / "FILES.BAK", home / "FILES.RA");
    for (const char* kind : Kinds) {
      const fs::path directory = fileBase / kind;
      for (unsigned n = 1; n <= Areas; ++n) {
        const std::string stem = "FDB" + std::to_string(n);
        fs::remove(directory / (stem + "." + kind));
        fs::rename(directory / (stem + ".BAK"), directory / (stem + "." + kind));
      }
    }
  }
};

// One save in-process, as F10 runs it: the areas in reverse order with an
// empty entry after every hundredth.
double TimedSave(const BenchSystem& system) {
  quorvel::MemoryConsoleDevice device;
  quorvel::TextConsole console(device);
  quorvel::RealHostFiles host;
  const quorvel::ProgramEnvironment environment({}, {{"RA", system.home.string()}});
  quorvel::DosFiles files(host, environment);
  quorvel::ProgramState state(console, files, environment);
  if (quorvel::StartUp(state) != 0) throw std::runtime_error("no areas");
  quorvel::AreaList& list = state.NewList;
  std::uint16_t position = 0;
  for (unsigned area = Areas; area >= 1; --area) {
    list.Slots[++position] = static_cast<std::uint16_t>(area);
    if (area % 100 == 0) list.Slots[++position] = quorvel::SlotEmpty;
  }
  list.Slots[++position] = quorvel::SlotLastDummy;
  list.Count = position;

  const auto start = Clock::now();
  quorvel::SaveNewOrder(state);
  const auto end = Clock::now();
  files.CloseFile(state.FilesFile);
  return std::chrono::duration<double>(end - start).count();
}

double TimedCopy(const BenchSystem& system, const fs::path& target) {
  fs::create_directories(target);
  const std::string command = "cp -r " + Quoted(system.fileBase / "HDR") + " " + Quoted(system.fileBase / "IDX") +
                              " " + Quoted(system.fileBase / "TXT") + " " + Quoted(target) + " && sync";
  const auto start = Clock::now();
  Run(command);
  const auto end = Clock::now();
  return std::chrono::duration<double>(end - start).count();
}

void BM_SaveAgainstCopyAndSync(benchmark::State& state) {
  BenchSystem system;
  const fs::path target = system.root / "COPY";
  double saveSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    const double save = TimedSave(system);
    system.UndoSave();
    Run("sync");
    const double copy = TimedCopy(system, target);
    fs::remove_all(target);
    Run("sync");
    state.SetIterationTime(save);
    saveSeconds += save;
    copySeconds += copy;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["save_s"] = saveSeconds / iterations;
  state.counters["cp_sync_s"] = copySeconds / iterations;
  state.counters["ratio"] = saveSeconds / copySeconds;
  state.counters["MB"] = static_cast<double>(system.bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(system.bytes) * state.iterations());
}

BENCHMARK(BM_SaveAgainstCopyAndSync)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Start-up over a FILES.RA of 65533 records against one plain read of the
// same file: building the Old Area Listing, keeping every record in use and
// taking the file's CRC-32 should cost about as much as reading the file
// once, not one system call per record; the reads with their checksum and
// nothing else show how near it can come. A fourth benchmark
// pairs a start-up with what `cat CONFIG.RA FILES.RA >/dev/null` does (both
// files read in cat's 128 KiB blocks and written to /dev/null), in turns, and
// takes the median of the ratios.
//
//   build-bench/bench/startup_bench

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_rows.h"
#include "demo_ra_system.h"
#include "platform/crc32.h"
#include "platform/files/dos_files.h"
#include "doubles/memory_console_device.h"
#include "platform/program_environment.h"
#include "platform/files/host/real_host_files.h"
#include "platform/console/text_console.h"
#include "app/driver.h"
#include "app/program_state.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

const fs::path& LargeRaHome() {
  static const fs::path home = [] {
    fs::path dir = fs::temp_directory_path() / ("quorvel-startup-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    demo::DemoOptions options;
    options.records = 65533;
    options.writeFileDatabases = false;
    options.createAreaDirectories = false;
    // Start-up takes at most 9999 areas in use: that many, spread evenly
    // over the file.
    options.useDefaultUnused = false;
    for (unsigned record = 1; record <= options.records; ++record) {
      const bool inUse = record * 9999ull / options.records != (record - 1) * 9999ull / options.records;
      if (!inUse) options.unusedRecords.insert(record);
    }
    demo::WriteDemoRaSystem(dir, options);
    // Without file-database files the file base directory is not made, and
    // start-up refuses a file base that does not exist.
    fs::create_directories(dir / "FILEBASE");
    return dir;
  }();
  return home;
}

// One start-up as the driver runs it; FILES.RA is closed again after the
// clock has stopped.
double TimedStartUp(const std::string& home) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  MemoryConsoleDevice device;
  TextConsole console(device);
  RealHostFiles host;
  ProgramEnvironment environment({}, {{"RA", home}});
  DosFiles files(host, environment);
  ProgramState program(console, files, environment);
  if (StartUp(program) != 0) throw std::runtime_error("no areas");
  benchmark::DoNotOptimize(program.OldList.Count);
  const auto end = Clock::now();
  files.CloseFile(program.FilesFile);
  return std::chrono::duration<double>(end - start).count();
}

void BM_StartUp65533Records(benchmark::State& state) {
  const std::string home = LargeRaHome().string();
  for (auto _ : state) TimedStartUp(home);
}
BENCHMARK(BM_StartUp65533Records)->Unit(benchmark::kMillisecond);

void BM_ReadConfigAndFilesRaOnce(benchmark::State& state) {
  const std::string paths[] = {(LargeRaHome() / "CONFIG.RA").string(), (LargeRaHome() / "FILES.RA").string()};
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& path : paths) {
      int fd = ::open(path.c_str(), O_RDONLY);
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadConfigAndFilesRaOnce)->Unit(benchmark::kMillisecond);

// The least a start-up can take: the same reads in start-up's 256 KiB
// blocks, each checksummed while the cache holds it, nothing kept.
void BM_ReadAndChecksumFilesRaOnce(benchmark::State& state) {
  const std::string path = (LargeRaHome() / "FILES.RA").string();
  std::vector<std::uint8_t> block((1u << 18) / AreaRecordSize * AreaRecordSize);
  for (auto _ : state) {
    std::uint32_t crc = 0;
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) {
      crc = Crc32(std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(n)), crc);
    }
    ::close(fd);
    benchmark::DoNotOptimize(crc);
  }
}
BENCHMARK(BM_ReadAndChecksumFilesRaOnce)->Unit(benchmark::kMillisecond);

// What cat does with the two files: 128 KiB reads, each block written out.
std::size_t CatToDevNull(const std::vector<std::string>& paths, std::vector<char>& buffer, int out) {
  std::size_t total = 0;
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
      if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) throw std::runtime_error("write");
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  return total;
}

void BM_StartUpAgainstCat(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string home = LargeRaHome().string();
  const std::vector<std::string> paths = {(LargeRaHome() / "CONFIG.RA").string(),
                                          (LargeRaHome() / "FILES.RA").string()};
  std::vector<char> buffer(128 * 1024);
  const int out = ::open("/dev/null", O_WRONLY);
  std::vector<double> startUps, cats, ratios;
  // One pair untimed first: the files are then in the page cache for both.
  TimedStartUp(home);
  CatToDevNull(paths, buffer, out);
  for (auto _ : state) {
    double startUp = 0, cat = 0;
    const bool startUpFirst = startUps.size() % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == startUpFirst) {
        startUp = TimedStartUp(home);
      } else {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(CatToDevNull(paths, buffer, out));
        cat = std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    state.SetIterationTime(startUp);
    startUps.push_back(startUp);
    cats.push_back(cat);
    ratios.push_back(startUp / cat);
  }
  ::close(out);
  state.counters["startup_ms"] = bench::Median(startUps) * 1e3;
  state.counters["cat_ms"] = bench::Median(cats) * 1e3;
  state.counters["ratio"] = bench::Median(ratios);
  bench::AddRow("start-up, 65533 records, 9999 in use", bench::Fixed(bench::Median(startUps) * 1e3, 2, "ms"),
                "cat CONFIG.RA FILES.RA " + bench::Fixed(bench::Median(cats) * 1e3, 2, "ms"),
                bench::Median(ratios), "<= 1.25");
}
// Many short pairs: a single one says little at a millisecond.
BENCHMARK(BM_StartUpAgainstCat)->UseManualTime()->Iterations(101)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(LargeRaHome(), error);
  return 0;
}

// Start-up over a FILES.RA of 65533 records against one plain read of
// CONFIG.RA and FILES.RA, as `cat` does it: building the Old Area Listing and
// checking the area numbers should cost about as much as reading the files
// once (within 1.5 times), not one system call per record.
//
//   build-bench/bench/startup_bench

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "platform/dos_files.h"
#include "doubles/memory_console_device.h"
#include "platform/program_environment.h"
#include "platform/real_host_files.h"
#include "platform/text_console.h"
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
    // The lists hold at most 10000 areas: every seventh record is in use.
    options.useDefaultUnused = false;
    for (unsigned record = 1; record <= options.records; ++record) {
      if (record % 7 != 1) options.unusedRecords.insert(record);
    }
    demo::WriteDemoRaSystem(dir, options);
    return dir;
  }();
  return home;
}

void BM_StartUp65533Records(benchmark::State& state) {
  const std::string home = LargeRaHome().string();
  for (auto _ : state) {
    MemoryConsoleDevice device;
    TextConsole console(device);
    RealHostFiles host;
    ProgramEnvironment environment({}, {{"RA", home}});
    DosFiles files(host, environment);
    ProgramState program(console, files, environment);
    if (StartUp(program) != 0) throw std::runtime_error("no areas");
    benchmark::DoNotOptimize(program.OldList.Count);
    files.CloseFile(program.FilesFile);
  }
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(LargeRaHome(), error);
  return 0;
}

// The editor's figures:
//   - AddSelected of 9999 selected areas into a fresh NewList, and then
//     DeleteSelected of all of them: the time of each operation alone;
//   - the bytes the terminal gets for one Down key in a full pane, against
//     the fewest bytes that could show the change (the changed cells, the
//     moves to them and their colours), once with the key typed at once and
//     once after the pause of a person at the keyboard;
//   - the peak resident memory of the built quorvel in a session over a
//     FILES.RA of 10000 areas, run under a pseudo-terminal.
//
//   build-bench/bench/editor_bench
//   QUORVEL_BINARY=/path/to/quorvel selects the program for the memory figure
//   (default: the quorvel next to the bench directory).

#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_rows.h"
#include "demo_ra_system.h"
#include "app/command_loop.h"
#include "lists/list_editing.h"
#include "platform/console/cp437.h"
#include "platform/files/dos_files.h"
#include "platform/console/terminal/frame_writer.h"
#include "doubles/memory_console_device.h"
#include "platform/program_environment.h"
#include "platform/files/host/real_host_files.h"
#include "platform/console/text_console.h"
#include "app/driver.h"
#include "app/program_state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace quorvel;

// A memory console device that also renders every frame it is shown for an
// 80-column terminal, as the terminal device does, and counts the bytes. A
// key can be held back for a while, as a person types.
class RenderingDevice : public MemoryConsoleDevice {
 public:
  explicit RenderingDevice(int rows) : MemoryConsoleDevice(rows), writer_(256) {}

  bool Present(const ScreenBuffer& screen) override {
    bytes += writer_.Render(screen, Rows(), Columns()).size();
    lastShown = screen;
    return MemoryConsoleDevice::Present(screen);
  }

  std::optional<KeyPress> ReadKey() override {
    onKeyRead(*this);
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    return MemoryConsoleDevice::ReadKey();
  }

  std::size_t bytes = 0;
  ScreenBuffer lastShown{1};
  std::chrono::milliseconds pause{0};
  std::function<void(RenderingDevice&)> onKeyRead = [](RenderingDevice&) {};

 private:
  FrameWriter writer_;
};

// A whole program in-process over a device and the real files.
struct Session {
  explicit Session(ConsoleDevice& device, const std::string& raHome = {})
      : console(device),
        environment({}, raHome.empty() ? std::map<std::string, std::string>{}
                                       : std::map<std::string, std::string>{{"RA", raHome}}),
        files(host, environment),
        state(console, files, environment) {}
  TextConsole console;
  RealHostFiles host;
  ProgramEnvironment environment;
  DosFiles files;
  ProgramState state;
};

fs::path FreshDirectory(const std::string& name) {
  const fs::path path = fs::temp_directory_path() / ("quorvel-editor-bench-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// ---------------------------------------------------------------------------
// AddSelected and DeleteSelected of 9999 areas.

void ResetForAdd(ProgramState& state) {
  AreaList& oldList = state.OldList;
  AreaList& newList = state.NewList;
  oldList.Count = MaxSlots - 1;
  for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
    oldList.Slots[i] = i;
    oldList.Marks[i] = MarkSelected;
  }
  oldList.Cursor = oldList.Top = 1;
  std::fill(newList.Marks.begin(), newList.Marks.end(), MarkNone);
  newList.Count = 1;
  newList.Slots[1] = SlotLastDummy;
  newList.Cursor = newList.Top = 1;
  state.ActivePane = 1;
}

// An editing operation has no counterpart to be measured against: its row
// sets the median time against the time a key may take.
void AddTimeRow(const std::string& figure, const std::vector<double>& times) {
  constexpr double BudgetSeconds = 0.005;
  const double median = bench::Median(times);
  bench::AddRow(figure, bench::Fixed(median * 1e6, 1, "us"), "budget 5000 us", median / BudgetSeconds,
                "<= 1");
}

void BM_AddSelected9999(benchmark::State& bench) {
  MemoryConsoleDevice device(25);
  Session session(device);
  ProgramState& state = session.state;
  CreateAreaList(state.OldList);
  CreateAreaList(state.NewList);
  std::vector<double> times;
  for (auto _ : bench) {
    ResetForAdd(state);
    const auto start = Clock::now();
    const EditOutcome outcome = AddSelected(state, session.console.LastRow());
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    bench.SetIterationTime(times.back());
    if (state.NewList.Count != MaxSlots || outcome.bells != 0) {
      bench.SkipWithError("AddSelected did not add all 9999 areas");
      return;
    }
  }
  AddTimeRow("AddSelected of 9999 areas", times);
}
BENCHMARK(BM_AddSelected9999)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

void BM_DeleteSelected9999(benchmark::State& bench) {
  MemoryConsoleDevice device(25);
  Session session(device);
  ProgramState& state = session.state;
  CreateAreaList(state.OldList);
  CreateAreaList(state.NewList);
  std::vector<double> times;
  for (auto _ : bench) {
    ResetForAdd(state);
    AddSelected(state, session.console.LastRow());
    // Every area selected, the Cursor on the dummy.
    std::fill(state.NewList.Marks.begin() + 1, state.NewList.Marks.begin() + MaxSlots, MarkSelected);
    state.ActivePane = 2;
    const auto start = Clock::now();
    const EditOutcome outcome = DeleteSelected(state);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    bench.SetIterationTime(times.back());
    if (state.NewList.Count != 1 || state.OldList.Marks[MaxSlots - 1] != MarkNone || outcome.bells != 0) {
      bench.SkipWithError("DeleteSelected did not remove all 9999 areas");
      return;
    }
  }
  AddTimeRow("DeleteSelected of 9999 areas", times);
}
BENCHMARK(BM_DeleteSelected9999)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Terminal bytes for one Down key in a full pane.

std::size_t GlyphBytes(const Cell& cell) {
  std::string glyph;
  AppendUtf8(glyph, Cp437ToUnicode(cell.ch));
  return glyph.size();
}

std::size_t Digits(int n) { return std::to_string(n).size(); }

// The fewest bytes any terminal writer could send to turn `before` into
// `after`, or fewer: each changed cell's UTF-8 glyph; before each run of
// changed cells the cheapest way there (a cursor move in its shortest form,
// a line feed to the start of the next row, or the glyphs of the unchanged
// cells in between written again); and at each change of colours among the
// cells written the shortest SGR that makes it (5 bytes for the foreground
// or the background alone, 8 for both). The first move and the colours the
// terminal starts with are taken at their cheapest.
std::size_t FewestBytesToShow(const ScreenBuffer& before, const ScreenBuffer& after) {
  std::size_t bytes = 0;
  bool first = true;
  int atRow = 0, atColumn = 0;  // where the cursor stands after what was written
  int foreground = -1, background = -1;
  for (int row = 1; row <= after.rows(); ++row) {
    for (int column = 1; column <= after.columns(); ++column) {
      const Cell& cell = after.at(column, row);
      if (before.at(column, row) == cell) continue;
      if (first) {
        bytes += 3 + Digits(column);  // ESC [ column G
      } else if (row != atRow || column != atColumn) {
        std::size_t move = 4 + Digits(row) + Digits(column);  // ESC [ row ; column H
        if (row == atRow) {
          std::size_t through = 0;
          for (int c = atColumn; c < column; ++c) through += GlyphBytes(after.at(c, row));
          move = std::min({move, 3 + Digits(column), 3 + Digits(column - atColumn), through});
        } else {
          if (column == 1 && row == atRow + 1) move = std::min<std::size_t>(move, 2);  // CR LF
          if (column == atColumn) move = std::min(move, 3 + Digits(row - atRow));      // ESC [ n B
        }
        bytes += move;
      }
      first = false;
      const int fg = cell.attr & 0x0F;
      const int bg = (cell.attr >> 4) & 0x0F;
      if (foreground < 0) {
        foreground = fg;
        background = bg;
      }
      if (fg != foreground && bg != background) {
        bytes += 8;
      } else if (fg != foreground || bg != background) {
        bytes += 5;
      }
      foreground = fg;
      background = bg;
      bytes += GlyphBytes(cell);
      atRow = row;
      atColumn = column + 1;
    }
  }
  return bytes;
}

void BM_DownKeyTerminalBytes(benchmark::State& bench) {
  const int pauseMs = static_cast<int>(bench.range(0));
  const fs::path home = FreshDirectory("down");
  demo::DemoOptions options;
  options.records = 200;
  options.writeFileDatabases = false;
  options.createAreaDirectories = false;
  demo::WriteDemoRaSystem(home, options);
  // Without file-database files the file base directory is not made, and
  // start-up refuses a file base that does not exist.
  fs::create_directories(home / "FILEBASE");

  std::size_t sent = 0, fewest = 0;
  std::vector<double> sentBytes, fewestBytes, ratios;
  for (auto _ : bench) {
    RenderingDevice device(25);
    Session session(device, home.string() + "/");
    // Keys: Down, then Esc and y. The bytes between the read of Down and the
    // read of Esc are what the Down key cost; the screens shown just before
    // those two reads are the screens before and after it.
    device.TypeExtended(80);
    device.Type("\x1by");
    int reads = 0;
    std::size_t bytesAtDown = 0;
    ScreenBuffer before(1);
    device.onKeyRead = [&](RenderingDevice& d) {
      if (reads == 0) {
        bytesAtDown = d.bytes;
        before = d.lastShown;
      } else if (reads == 1) {
        sent = d.bytes - bytesAtDown;
        fewest = FewestBytesToShow(before, d.lastShown);
        d.pause = std::chrono::milliseconds(0);
      }
      ++reads;
    };
    device.pause = std::chrono::milliseconds(pauseMs);
    if (StartUp(session.state) != 0) {
      bench.SkipWithError("start-up failed");
      return;
    }
    session.state.OldList.Cursor = 8;  // mid-pane: Down moves the bar without scrolling
    CommandLoop(session.state);
    ShutDown(session.state);
    sentBytes.push_back(static_cast<double>(sent));
    fewestBytes.push_back(static_cast<double>(fewest));
    ratios.push_back(fewest == 0 ? 0.0 : static_cast<double>(sent) / static_cast<double>(fewest));
  }
  bench::AddRow(pauseMs == 0 ? "bytes sent for a Down key" : "bytes sent for a Down key after a pause",
                bench::Fixed(bench::Median(sentBytes), 0, "B"),
                "fewest that show it " + bench::Fixed(bench::Median(fewestBytes), 0, "B"), bench::Median(ratios),
                "<= 1.25");
  bench.counters["sent_bytes"] = static_cast<double>(sent);
  bench.counters["fewest_bytes"] = static_cast<double>(fewest);
  bench.counters["ratio"] = fewest == 0 ? 0.0 : static_cast<double>(sent) / static_cast<double>(fewest);
  fs::remove_all(home);
}
// 0: the key typed at once; 300: a person's pause before it.
BENCHMARK(BM_DownKeyTerminalBytes)->Arg(0)->Arg(300)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Peak resident memory of quorvel over 10000 areas, under a pseudo-terminal.

fs::path QuorvelBinary() {
  if (const char* chosen = std::getenv("QUORVEL_BINARY")) return chosen;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quorvel";
}

// Reads whatever the program has written, for up to `ms` milliseconds, so
// that it never blocks on a full terminal.
void Drain(int fd, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(left)) <= 0) continue;
    if (::read(fd, buffer, sizeof buffer) <= 0) return;
  }
}

void BM_SessionPeakMemory10000Areas(benchmark::State& bench) {
  const fs::path binary = QuorvelBinary();
  if (!fs::exists(binary)) {
    bench.SkipWithError(("no program at " + binary.string() + "; set QUORVEL_BINARY").c_str());
    return;
  }
  const fs::path home = FreshDirectory("memory");
  // As many areas as start-up takes: the new list holds them beside its dummy.
  demo::DemoOptions options;
  options.records = MaxSlots - 1;
  options.useDefaultUnused = false;
  options.writeFileDatabases = false;
  options.createAreaDirectories = false;
  demo::WriteDemoRaSystem(home, options);
  // Without file-database files the file base directory is not made, and
  // start-up refuses a file base that does not exist.
  fs::create_directories(home / "FILEBASE");

  long peakKb = 0;
  std::vector<double> peaksKb;
  for (auto _ : bench) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
      bench.SkipWithError("forkpty failed");
      return;
    }
    if (child == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("RA", (home.string() + "/").c_str(), 1);
      ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // A working session: to the end of the left pane and back, select twenty
    // areas and add them, page through the new list, open both windows, then
    // Esc and y.
    auto send = [&](const std::string& keys, int drainMs) {
      if (::write(master, keys.data(), keys.size()) < 0) return;
      Drain(master, drainMs);
    };
    Drain(master, 500);
    send("\x1b[F", 200);                     // End
    send("\x1b[H", 100);                     // Home
    for (int i = 0; i < 20; ++i) send(" ", 20);  // Space: select
    send("\x1b[F", 100);
    send("\r", 200);                         // Enter: add the selected
    send("\x1b[C", 100);                     // Right
    for (int i = 0; i < 10; ++i) send("\x1b[6~", 30);  // PgDn
    send("\x1bOP", 100);                     // F1
    send("x", 100);
    send("\t", 100);                         // Tab
    send("x", 100);
    send("\x1b", 300);                       // Esc, alone
    send("y", 500);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ::close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      bench.SkipWithError("quorvel did not end with exit code 0");
      break;
    }
    peaksKb.push_back(static_cast<double>(usage.ru_maxrss));
  }
  // A session that did not run measured nothing: no row, rather than a
  // figure of 0 that would meet its budget.
  if (peaksKb.empty()) return;
  peakKb = static_cast<long>(bench::Median(peaksKb));
  // Like an editing operation, the memory has no counterpart: its row sets
  // it against the memory a session may use.
  bench::AddRow("peak RSS, session over 9999 areas", bench::Fixed(static_cast<double>(peakKb) / 1024.0, 2, "MB"),
                "budget 10 MB", static_cast<double>(peakKb) / 1024.0 / 10.0, "<= 1");
  bench.counters["peak_rss_kb"] = static_cast<double>(peakKb);
  bench.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  fs::remove_all(home);
}
BENCHMARK(BM_SessionPeakMemory10000Areas)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

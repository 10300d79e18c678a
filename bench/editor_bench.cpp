// The editor's figures:
//   - AddSelected of 9999 selected areas into a fresh NewList, and then
//     DeleteSelected of all of them: the time of each operation alone;
//   - F3, F4 and F9 at 10,000 entries: a search through every name that
//     finds nothing, adding the rest (9999 areas) into the empty NewList,
//     and sorting 9999 areas by name;
//   - the bytes the terminal gets for one Down key in a full pane, against
//     the fewest bytes that could show the change (the changed cells, the
//     moves to them and their colours), once with the key typed at once and
//     once after the pause of a person at the keyboard;
//   - the peak resident memory of the built quorvel in a session over a
//     FILES.RA of 10000 areas, run under a pseudo-terminal, and in one that
//     makes 100 changes at 10,000 entries, nearly all of them moves of an
//     entry from one end of the new list to the other, which the history
//     keeps for U.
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
#include <fstream>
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
#include "lists/list_moves.h"
#include "lists/list_search.h"
#include "ra/little_endian.h"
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
// F3, F4 and F9 at 10,000 entries: 9999 areas with the demo's names.

void FillAreasWithNames(ProgramState& state) {
  state.Areas.Clear();
  AreaList& oldList = state.OldList;
  oldList.Count = MaxSlots - 1;
  for (std::uint16_t i = 1; i <= oldList.Count; ++i) {
    AreaRecord record{};
    const std::string name = demo::DemoAreaName(i, 1);
    record[area_field::Name] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + area_field::Name + 1);
    state.Areas.Add(RecordNumber(i), record);
    oldList.Slots[i] = i;
  }
}

// NewList holds every area, in record order, and the dummy.
void ResetToEveryArea(ProgramState& state) {
  AreaList& newList = state.NewList;
  for (std::uint16_t i = 1; i < MaxSlots; ++i) newList.Slots[i] = i;
  newList.Slots[MaxSlots] = SlotLastDummy;
  newList.Count = MaxSlots;
  std::fill(newList.Marks.begin(), newList.Marks.end(), MarkNone);
  newList.Cursor = newList.Top = 1;
  state.ActivePane = 2;
}

template <typename Operation, typename Reset, typename Check>
void TimeAt10000(benchmark::State& bench, const std::string& figure, Reset reset, Operation operation, Check check) {
  MemoryConsoleDevice device(25);
  Session session(device);
  ProgramState& state = session.state;
  CreateAreaList(state.OldList);
  CreateAreaList(state.NewList);
  FillAreasWithNames(state);
  std::vector<double> times;
  for (auto _ : bench) {
    reset(state);
    const auto start = Clock::now();
    const EditOutcome outcome = operation(state, session.console.LastRow());
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    bench.SetIterationTime(times.back());
    if (!check(state, outcome)) {
      bench.SkipWithError((figure + " did not do what it should").c_str());
      return;
    }
  }
  AddTimeRow(figure, times);
}

void BM_FindNothingIn10000(benchmark::State& bench) {
  TimeAt10000(
      bench, "F3 through 10,000 entries (nothing found)", ResetToEveryArea,
      [](ProgramState& state, int lastRow) { return FindAndMoveCursor(state, "no such name", lastRow); },
      [](const ProgramState& state, const EditOutcome& outcome) {
        return outcome.bells == 1 && state.NewList.Cursor == 1;
      });
}
BENCHMARK(BM_FindNothingIn10000)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

void BM_AddTheRest10000(benchmark::State& bench) {
  TimeAt10000(
      bench, "F4 of 9999 areas into the empty list",
      [](ProgramState& state) {
        ResetForAdd(state);
        std::fill(state.OldList.Marks.begin(), state.OldList.Marks.end(), MarkNone);
      },
      [](ProgramState& state, int lastRow) { return AddTheRest(state, lastRow); },
      [](const ProgramState& state, const EditOutcome& outcome) {
        return outcome.bells == 0 && state.NewList.Count == MaxSlots && state.NewList.Slots[MaxSlots - 1] == MaxSlots - 1;
      });
}
BENCHMARK(BM_AddTheRest10000)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

void BM_SortByName10000(benchmark::State& bench) {
  TimeAt10000(
      bench, "F9 of 9999 areas", ResetToEveryArea,
      [](ProgramState& state, int lastRow) { return SortByName(state, lastRow); },
      [](const ProgramState& state, const EditOutcome& outcome) {
        const auto nameAt = [&](std::uint16_t i) { return AreaName(state.Areas.RecordOf(state.NewList.Slots[i])); };
        return outcome.bells == 0 && nameAt(1) <= nameAt(5000) && nameAt(5000) <= nameAt(MaxSlots - 1);
      });
}
BENCHMARK(BM_SortByName10000)->UseManualTime()->Iterations(101)->Unit(benchmark::kMicrosecond);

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
// that it never blocks on a full terminal. Returns the bells among it.
int Drain(int fd, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  char buffer[65536];
  int bells = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return bells;
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return bells;
    bells += static_cast<int>(std::count(buffer, buffer + got, '\a'));
  }
}

// The peak resident memory of a running process so far, in kB; 0 when it
// cannot be read.
long PeakKbOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The keys of a session: each string is sent, then the output drained for
// its milliseconds.
using SessionKeys = std::vector<std::pair<std::string, int>>;

// A working session: to the end of the left pane and back, select twenty
// areas and add them, page through the new list, open both windows.
SessionKeys WorkingSession() {
  SessionKeys keys = {{"\x1b[F", 200}, {"\x1b[H", 100}};
  for (int i = 0; i < 20; ++i) keys.emplace_back(" ", 20);  // Space: select
  keys.insert(keys.end(), {{"\x1b[F", 100}, {"\r", 200}, {"\x1b[C", 100}});
  for (int i = 0; i < 10; ++i) keys.emplace_back("\x1b[6~", 30);  // PgDn
  keys.insert(keys.end(), {{"\x1bOP", 100}, {"x", 100}, {"\t", 100}, {"x", 100}});
  return keys;
}

// 100 changes at 10,000 entries: F4 adds every area, the first entry is
// selected, and then F7 moves it 98 times from one end of the new list to
// the other, each move a change of all 10,000 entries and of the marks
// between them, which the history keeps.
SessionKeys HundredChanges() {
  SessionKeys keys = {{"\x1bOS", 500}, {"\x1b[C", 100}, {"\x1b[H", 100}, {" ", 100}};  // F4, Right, Home, Space
  for (int i = 0; i < 98; ++i) {
    keys.emplace_back(i % 2 == 0 ? "\x1b[F" : "\x1b[H", 20);  // End, or Home
    keys.emplace_back("\x1b[18~", 40);                        // F7
  }
  return keys;
}

// That all 100 are kept: 100 times U without a bell, then one with a bell.
SessionKeys HundredUndos() {
  SessionKeys keys(100, {"U", 20});
  keys.emplace_back("U", 300);
  return keys;
}

const SessionKeys Quit = {{"\x1b", 300}, {"y", 500}};

// `keys`, then the peak memory so far; then `check`, which must ring
// `checkBells` bells, and Esc and y.
void SessionPeakMemory(benchmark::State& bench, const std::string& figure, const SessionKeys& keys,
                       const SessionKeys& check = {}, int checkBells = 0) {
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
    auto send = [&](const SessionKeys& session) {
      int bells = 0;
      for (const auto& [sent, drainMs] : session) {
        if (::write(master, sent.data(), sent.size()) < 0) break;
        bells += Drain(master, drainMs);
      }
      return bells;
    };
    Drain(master, 500);
    send(keys);
    const long peakSoFar = PeakKbOf(child);
    const int bells = send(check);
    send(Quit);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ::close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      bench.SkipWithError("quorvel did not end with exit code 0");
      break;
    }
    if (bells != checkBells) {
      bench.SkipWithError("the session did not keep what it should");
      break;
    }
    peaksKb.push_back(static_cast<double>(check.empty() ? usage.ru_maxrss : peakSoFar));
  }
  // A session that did not run measured nothing: no row, rather than a
  // figure of 0 that would meet its budget.
  if (peaksKb.empty()) return;
  peakKb = static_cast<long>(bench::Median(peaksKb));
  // Like an editing operation, the memory has no counterpart: its row sets
  // it against the memory a session may use.
  bench::AddRow(figure, bench::Fixed(static_cast<double>(peakKb) / 1024.0, 2, "MB"),
                "budget 10 MB", static_cast<double>(peakKb) / 1024.0 / 10.0, "<= 1");
  bench.counters["peak_rss_kb"] = static_cast<double>(peakKb);
  bench.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  fs::remove_all(home);
}

void BM_SessionPeakMemory10000Areas(benchmark::State& bench) {
  SessionPeakMemory(bench, "peak RSS, session over 9999 areas", WorkingSession());
}
BENCHMARK(BM_SessionPeakMemory10000Areas)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SessionPeakMemory100Changes(benchmark::State& bench) {
  SessionPeakMemory(bench, "peak RSS, 100 changes kept at 10,000 entries", HundredChanges(), HundredUndos(), 1);
}
BENCHMARK(BM_SessionPeakMemory100Changes)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

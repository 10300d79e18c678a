// Ctrl-Z under a shell with job control: bash, interactive, in the
// pseudo-terminal. The console probe and the program stop as the shell's
// other jobs do, give the terminal back first, and draw themselves anew on
// `fg`; where nothing could continue them, Ctrl-Z does nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "e2e/pty_text.h"
#include "probe/probe_layout.h"
#include "support/in_process_program.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;
using namespace quorvel::probe;
namespace fs = std::filesystem;

constexpr const char* CtrlZ = "\x1a";
// How the program ends what it writes when it gives the terminal back: the
// rest of the screen below the cursor cleared, the cursor shown.
constexpr const char* GivenBack = "\x1b[J\x1b[?25h";
// The shell's prompt, as the screen shows it (trailing blanks trimmed).
constexpr const char* Prompt = "shell>";

struct ProcessStat {
  char state = 0;
  pid_t parent = 0;
  std::string name;
};

// /proc/<pid>/stat: "pid (name) state ppid ..."; nothing once the process
// has gone.
std::optional<ProcessStat> StatOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) return std::nullopt;
  ProcessStat stat;
  stat.name = line.substr(open + 1, close - open - 1);
  stat.state = line[close + 2];
  stat.parent = static_cast<pid_t>(std::stol(line.substr(close + 4)));
  return stat;
}

char StateOf(pid_t pid) {
  const std::optional<ProcessStat> stat = StatOf(pid);
  return stat ? stat->state : '?';
}

// The child of `parent` named `name`, as the shell started it; 0 when there
// is none.
pid_t ChildNamed(pid_t parent, const std::string& name) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::optional<ProcessStat> stat = StatOf(static_cast<pid_t>(std::stol(pid)));
    if (stat && stat->parent == parent && name.rfind(stat->name, 0) == 0) return static_cast<pid_t>(std::stol(pid));
  }
  return 0;
}

// The keys echoed so far, over the rows they wrapped onto.
std::string Echoed(const PtyTerminal& terminal) {
  std::string text;
  for (int row = ProbeKeysRow; row <= terminal.rows(); ++row) text += terminal.RowText(row);
  return text;
}

bool WaitForEcho(PtyTerminal& terminal, const std::string& echo) {
  return terminal.WaitFor([&] { return Echoed(terminal).find(echo) != std::string::npos; });
}

// An interactive bash without start-up files, whose prompt is "shell> ", in the
// pty; it runs commands as jobs of their own, as at a login.
class JobControlShell {
 public:
  explicit JobControlShell(std::map<std::string, std::string> environment = {}, int rows = 25) {
    PtyOptions options;
    options.arguments = {"--norc", "--noprofile", "-i"};
    options.environment = std::move(environment);
    options.environment["PS1"] = std::string(Prompt) + " ";
    options.environment["HISTFILE"] = "/dev/null";
    options.rows = rows;
    terminal.Start("/bin/bash", options);
    EXPECT_TRUE(terminal.WaitForText(Prompt)) << terminal.ScreenText();
  }

  // Starts `command` as a job; `program` is the path of the program it runs.
  // Returns the program's pid once it is there, 0 when it does not come.
  pid_t Run(const std::string& command, const std::string& program) {
    terminal.Send(command + "\r");
    pid_t pid = 0;
    terminal.WaitFor([&] { return (pid = ChildNamed(terminal.pid(), fs::path(program).filename().string())) != 0; });
    return pid;
  }

  // Waits until `pid` has stopped, as the shell reports it.
  bool WaitUntilStopped(pid_t pid) {
    return terminal.WaitFor([&] { return StateOf(pid) == 'T' && terminal.ScreenText().find("Stopped") != std::string::npos; });
  }

  // Whether the shell's `jobs` says, now or within a few tries, that its job
  // is stopped: the shell takes a stop into its table only once it has
  // waited for it.
  bool JobsSayStopped() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      terminal.Send("jobs\r");
      const std::string marker = std::string(Prompt) + " jobs";
      bool answered = false;
      std::string answer;
      terminal.WaitFor([&] {
        const std::string text = terminal.ScreenText();
        const std::size_t asked = text.rfind(marker);
        if (asked == std::string::npos) return false;
        const std::size_t line = text.find('\n', asked);
        const std::size_t next = line == std::string::npos ? line : text.find(Prompt, line);
        if (next == std::string::npos) return false;
        answer = text.substr(line, next - line);
        return answered = true;
      });
      if (!answered) return false;
      if (answer.find("Stopped") != std::string::npos) return true;
      terminal.Settle(std::chrono::milliseconds(50), std::chrono::milliseconds(200));
    }
    return false;
  }

  // Ends the shell, once its jobs have ended.
  void Exit() {
    terminal.Send("exit\r");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.ScreenText();
  }

  PtyTerminal terminal;
};

TEST(Suspend, CtrlZAndSigtstpStopTheProgramAndFgDrawsItAnew) {
  for (const bool viaSignal : {false, true}) {
    SCOPED_TRACE(viaSignal ? "SIGTSTP from outside" : "Ctrl-Z");
    JobControlShell shell;
    PtyTerminal& terminal = shell.terminal;
    const pid_t probe = shell.Run(ConsoleProbeBinary, ConsoleProbeBinary);
    ASSERT_NE(probe, 0);
    ASSERT_TRUE(terminal.WaitForRowText(5, "keys:")) << terminal.ScreenText();
    terminal.Send("ab");
    ASSERT_TRUE(WaitForEcho(terminal, "[97][98]"));

    const std::size_t before = terminal.Output().size();
    if (viaSignal) {
      ASSERT_EQ(kill(probe, SIGTSTP), 0);
    } else {
      terminal.Send(CtrlZ);
    }
    ASSERT_TRUE(shell.WaitUntilStopped(probe)) << terminal.ScreenText();
    // The terminal given back as at the end: the last screen readable above
    // the shell's report, the cursor shown, the colours the terminal's own.
    EXPECT_EQ(terminal.RowText(1), ProbeTitle);
    EXPECT_EQ(terminal.RowText(6), "[97][98]");
    EXPECT_NE(terminal.RowText(8).find("Stopped"), std::string::npos) << terminal.ScreenText();
    EXPECT_TRUE(terminal.CursorVisible());
    const std::string given = terminal.Output().substr(before);
    EXPECT_NE(given.find("\x1b[0m"), std::string::npos);
    EXPECT_NE(given.find(GivenBack), std::string::npos);

    // Continued in the background, it stops again before it touches the
    // terminal, and writes nothing over the shell.
    const std::size_t beforeBg = terminal.Output().size();
    terminal.Send("bg\r");
    ASSERT_TRUE(terminal.WaitForText("console_probe &")) << terminal.ScreenText();
    ASSERT_TRUE(shell.JobsSayStopped()) << terminal.ScreenText();
    EXPECT_EQ(StateOf(probe), 'T');
    EXPECT_EQ(terminal.RowText(1), ProbeTitle) << terminal.ScreenText();
    EXPECT_EQ(terminal.Output().find("\x1b[2J", beforeBg), std::string::npos) << "drawn over the shell";

    // While it is stopped the window grows; `fg` brings it back at the new size.
    terminal.Resize(30, 100);
    terminal.Send("fg\r");
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.ScreenText().find("Stopped") == std::string::npos && terminal.RowText(1) == ProbeTitle;
    })) << terminal.ScreenText();
    EXPECT_NE(StateOf(probe), 'T');
    EXPECT_EQ(terminal.RowText(5), "keys:");
    EXPECT_EQ(terminal.RowText(6), "[97][98]") << "nothing of the shell left, and Ctrl-Z is no key";
    EXPECT_EQ(terminal.PcAttribute(1, 1), ProbeTitleAttr);
    // Raw mode again: a key comes at once, unechoed, with no Enter.
    terminal.Send("r");
    EXPECT_TRUE(terminal.WaitForRowText(30, "rows 30 columns 100")) << terminal.ScreenText();
    EXPECT_EQ(terminal.RowText(6), "[97][98][114]");

    terminal.Send("q");
    ASSERT_TRUE(terminal.WaitForText("bye"));
    ASSERT_TRUE(terminal.WaitFor([&] { return StatOf(probe) == std::nullopt || StateOf(probe) == 'Z'; }));
    shell.Exit();
  }
}

// Where the program cannot be stopped and continued, Ctrl-Z and SIGTSTP do
// nothing: no terminal given back, no stop, the keys go on.
TEST(Suspend, NothingHappensWithoutJobControlOrWithSigtstpIgnored) {
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGTSTP ignored at start, under bash" : "no job control: a session of its own");
    std::optional<JobControlShell> shell;
    PtyTerminal alone;
    PtyTerminal* terminal = &alone;
    pid_t probe = 0;
    if (ignored) {
      shell.emplace();
      terminal = &shell->terminal;
      probe = shell->Run(std::string("env --ignore-signal=TSTP ") + ConsoleProbeBinary, ConsoleProbeBinary);
      ASSERT_NE(probe, 0);
    } else {
      // The pty's own first process: a session leader, whose process group
      // is orphaned.
      alone.Start(ConsoleProbeBinary);
      probe = alone.pid();
    }
    ASSERT_TRUE(terminal->WaitForRowText(5, "keys:")) << terminal->ScreenText();
    terminal->Send("a");
    ASSERT_TRUE(WaitForEcho(*terminal, "[97]"));
    const std::size_t before = terminal->Output().size();

    terminal->Send(CtrlZ);
    terminal->Send("b");
    ASSERT_TRUE(WaitForEcho(*terminal, "[97][98]"));
    ASSERT_EQ(kill(probe, SIGTSTP), 0);
    terminal->Send("c");
    ASSERT_TRUE(WaitForEcho(*terminal, "[97][98][99]")) << terminal->ScreenText();
    EXPECT_NE(StateOf(probe), 'T');
    const std::string since = terminal->Output().substr(before);
    EXPECT_EQ(since.find("\x1b[2J"), std::string::npos) << "the screen was never drawn anew";
    EXPECT_EQ(since.find(GivenBack), std::string::npos) << "the terminal was never given back";

    terminal->Send("q");
    if (shell) {
      ASSERT_TRUE(terminal->WaitForText("bye"));
      shell->Exit();
    } else {
      EXPECT_EQ(alone.Wait(), 0);
    }
  }
}

// Work that must reach its end, as a save: a Ctrl-Z typed and a SIGTSTP sent
// while it runs are dropped, also after it; then Ctrl-Z stops again.
TEST(Suspend, UninterruptibleWorkRunsToItsEndAndCtrlZDuringItIsDropped) {
  JobControlShell shell;
  PtyTerminal& terminal = shell.terminal;
  const pid_t probe = shell.Run(ConsoleProbeBinary, ConsoleProbeBinary);
  ASSERT_NE(probe, 0);
  ASSERT_TRUE(terminal.WaitForRowText(5, "keys:")) << terminal.ScreenText();
  terminal.Send("u");
  ASSERT_TRUE(terminal.WaitForRowText(4, "working"));
  terminal.Send(CtrlZ);
  ASSERT_EQ(kill(probe, SIGTSTP), 0);
  ASSERT_TRUE(terminal.WaitForRowText(4, "work done")) << terminal.ScreenText();
  terminal.Send("x");
  ASSERT_TRUE(WaitForEcho(terminal, "[117][120]")) << terminal.ScreenText();
  EXPECT_NE(StateOf(probe), 'T');
  EXPECT_EQ(terminal.ScreenText().find("Stopped"), std::string::npos) << terminal.ScreenText();

  terminal.Send(CtrlZ);
  ASSERT_TRUE(shell.WaitUntilStopped(probe)) << terminal.ScreenText();
  terminal.Send("fg\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == ProbeTitle; }));
  terminal.Send("q");
  ASSERT_TRUE(terminal.WaitForText("bye"));
  shell.Exit();
}

// The program itself: stopped with its detail window open, the terminal
// resized meanwhile, and brought back with `fg`: the main screen at the new
// size with the window over it, whose key still closes it. A prompt stands
// again as it was. No file changes.
TEST(Suspend, TheProgramComesBackWithItsWindowOrPromptAtTheTerminalsNewSize) {
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), demo::DemoOptions{});
  const auto before = SnapshotTree(home.path());
  JobControlShell shell({{"RA", home.path().string()}});
  PtyTerminal& terminal = shell.terminal;
  const pid_t program = shell.Run(QuorvelBinary, QuorvelBinary);
  ASSERT_NE(program, 0);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]")) << terminal.ScreenText();
  terminal.Send(keys::Tab);
  ASSERT_TRUE(terminal.WaitForText("Name  :")) << terminal.ScreenText();

  terminal.Send(CtrlZ);
  ASSERT_TRUE(shell.WaitUntilStopped(program)) << terminal.ScreenText();
  EXPECT_TRUE(terminal.CursorVisible());
  terminal.Resize(30, 100);
  terminal.Send("fg\r");
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.RowText(30).find("F10: Save & Quit") != std::string::npos &&
           terminal.ScreenText().find("Name  :") != std::string::npos;
  })) << terminal.ScreenText();
  EXPECT_EQ(terminal.ScreenText().find("Stopped"), std::string::npos) << terminal.ScreenText();
  EXPECT_EQ(terminal.ScreenText().find(Prompt), std::string::npos) << "nothing of the shell is left";
  EXPECT_NE(terminal.RowText(28).find("Group "), std::string::npos) << "the detail line of the 30-row layout";
  EXPECT_FALSE(terminal.CursorVisible());
  terminal.Send("x");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Name  :") == std::string::npos; }));

  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send(CtrlZ);
  ASSERT_TRUE(shell.WaitUntilStopped(program)) << terminal.ScreenText();
  terminal.Send("fg\r");
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.ScreenText().find("Stopped") == std::string::npos &&
           terminal.ScreenText().find("Abort ? (Y/n)") != std::string::npos;
  })) << terminal.ScreenText();
  terminal.Send("y");
  ASSERT_TRUE(terminal.WaitFor([&] { return StatOf(program) == std::nullopt || StateOf(program) == 'Z'; }));
  ASSERT_TRUE(terminal.WaitForText(Prompt));
  shell.Exit();
  EXPECT_TRUE(SnapshotTree(home.path()) == before) << "a file changed";
}

}  // namespace
}  // namespace quorvel::testing

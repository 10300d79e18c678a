// The built program started under a pseudo-terminal against RA home
// directories, as a sysop starts it: the start-up and its reports, the screen
// left behind once it has ended, and the exit codes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::SnapshotTree;
using testing::TempDirectory;
namespace keys = testing::keys;

// The screen a run gets. Options copies both values into the PtyOptions and leaves the column
// count at its default, so a test that needs another width sets it afterwards.
struct TerminalKind {
  const char* term;
  int rows;
};
// The order matters: tests that run on one or two kinds pick Kinds[0] and Kinds[1], the two 25-row
// screens, by index. A new kind belongs at the end, where the loops over the whole table still
// pick it up.
const TerminalKind Kinds[] = {{"xterm-256color", 25}, {"linux", 25}, {"xterm-256color", 50}, {"linux", 50}};

// The home's path goes in as a string, so the TempDirectory has to stay alive until the program
// has ended.
PtyOptions Options(const TempDirectory& home, const TerminalKind& kind) {
  PtyOptions options;
  options.environment["RA"] = home.path().string();
  options.term = kind.term;
  options.rows = kind.rows;
  return options;
}

// The rule of the closing banner, 66 columns wide. It is compared with a whole row, so a longer or
// shorter rule fails.
std::string Dashes() { return std::string(66, '-'); }


// Starts and quits on each kind of terminal without an edit, then compares the home with the
// snapshot taken before the start: a session that saves nothing must leave the files as they were.
TEST(StartUpEndToEnd, DemoSystemStartsAndQuitsWithTheClosingBanner) {
  for (const TerminalKind& kind : Kinds) {
    SCOPED_TRACE(std::string(kind.term) + " " + std::to_string(kind.rows));
    TempDirectory home;
    demo::WriteDemoRaSystem(home.path(), {});
    const auto before = SnapshotTree(home.path());
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, Options(home, kind));
    // The checks below read the screen once, without waiting, so the list has to be drawn before
    // them.
    ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
    EXPECT_FALSE(terminal.CursorVisible());
    EXPECT_EQ(terminal.RowText(1).substr(0, 29), "  Quorvel for RA 2.5 Filebase");
    EXPECT_EQ(terminal.PcAttribute(1, 1), 0x1E);
    terminal.Send(keys::Esc);
    ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
    terminal.Send("y");
    EXPECT_EQ(terminal.Wait(), 0);

    // The closing banner follows the cleared bottom row, scrolling the
    // screen: its last rule stands right above the cursor's row.
    const int last = terminal.CursorRow() - 1;
    // The banner is found from the cursor because it scrolls with the screen height. With last at
    // 6 or more, the topmost row read below, last - 3, is row 3 or lower and so on the screen.
    ASSERT_GT(last, 5);
    EXPECT_EQ(terminal.RowText(last), Dashes());
    EXPECT_EQ(terminal.RowText(last - 1), "for RA 2.5 type Filebase");
    EXPECT_EQ(terminal.RowText(last - 2), "Interactive Quorvel 1.3");
    EXPECT_EQ(terminal.RowText(last - 3), Dashes());
    EXPECT_EQ(terminal.CursorColumn(), 1);
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_FALSE(terminal.UsedAlternateScreen());
    EXPECT_EQ(SnapshotTree(home.path()), before);
  }
}

// Takes one file away per run. The dots on row 5 show how far start-up came: three before the
// CONFIG.RA failure, four before the one on FILES.RA, which is reached later.
TEST(StartUpEndToEnd, OpenFailuresLeaveTheirReportOnScreenAndExitOne) {
  struct Case {
    const char* missing;
    const char* dots;
  };
  for (const Case& c : {Case{"CONFIG.RA", "..."}, Case{"FILES.RA", "...."}}) {
    for (const TerminalKind& kind : Kinds) {
      SCOPED_TRACE(std::string(c.missing) + " " + kind.term + " " + std::to_string(kind.rows));
      TempDirectory home;
      demo::WriteDemoRaSystem(home.path(), {});
      std::filesystem::remove(home.path() / c.missing);
      PtyTerminal terminal;
      terminal.Start(QuorvelBinary, Options(home, kind));
      EXPECT_EQ(terminal.Wait(), 1);
      EXPECT_EQ(terminal.RowText(2), "Interactive Quorvel 1.3");
      EXPECT_EQ(terminal.RowText(3), "for RA 2.5 type Filebase");
      EXPECT_EQ(terminal.RowText(5), std::string("Initialisizing") + c.dots + "aborted !!!");
      EXPECT_EQ(terminal.RowText(7), " ------ ERROR ------");
      // The report joins home and file name with a backslash and ends with a full stop, while the
      // standard error line below uses the host's own path.
      EXPECT_EQ(terminal.RowText(8),
                "Trouble on opening " + home.path().string() + "\\" + c.missing + ".");
      EXPECT_EQ(terminal.RowText(9), " ---- Solution: ----");
      EXPECT_EQ(terminal.RowText(10), "Please set the RA environment variable");
      EXPECT_EQ(terminal.RowText(11), "or start QUORVEL from the RA directory.");
      // Once the terminal is restored, standard error says why.
      EXPECT_EQ(terminal.RowText(13), "quorvel: open " + (home.path() / c.missing).string() + ": no such file");
      // This holds while the line on row 13 does not wrap. For CONFIG.RA its fixed text takes 38
      // characters, so on 80 columns a home path of more than 42 would move the cursor further
      // down.
      EXPECT_EQ(terminal.CursorRow(), 14);
      EXPECT_EQ(terminal.bells(), 3);
      EXPECT_EQ(terminal.PcAttribute(1, 5), 0x07);
      EXPECT_TRUE(terminal.CursorVisible());
    }
  }
}

// All five records are listed as unused, in place of the default set, so the file opens but yields
// no entry. The program then ends by itself, with no key sent, and with 0 where a failed open
// gives 1.
TEST(StartUpEndToEnd, FilesRaWithoutAreasEndsWithZero) {
  TempDirectory home;
  demo::DemoOptions options;
  options.records = 5;
  options.useDefaultUnused = false;
  options.unusedRecords = {1, 2, 3, 4, 5};
  demo::WriteDemoRaSystem(home.path(), options);
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, Options(home, Kinds[1]));
  EXPECT_EQ(terminal.Wait(), 0);
  // Five dots, one more than when FILES.RA cannot be opened: the file was read before the lack of
  // areas was found.
  EXPECT_EQ(terminal.RowText(5), "Initialisizing.....ERROR: No Areas found");
  EXPECT_EQ(terminal.RowText(6), ". done.");
  EXPECT_EQ(terminal.RowText(9), Dashes());
  EXPECT_EQ(terminal.RowText(10), "Interactive Quorvel 1.3");
  EXPECT_EQ(terminal.RowText(11), "for RA 2.5 type Filebase");
  EXPECT_EQ(terminal.RowText(12), Dashes());
  // Nothing has scrolled on the 25 rows, which is why this test can name fixed rows for the
  // banner.
  EXPECT_EQ(terminal.CursorRow(), 13);
}

TEST(StartUpEndToEnd, CtrlCWritesCaretCAndExits255WithoutShutDown) {
  for (const TerminalKind& kind : {Kinds[0], Kinds[1]}) {
    SCOPED_TRACE(kind.term);
    TempDirectory home;
    demo::WriteDemoRaSystem(home.path(), {});
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, Options(home, kind));
    ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
    terminal.Send(keys::CtrlC);
    EXPECT_EQ(terminal.Wait(), 255);
    // "^C" is written at the cursor, where the redraw left it: here past the
    // end of row 3, so it wraps onto row 4.
    std::string text = terminal.ScreenText();
    // ScreenText puts a newline between rows. If the wrap falls between "^" and "C", the search
    // would miss the pair unless the rows are joined first.
    std::erase(text, '\n');
    EXPECT_NE(text.find("^C"), std::string::npos) << terminal.ScreenText();
    // The closing banner's text must be absent. The title row of the main screen cannot match by
    // mistake, since it reads "Quorvel for RA 2.5 Filebase".
    EXPECT_EQ(terminal.ScreenText().find("Interactive Quorvel 1.3"), std::string::npos);
    EXPECT_TRUE(terminal.CursorVisible());
  }
}

TEST(StartUpEndToEnd, TerminationSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDirectory home;
    demo::WriteDemoRaSystem(home.path(), {});
    const auto before = SnapshotTree(home.path());
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, Options(home, Kinds[0]));
    ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
    terminal.Kill(signal);
    // The shell's convention for a death by signal: 143 for SIGTERM (15), 129 for SIGHUP (1).
    EXPECT_EQ(terminal.Wait(), 128 + signal);
    // The screen is examined after SIGTERM alone; for SIGHUP the exit code and the untouched home
    // are what counts. The list must still be on the screen, so this way out does not clear it.
    if (signal == SIGTERM) {
      EXPECT_TRUE(terminal.CursorVisible());
      EXPECT_NE(terminal.ScreenText().find("Old Area Listing"), std::string::npos);
    }
    EXPECT_EQ(SnapshotTree(home.path()), before);
  }
}

TEST(StartUpEndToEnd, TooSmallTerminalGetsOneLineAndNoFileIsTouched) {
  // Each pair misses the minimum by one in one direction: 79 columns with rows enough, then 6 rows
  // with columns enough. The pairs hold rows first, but the message gives columns first, so {25,
  // 79} is reported as 79x25.
  for (auto [rows, columns] : {std::pair{25, 79}, std::pair{6, 80}}) {
    TempDirectory home;
    demo::WriteDemoRaSystem(home.path(), {});
    const auto before = SnapshotTree(home.path());
    PtyOptions options = Options(home, Kinds[0]);
    // These replace the 25 rows that Options took from the kind, so they must follow that call.
    options.rows = rows;
    options.columns = columns;
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, options);
    EXPECT_EQ(terminal.Wait(), 254);
    const std::string line =
        "quorvel: needs 80x7 or more; this terminal is " + std::to_string(columns) + "x" + std::to_string(rows);
    // The two lines are 51 and 50 characters long, so the bound leaves some room for rewording.
    EXPECT_LE(line.size(), 60u);
    // The line fits the terminal: it stands alone on the first row.
    EXPECT_EQ(terminal.RowText(1), line) << terminal.ScreenText();
    // An empty second row also shows that the start-up banner, which has its title there, was not
    // written.
    EXPECT_EQ(terminal.RowText(2), "");
    EXPECT_EQ(SnapshotTree(home.path()), before);
  }
}

// Without a terminal on standard input or standard output there are no keys
// to read and no screen to show: one line on standard error, exit 254, and
// nothing else, before the banner and before any file is opened. The RA home
// does not exist, so an open would have ended with its report and exit 1.
TEST(StartUpEndToEnd, WithoutTerminalOneLineBeforeAnythingElse) {
  TempDirectory scratch;
  const std::string missingHome = (scratch.path() / "no-such-home").string();
  // Quoted for the shell, which would otherwise split a build path at its blanks.
  const std::string quorvel = std::string("'") + QuorvelBinary + "'";
  const struct {
    const char* name;
    std::string redirection;
    const char* line;
  } cases[] = {
      {"stdin", " </dev/null", "quorvel: needs a terminal; standard input is not one"},
      {"stdout", " >'" + (scratch.path() / "out").string() + "'",
       "quorvel: needs a terminal; standard output is not one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.environment["RA"] = missingHome;
    // With exec the program takes over the shell's process, so Wait gets its exit code directly.
    // The stream that is not redirected stays on the pseudo-terminal, as does standard error.
    options.arguments = {"-c", "exec " + quorvel + c.redirection};
    PtyTerminal terminal;
    terminal.Start("/bin/sh", options);
    EXPECT_EQ(terminal.Wait(), 254);
    std::string screen = terminal.ScreenText();
    while (!screen.empty() && screen.back() == '\n') screen.pop_back();
    // Once the blank rows at the end are gone, the whole screen must equal the line, so any other
    // output fails the test.
    EXPECT_EQ(screen, c.line);
    EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos);
  }
  // The shell creates this file for the "stdout" case before the program runs, so it exists even
  // when nothing is written; peek then meets the end at once.
  std::ifstream out(scratch.path() / "out", std::ios::binary);
  EXPECT_EQ(out.peek(), std::ifstream::traits_type::eof()) << "nothing reached standard output";

  // With neither (CI, a pipe): the line for standard input.
  const std::string command = "RA='" + missingHome + "' " + quorvel + " </dev/null 2>&1";
  // Standard output is now the pipe and standard input is /dev/null, so both checks would fail;
  // the single line expected below shows that standard input is tested first. Standard error joins
  // the pipe through 2>&1.
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  // pclose returns a wait status, not the exit code, hence WEXITSTATUS. The pipe is read to its
  // end first, so the program is never cut off while writing.
  const int status = ::pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 254);
  EXPECT_EQ(output, "quorvel: needs a terminal; standard input is not one\n");
  EXPECT_FALSE(std::filesystem::exists(missingHome));
}

}  // namespace
}  // namespace quorvel

// The built program asked for --help and --version: the answer on standard
// output and exit code 0, before the terminal or any file is touched, with no
// terminal and with no RA files; a directory as the RA home, named on the
// title row of a wide terminal; every other argument still ignored.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "app/usage.h"
#include "support/file_contents.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

using testing::FileContents;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::SnapshotTree;
using testing::TempDirectory;

struct Finished {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the program in `directory` with stdin on /dev/null and stdout and
// stderr into files: no terminal anywhere. RA is set only when `ra` is not
// empty.
Finished RunWithoutTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                            const std::string& ra) {
  TempDirectory outputs;
  const std::string outPath = (outputs.path() / "out").string();
  const std::string errPath = (outputs.path() / "err").string();
  std::vector<std::string> words{QuorvelBinary};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string raEntry = "RA=" + ra;
  std::string pathEntry = "PATH=/usr/bin:/bin";
  std::vector<char*> envp{pathEntry.data()};
  if (!ra.empty()) envp.push_back(raEntry.data());
  envp.push_back(nullptr);
  const std::string where = directory.string();

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (chdir(where.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  Finished finished;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "could not run " << QuorvelBinary;
    return finished;
  }
  finished.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.out = FileContents(outPath);
  finished.err = FileContents(errPath);
  return finished;
}

TEST(CommandLineEndToEnd, HelpAndVersionAnswerWithoutTerminalOrRaFiles) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
  };
  const Case cases[] = {
      {{"--version"}, false},
      {{"--help"}, true},
      {{"-h"}, true},
      {{"BIOS", "--version"}, false},
      {{"x", "--help", "--version"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    // An empty directory, once as the current directory and once named by RA.
    TempDirectory empty;
    for (const std::string& ra : {std::string(), empty.path().string()}) {
      const Finished finished = RunWithoutTerminal(c.arguments, empty.path(), ra);
      EXPECT_EQ(finished.code, 0);
      EXPECT_EQ(finished.out, c.help ? UsageText() : VersionText());
      EXPECT_EQ(finished.err, "");
      EXPECT_TRUE(SnapshotTree(empty.path()).empty());
    }
  }
}

TEST(CommandLineEndToEnd, OtherArgumentsAreIgnoredAndTheProgramStarts) {
  // Without RA files the start-up reports the missing CONFIG.RA, as with no
  // argument at all.
  TempDirectory empty;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--HELP"}, {"-help"}, {"-H"}, {"--version=1"}, {"-V", "BIOS"}}) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
    PtyOptions options;
    options.arguments = arguments;
    options.workingDirectory = empty.path();
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, options);
    EXPECT_EQ(terminal.Wait(), 1);
    EXPECT_NE(terminal.ScreenText().find("Trouble on opening CONFIG.RA."), std::string::npos)
        << terminal.ScreenText();
  }
}

TEST(CommandLineEndToEnd, HelpOnATerminalWritesOnlyItsTextAndLeavesTheRaSystemAlone) {
  TempDirectory home;
  demo::WriteDemoRaSystem(home.path(), {});
  const auto before = SnapshotTree(home.path());
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    PtyOptions options;
    options.arguments = {argument};
    options.environment["RA"] = home.path().string();
    PtyTerminal terminal;
    terminal.Start(QuorvelBinary, options);
    EXPECT_EQ(terminal.Wait(), 0);
    // No escape sequence, no cleared screen, no editor: the text alone, with
    // the terminal's own line ends.
    std::string expected = std::string(argument) == "--help" ? UsageText() : VersionText();
    std::string withReturns;
    for (const char c : expected) withReturns += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(terminal.Output(), withReturns);
    EXPECT_EQ(terminal.bells(), 0);
  }
  EXPECT_EQ(SnapshotTree(home.path()), before);
}

// `quorvel DIR` edits the RA system in DIR, with RA unset or naming
// another; the title row of a terminal wider than 80 columns names it, one
// of 80 columns does not.
TEST(CommandLineEndToEnd, ADirectoryArgumentIsTheRaHomeAndTheWideTitleRowNamesIt) {
  TempDirectory top;
  const std::filesystem::path home = top.path() / "ra", other = top.path() / "other";
  demo::WriteDemoRaSystem(home, {});
  demo::DemoOptions few;
  few.records = 3;
  few.useDefaultUnused = false;
  demo::WriteDemoRaSystem(other, few);
  const auto before = SnapshotTree(top.path());
  const std::string title = "  Quorvel for RA 2.5 Filebase";
  for (const bool withRa : {false, true}) {
    for (const int columns : {80, 132}) {
      SCOPED_TRACE(std::string(withRa ? "RA set to another home, " : "RA unset, ") + std::to_string(columns));
      PtyOptions options;
      options.arguments = {home.string()};
      if (withRa) options.environment["RA"] = other.string();
      options.columns = columns;
      PtyTerminal terminal;
      terminal.Start(QuorvelBinary, options);
      // The demo of `home` holds 51 areas, the other 3.
      ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]")) << terminal.ScreenText();
      terminal.Send("\x1b[F");  // End
      ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("  51   59 ") != std::string::npos; }))
          << terminal.ScreenText();
      const std::string expected =
          columns == 80 ? title : title + std::string(static_cast<std::size_t>(columns - 1 - 29) - home.string().size(), ' ') +
                                      home.string();
      EXPECT_EQ(terminal.RowText(1), expected);
      EXPECT_EQ(terminal.PcAttribute(columns - 1, 1), 30);
      terminal.Send("\x1b");
      ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
      terminal.Send("y");
      EXPECT_EQ(terminal.Wait(), 0);
    }
  }
  EXPECT_EQ(SnapshotTree(top.path()), before);
}

}  // namespace
}  // namespace quorvel

// --help and --version: which arguments ask for them, and what they print.

#include "app/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program_version.h"

namespace quorvel {
namespace {

// Puts a program name in front, as argv[0] holds one, so that the cases list only what follows it;
// an empty case still gives a count of 1. The vector is taken by value, so the insertion leaves
// the caller's case unchanged.
std::optional<std::string> AnswerFor(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "quorvel");
  // No null pointer ends this array, unlike a real argv, so the count is its only bound.
  return InformationAnswer(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Usage, TheFirstExactInformationArgumentIsAnswered) {
  struct Case {
    std::vector<const char*> arguments;
    enum { None, Help, Version } answer;
  };
  // Position decides between two requests: in BIOS, -h, --version the first word is passed over
  // and -h gives the help, though --version follows.
  const Case cases[] = {
      {{}, Case::None},
      {{"BIOS"}, Case::None},
      {{"--help"}, Case::Help},
      {{"-h"}, Case::Help},
      {{"--version"}, Case::Version},
      {{"BIOS", "junk", "--version"}, Case::Version},
      {{"--version", "--help"}, Case::Version},
      {{"--help", "--version"}, Case::Help},
      {{"BIOS", "-h", "--version"}, Case::Help},
      {{"--version", "-h"}, Case::Version},
      // Anything else is an ordinary argument, ignored by the program.
      {{"--HELP"}, Case::None},
      {{"-help"}, Case::None},
      {{"/help"}, Case::None},
      {{"--help=1"}, Case::None},
      {{"-H"}, Case::None},
      {{"-hh"}, Case::None},
      {{"/h"}, Case::None},
      {{"-V"}, Case::None},
      {{"--versio"}, Case::None},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(argument) + " ";
    SCOPED_TRACE(shown);
    const std::optional<std::string> answer = AnswerFor(c.arguments);
    switch (c.answer) {
      case Case::None: EXPECT_FALSE(answer.has_value()); break;
      // An empty optional never equals a text, so a missing answer fails here without a check of
      // its own.
      case Case::Help: EXPECT_EQ(answer, UsageText()); break;
      case Case::Version: EXPECT_EQ(answer, VersionText()); break;
    }
  }
}

TEST(Usage, VersionIsTheProjectVersion) {
  // Three numbers with dots between, as project() holds them.
  const std::string version = ProgramVersion;
  int dots = 0;
  // The comparison counts as 1 for a dot and 0 otherwise, so 1.2.3 gives 2.
  for (const char c : version) dots += c == '.';
  EXPECT_EQ(dots, 2) << version;
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
  // Two dots side by side, as in 1..2, would pass both checks above.
  EXPECT_EQ(version.find(".."), std::string::npos) << version;
  EXPECT_EQ(VersionText(), std::string("quorvel ") + ProgramVersion + "\n");
}

TEST(Usage, HelpNamesTheVariablesTheSwitchEveryKeyAndEveryExitCode) {
  const std::string text = UsageText();
  // With start position 0, rfind can match only at the very beginning, so this is a test of the
  // prefix.
  EXPECT_EQ(text.rfind(std::string("quorvel ") + ProgramVersion + " - ", 0), 0u);
  EXPECT_NE(text.find("quorvel -h | --help | --version"), std::string::npos);
  // The line break and two blanks tie an entry to the start of its own line: the entry for 1 is
  // not found in the line that begins with 100.
  for (const char* needed :
       {"RA ", "QUORVEL_DRIVE_<letter>", "ESCDELAY ", "BIOS", "/BIOS, -BIOS", "Every other argument is ignored",
        "Usage: quorvel [DIR] [BIOS]", "\n  DIR ", "./bios",
        "\n  Left, Right ", "\n  Up, Down, Home, End ", "\n  PgUp, PgDn ", "\n  F3 ", "\n  Space ", "\n  + ",
        "\n  Enter ", "\n  F4 ", "\n  Ins ", "\n  Backspace ", "\n  Del ", "\n  F5, F6 ", "\n  F7 ",
        "\n  F9 ", "\n  U, R ", "\n  F8 ", "\n  Tab ", "\n  F1 ",
        "\n  F2 ", "\n  F10 ", "\n  Esc ", "\n  Ctrl-C ", "\n  0 ", "\n  1 ", "\n  2, 3, 4, 5, 8, 17, ", "\n  100, 101, 103, 203 ",
        "\n  254 ", "\n  255 ", "\n  128+signal ", "SIGHUP (129)", "SIGTERM (143)"}) {
    EXPECT_NE(text.find(needed), std::string::npos) << needed;
  }
  // It fits an 80-column terminal and ends its last line.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  // getline returns the same last line with or without its line break, so the loop cannot notice a
  // missing one.
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace quorvel

/*
 * Builds ProgramEnvironment objects from literal lists, or from C style argv and envp arrays, and
 * checks the lookups. Arguments are treated as one tail that is split into words again, so word
 * numbers need not match the arguments passed. Environment entries can be read in two ways:
 * EnvironmentValue upper-cases the name and cuts the value, while Variable takes both as they are.
 */
#include "platform/program_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(ProgramEnvironment, CommandTailSplitsOnBlanksAndControlCharacters) {
  // Five arguments give seven words: 1 + 2 + 2 + 0 + 2. The empty one adds none, and byte 1
  // separates "x" from "y" just as a blank would.
  const ProgramEnvironment environment({"/bios", "two words", "tab\there", "", "x\x01y"}, {});
  const char* words[] = {"/bios", "two", "words", "tab", "here", "x", "y"};
  ASSERT_EQ(environment.ArgumentCount(), 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(environment.ArgumentText(i), words[i - 1]) << i;
  // Words count from 1. Numbers outside the range, here 0 and 8, give an empty text and no error.
  EXPECT_EQ(environment.ArgumentText(0), "");
  EXPECT_EQ(environment.ArgumentText(8), "");
}

TEST(ProgramEnvironment, EnvironmentValueLooksUpTheUpperCasedNameAndCutsAt255) {
  const std::string longValue(300, 'x');
  const ProgramEnvironment environment(
      {}, {{"RA", "/srv/ra"}, {"ra", "lower"}, {"LONG", longValue}, {"EMPTY", ""}});
  EXPECT_EQ(environment.EnvironmentValue("RA"), "/srv/ra");
  EXPECT_EQ(environment.EnvironmentValue("ra"), "/srv/ra");  // the name is upper-cased
  EXPECT_EQ(environment.EnvironmentValue("LONG"), std::string(255, 'x'));
  EXPECT_EQ(environment.EnvironmentValue("EMPTY"), "");
  // An absent name and an empty value look alike here. Variable returns an optional, which can
  // tell them apart.
  EXPECT_EQ(environment.EnvironmentValue("ABSENT"), "");
  // Variable is exact and uncut.
  EXPECT_EQ(environment.Variable("ra"), "lower");
  EXPECT_EQ(environment.Variable("LONG"), longValue);
  EXPECT_FALSE(environment.Variable("Ra").has_value());
}

TEST(ProgramEnvironment, FromProcessTakesArgumentsAfterTheProgramAndTheFirstOfTwoEntries) {
  char program[] = "quorvel";
  char first[] = "-BIOS";
  char second[] = "other arg";
  char* argv[] = {program, first, second, nullptr};
  char ra[] = "RA=C:\\RA";
  char again[] = "RA=later";
  char withEquals[] = "QUORVEL_DRIVE_C=/srv/a=b";
  char noEquals[] = "JUNK";
  char* envp[] = {ra, again, withEquals, noEquals, nullptr};
  // The count of 3 includes the program name, which is left out; "other arg" then splits, so there
  // are again three words.
  const ProgramEnvironment environment = ProgramEnvironment::FromProcess(3, argv, envp);
  ASSERT_EQ(environment.ArgumentCount(), 3);
  EXPECT_EQ(environment.ArgumentText(1), "-BIOS");
  EXPECT_EQ(environment.ArgumentText(2), "other");
  EXPECT_EQ(environment.ArgumentText(3), "arg");
  EXPECT_EQ(environment.EnvironmentValue("RA"), "C:\\RA");
  // The entry is split at its first '=', so the value may contain more of them.
  EXPECT_EQ(environment.Variable("QUORVEL_DRIVE_C"), "/srv/a=b");
  // An entry without '=' defines nothing, not even an empty variable.
  EXPECT_FALSE(environment.Variable("JUNK").has_value());
}

}  // namespace
}  // namespace quorvel

// The pseudo-terminal readers hold back a character split between two reads.

#include "utf8_tail.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::screenshot {
namespace {

TEST(IncompleteUtf8Tail, CountsOnlyTheStartOfACharacterStillToCome) {
  const struct {
    std::string bytes;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"ab", 0},
      {"\x1b[2;3H", 0},
      {"ab\xe2\x94\x82", 0},  // a whole box line
      {"ab\xe2", 1},
      {"ab\xe2\x94", 2},
      {"\xc2", 1},
      {"\xc2\xba", 0},  // a whole º
      {"x\xf0\x9f\x98", 3},
      {"x\xf0\x9f\x98\x80", 0},
      {"\x94\x82", 0},  // continuation bytes alone: nothing to wait for
  };
  for (const auto& c : cases) EXPECT_EQ(IncompleteUtf8Tail(c.bytes), c.tail) << ::testing::PrintToString(c.bytes);
}

TEST(IncompleteUtf8Tail, AStreamCutAnywhereIsPassedOnWhole) {
  const std::string stream = "ab\xe2\x94\x82" "cd\x1b[2;3H\xe2\x96\xba\xc2\xba";
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::string pending;
    std::string passed;
    for (const std::string& piece : {stream.substr(0, cut), stream.substr(cut)}) {
      pending += piece;
      const std::size_t whole = pending.size() - IncompleteUtf8Tail(pending);
      const std::string out = pending.substr(0, whole);
      // What is passed on never ends inside a character.
      EXPECT_EQ(IncompleteUtf8Tail(out), 0u) << "cut at " << cut;
      passed += out;
      pending.erase(0, whole);
    }
    EXPECT_EQ(passed, stream) << "cut at " << cut;
    EXPECT_TRUE(pending.empty());
  }
}

}  // namespace
}  // namespace quorvel::screenshot

// The reason of a refusal that names nothing, fitted to the prompt row: its
// closing DOS error goes first, then its middle, its start and its end kept.

#include <gtest/gtest.h>

#include <string>

#include "app/save/save_refusal_row.h"

namespace quorvel {
namespace {

TEST(SaveRefusalRow, AReasonIsFittedByItsDosErrorFirstThenByItsMiddle) {
  const std::string write = "write /srv/ra/QUORVEL.NEW: No space left on device (DOS error 101)";
  const struct {
    const char* what;
    std::string reason;
    std::size_t room;
    std::string fitted;
  } cases[] = {
      {"room enough", write, write.size(), write},
      {"no room for the DOS error", write, write.size() - 1, "write /srv/ra/QUORVEL.NEW: No space left on device"},
      {"the middle goes", write, 20, "write /s...on device"},
      {"hardly any room", write, 2, ".."},
      {"internal error", "WithReferencesFollowing: MoveArea 5 names no area", 30, "WithReference... names no area"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fitted = FittedReason(c.reason, c.room);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(fitted.size(), c.room);
  }
}

}  // namespace
}  // namespace quorvel

// The text of a refused save on the prompt row: the name shortened in its
// middle when the row cannot hold it whole, its own last part always shown.

#include <gtest/gtest.h>

#include <string>

#include "screen/cannot_save_message.h"

namespace quorvel {
namespace {

TEST(CannotSaveText, KeepsTheLastPartOfANameTooLongForTheRow) {
  const std::string longHome = "/srv/bbs/" + std::string(60, 'x') + "/RA";
  const std::string longFile = "/srv/" + std::string(40, 'y') + "/" + std::string(30, 'z') + ".BAK";
  const struct {
    const char* name;
    std::string path;
    std::string reason;
    std::string expected;
  } cases[] = {
      {"fits", "/srv/ra/FILEBASE/HDR", "cannot be written (DOS error 5)",
       "Cannot save: /srv/ra/FILEBASE/HDR cannot be written (DOS error 5)"},
      // 78 - 13 - 1 - 31 = 33 characters of room: the first 7, "...", the
      // last 23.
      {"shortened in the middle", longHome + "/FILEBASE/HDR", "cannot be written (DOS error 5)",
       "Cannot save: /srv/bb..." + (longHome + "/FILEBASE/HDR").substr(longHome.size() + 13 - 23) +
           " cannot be written (DOS error 5)"},
      // A last part longer than the end that is kept: the start gives way.
      {"a long last part", longFile, "is read-only (DOS error 5)",
       "Cannot save: ..." + longFile.substr(longFile.size() - 35) + " is read-only (DOS error 5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = CannotSaveText(c.path, c.reason, 78);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(text.size(), 78u);
  }
}

}  // namespace
}  // namespace quorvel

// F2's word for the semaphores it could not make: the first one's DOS name
// and why, how many more, all on the prompt row, the name shortened in its
// middle, never the cause or the count.

#include <gtest/gtest.h>

#include <string>

#include "screen/cannot_make_message.h"

namespace quorvel {
namespace {

TEST(CannotMakeText, NamesTheFirstAndCountsTheOthers) {
  const std::string deep = "C:\\BBS\\" + std::string(50, 'd') + "\\FILES\\!.12";
  const struct {
    const char* what;
    std::string name;
    std::string cause;
    std::uint32_t failed;
    std::string expected;
  } cases[] = {
      {"one", "D:\\CDROM\\1\\!.7", "drive D: is not mapped (set QUORVEL_DRIVE_D)", 1,
       "Cannot make D:\\CDROM\\1\\!.7: drive D: is not mapped (set QUORVEL_DRIVE_D)"},
      {"three", "C:\\FILES\\NEW\\!.3", "no such directory", 3,
       "Cannot make C:\\FILES\\NEW\\!.3: no such directory (and 2 more)"},
      // 78 - 12 - 19 - 13 = 34 columns for the name: its first 7, "...",
      // its last 24.
      {"a name too long for the row", deep, "no such directory", 5,
       "Cannot make C:\\BBS\\..." + deep.substr(deep.size() - 24) + ": no such directory (and 4 more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = CannotMakeText(c.name, c.cause, c.failed, 78);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(text.size(), 78u);
  }
}

}  // namespace
}  // namespace quorvel

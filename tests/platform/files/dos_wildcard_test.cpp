#include "platform/files/dos_wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosWildcard, MatchesAsDosDoesInEightDotThreeForm) {
  const WildcardCase cases[] = {
      {"FDB*.HDR", "FDB.HDR", true},
      {"FDB*.HDR", "FDB12.HDR", true},
      {"FDB*.HDR", "fdb7.hdr", true},
      {"FDB*.HDR", "FDB40000.HDR", true},
      {"FDB*.HDR", "FDBX.HDR", true},
      {"FDB*.HDR", "FDB12.HDR.OLD", false},    // not an 8.3 name
      {"FDB*.HDR", "FDBARCHIVE.HDR", false},   // name part longer than 8
      {"FDB*.HDR", "FDB12.IDX", false},
      {"FDB*.HDR", "FDB12.BAK", false},
      {"FDB*.HDR", "FDB12.HD", false},
      {"FDB*.HDR", "XFDB1.HDR", false},
      {"FDB*.HDR", "FDB12", false},
      {"*.*", "ANYTHING.TXT", true},
      {"*.*", "NOEXT", true},
      {"*", "NOEXT", true},
      {"*", "WITH.EXT", false},                // "*" alone leaves the extension blank
      {"FDB?.TXT", "FDB1.TXT", true},
      {"FDB?.TXT", "FDB.TXT", true},           // "?" also matches the padding
      {"FDB?.TXT", "FDB12.TXT", false},
      {"F*X.HDR", "FANY.HDR", true},           // what follows "*" in a field is ignored
      {"!.*", "!.12", true},
      {"*.HDR", ".HDR", false},                // empty name part: not a DOS name
      {"*.*", "NAME.", false},                 // a trailing dot is no 8.3 name
      {"*.*", "TWO WORDS.TXT", false},
      {"*.*", "A+B.TXT", false},
      {"*.*", "LONGNAME1.TXT", false},
      {"*.*", "NAME.LONG", false},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(WildcardMatches(c.pattern, c.name), c.matches)
        << "pattern " << c.pattern << " name " << c.name;
  }
}

TEST(DosWildcard, FcbFormIsUpperCasedAndPadded) {
  const auto fcb = EightDotThree("fdb7.hdr");
  ASSERT_TRUE(fcb.has_value());
  EXPECT_EQ(std::string(fcb->begin(), fcb->end()), "FDB7    HDR");
  const FcbName pattern = PatternFcb("FDB*.H*");
  EXPECT_EQ(std::string(pattern.begin(), pattern.end()), "FDB?????H??");
}

}  // namespace
}  // namespace quorvel

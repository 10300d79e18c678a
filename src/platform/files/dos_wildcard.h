#pragma once
// DOS directory-search matching: a pattern and a name each become the 11
// upper-cased, blank-padded characters of an 8.3 name (8 for the name, 3 for
// the extension); "*" fills the rest of its field with "?", and "?" matches
// any character or the padding.

#include <array>
#include <optional>
#include <string_view>

namespace quorvel {

using FcbName = std::array<char, 11>;

// A host name as DOS would list it: 1 to 8 characters, optionally a dot and
// 1 to 3 more, none of them a character DOS refuses in names. Anything else
// (FDB12.HDR.OLD, FDBARCHIVE.HDR, .hidden, "NAME.") has no 8.3 form.
std::optional<FcbName> EightDotThree(std::string_view name);

// A search pattern's name part ("FDB*.HDR", "*.*", "FDB?.TXT").
FcbName PatternFcb(std::string_view pattern);

bool FcbMatches(const FcbName& pattern, const FcbName& name);

// Both steps at once: false for a name that has no 8.3 form.
bool WildcardMatches(std::string_view pattern, std::string_view name);

}  // namespace quorvel

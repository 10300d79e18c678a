#pragma once
// Plain text in lines that fit a screen's width, broken between words, for
// the messages that stand on the screen after the main screen is gone.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// `text` in lines of at most `width` characters, broken at blanks; a word
// longer than `width` stands alone on its line, whole. Blanks at the breaks
// are dropped.
std::vector<std::string> WordWrapped(std::string_view text, std::size_t width);

}  // namespace quorvel

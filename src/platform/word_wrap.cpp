/*
 * Fills each line with as many words as fit, and starts a new one when the next word and its blank
 * would pass the width.
 */
#include "platform/word_wrap.h"

namespace quorvel {

std::vector<std::string> WordWrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!word.empty()) {
      if (!line.empty()) line += ' ';
      line += word;
    }
    at = end + 1;
  }
  // Empty or all-blank text still yields one empty line, so the result is never empty.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace quorvel

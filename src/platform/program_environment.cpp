/*
 * Keeps a program's arguments twice, whole and re-split into words, beside a map of its
 * environment. FromProcess gathers argv and envp into containers and passes them to the
 * constructor, which does the splitting once. The const lookups then read only what was stored.
 */
#include "platform/program_environment.h"

#include <cstddef>
#include <utility>

#include "platform/ascii_case.h"

namespace quorvel {

namespace {

// The environment value a DOS program can hold: at most 255 characters.
constexpr std::size_t ValueLimit = 255;

// DOS hands a program one command tail; its words are what lies between
// blanks and control characters.
std::vector<std::string> WordsOfTail(const std::vector<std::string>& arguments) {
  // Joining first drops the host's argument boundaries: {"a b", "c"} gives three words, and an
  // empty argument gives none.
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail += arguments[i];
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would split
    // words.
    if (static_cast<unsigned char>(c) <= 32) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string's content is unspecified, so it is emptied before the next word.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

ProgramEnvironment::ProgramEnvironment(const std::vector<std::string>& arguments,
                                       std::map<std::string, std::string> variables)
    : arguments_(arguments), words_(WordsOfTail(arguments)), variables_(std::move(variables)) {}

ProgramEnvironment ProgramEnvironment::FromProcess(int argc, char** argv, char** envp) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
  std::map<std::string, std::string> variables;
  for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Only the first equals sign splits: "A=b=c" gives name "A" and value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    // The first of two entries with one name is the one a lookup finds.
    variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return ProgramEnvironment(arguments, std::move(variables));
}

std::string ProgramEnvironment::EnvironmentValue(std::string_view name) const {
  // Stored names keep their case, so "path" finds "PATH" but not "Path".
  const auto found = variables_.find(AsciiUpperCased(name));
  if (found == variables_.end()) return {};
  return found->second.substr(0, ValueLimit);
}

std::optional<std::string> ProgramEnvironment::Variable(const std::string& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

std::string ProgramEnvironment::ArgumentText(int index) const {
  // Rejecting 0 and negatives here keeps the cast below from wrapping to a huge index.
  if (index < 1 || index > ArgumentCount()) return {};
  return words_[static_cast<std::size_t>(index - 1)];
}

}  // namespace quorvel

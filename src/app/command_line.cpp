#include "app/command_line.h"

#include <vector>

#include "platform/ascii_case.h"

namespace quorvel {

namespace {

// DOS hands the program one command tail, whose words lie between blanks
// and control characters: the switch is one of them.
bool HoldsTheBiosSwitch(const std::string& argument) {
  std::string word;
  auto isSwitch = [&word] {
    std::string_view text = word;
    if (!text.empty() && (text.front() == '/' || text.front() == '-')) text.remove_prefix(1);
    return AsciiUpperCased(text) == "BIOS";
  };
  for (const char c : argument + ' ') {
    if (static_cast<unsigned char>(c) > 32) {
      word.push_back(c);
      continue;
    }
    if (!word.empty() && isSwitch()) return true;
    word.clear();
  }
  return false;
}

}  // namespace

CommandLine ReadCommandLine(const ProgramEnvironment& environment, DosFiles& files) {
  CommandLine line;
  for (const std::string& argument : environment.Arguments()) {
    if (HoldsTheBiosSwitch(argument)) {
      line.bios = true;
      continue;
    }
    if (line.raHome || argument.empty()) continue;
    HostStat stat;
    if (files.LookAtDirectory(argument, &stat) == 0) line.raHome = argument;
  }
  return line;
}

}  // namespace quorvel

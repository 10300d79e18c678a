#pragma once
// The informational arguments, --help (or -h) and --version. They are answered
// before the program touches the terminal or any file, so that a sysop can
// ask from any directory and on any output without side effects.

#include <optional>
#include <string>

namespace quorvel {

// What --help prints: what the program does, its environment variables, the
// BIOS switch, the keys and the exit codes.
std::string UsageText();

// What --version prints: "quorvel <version>" and a line end.
std::string VersionText();

// The text to print for the first "--help", "-h" or "--version" among the
// arguments after the program's name (matched exactly); nothing when none is
// there, and the program then starts as usual.
std::optional<std::string> InformationAnswer(int argc, const char* const* argv);

}  // namespace quorvel

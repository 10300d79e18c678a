#pragma once
// The console device of the operator's terminal, and the checks that the
// program can run on it: standard input and standard output must both be a
// terminal, of at least 80 columns and 7 rows.

#include <memory>
#include <string>

#include "platform/console/console_device.h"
#include "platform/console/terminal/terminal_charset.h"

namespace quorvel {

inline constexpr int MinimumTerminalColumns = 80;
inline constexpr int MinimumTerminalRows = 7;

// Empty when standard input and standard output are both a terminal; else
// the one line to tell the operator, e.g. "quorvel: needs a terminal;
// standard input is not one".
std::string MissingTerminal();

// The terminal device on standard input and standard output, for a terminal
// that shows `charset` (LocaleCharset()).
std::unique_ptr<ConsoleDevice> MakeConsoleDevice(TerminalCharset charset);

// The program needs 80 columns and 7 rows. When the device has fewer, `why`
// (if given) gets the one line to tell the operator, at most 60 characters:
// "quorvel: needs 80x7 or more; this terminal is WxH".
bool TerminalLargeEnough(ConsoleDevice& device, std::string* why);

}  // namespace quorvel

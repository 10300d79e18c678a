#pragma once
// Chooses the console device: the terminal when both standard input and
// standard output are one, else plain lines on standard output.

#include <memory>
#include <string>

#include "platform/console_device.h"

namespace quorvel {

inline constexpr int MinimumTerminalColumns = 80;
inline constexpr int MinimumTerminalRows = 7;

std::unique_ptr<ConsoleDevice> MakeConsoleDevice();

// The program needs 80 columns and 7 rows. When the device has fewer, `why`
// (if given) gets the one line to tell the operator:
// "quorvel: the terminal must be at least 80 columns wide and 7 rows high;
// this one is WxH".
bool TerminalLargeEnough(ConsoleDevice& device, std::string* why);

}  // namespace quorvel

#include "platform/console/terminal/console_device_factory.h"

#include <unistd.h>

#include <utility>

#include "platform/console/terminal/terminal_device.h"

namespace quorvel {

std::string MissingTerminal() {
  // Checked before anything is written or opened: without a terminal there
  // are no keys to read, and a screen written to a pipe is of no use.
  if (!isatty(0)) return "quorvel: needs a terminal; standard input is not one";
  if (!isatty(1)) return "quorvel: needs a terminal; standard output is not one";
  return {};
}

std::unique_ptr<ConsoleDevice> MakeConsoleDevice(TerminalCharset charset) {
  TerminalCapabilities capabilities = ReadTerminalCapabilities();
  capabilities.charset = charset;
  return std::make_unique<TerminalDevice>(0, 1, std::move(capabilities));
}

bool TerminalLargeEnough(ConsoleDevice& device, std::string* why) {
  const int columns = device.Columns();
  const int rows = device.Rows();
  if (columns >= MinimumTerminalColumns && rows >= MinimumTerminalRows) return true;
  if (why != nullptr) {
    *why = "quorvel: needs " + std::to_string(MinimumTerminalColumns) + "x" +
           std::to_string(MinimumTerminalRows) + " or more; this terminal is " +
           std::to_string(columns) + "x" + std::to_string(rows);
  }
  return false;
}

}  // namespace quorvel

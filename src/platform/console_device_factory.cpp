/*
 * Picks the console device by testing descriptors 0 and 1, and separately checks a device's size
 * against the minimum, wording the refusal only when the size falls short.
 */
#include "platform/console_device_factory.h"

#include <unistd.h>

#include "platform/plain_line_device.h"
#include "platform/terminal_device.h"

namespace quorvel {

std::unique_ptr<ConsoleDevice> MakeConsoleDevice() {
  if (isatty(0) && isatty(1)) return std::make_unique<TerminalDevice>();
  return std::make_unique<PlainLineDevice>();
}

bool TerminalLargeEnough(ConsoleDevice& device, std::string* why) {
  const int columns = device.Columns();
  const int rows = device.Rows();
  if (columns >= MinimumTerminalColumns && rows >= MinimumTerminalRows) return true;
  // `why` stays untouched on success; a 70x24 display makes the text end in "70x24".
  if (why != nullptr) {
    *why = "quorvel: the terminal must be at least " + std::to_string(MinimumTerminalColumns) +
           " columns wide and " + std::to_string(MinimumTerminalRows) + " rows high; this one is " +
           std::to_string(columns) + "x" + std::to_string(rows);
  }
  return false;
}

}  // namespace quorvel

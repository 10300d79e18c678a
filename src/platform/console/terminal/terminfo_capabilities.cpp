// terminfo, for the key sequences, the colour count and the alternate
// character set of the terminal only; and ESCDELAY, as curses reads it.
// Kept apart because curses.h defines macros (clear, erase, ...) that would
// clash with ordinary names elsewhere.

#include "platform/console/terminal/terminal_device.h"

#include <cstdlib>

// Last: term.h also defines `columns` and `lines`, names the headers above use.
#include <curses.h>
#include <term.h>

namespace quorvel {

TerminalCapabilities ReadTerminalCapabilities() {
  // The size comes from the terminal on every read; sizes in the
  // environment would freeze it.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  use_env(FALSE);

  TerminalCapabilities capabilities;
  capabilities.escWait = EscWaitFromEscDelay(std::getenv("ESCDELAY"));
  int status = 0;
  if (setupterm(nullptr, 1, &status) != OK) return capabilities;

  const int colours = tigetnum("colors");
  if (colours > 0) capabilities.colours = colours;

  // tigetstr gives (char*)-1 for a name that is not a string capability.
  auto text = [](const char* name) -> const char* {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;  // NOLINT(performance-no-int-to-ptr): -1 is tigetstr's own answer
  };
  capabilities.alternate = ParseAlternateCharset(text("acsc"), text("smacs"), text("rmacs"), text("enacs"));

  struct Named {
    const char* name;
    std::uint8_t scan;
  };
  static constexpr Named KeyNames[] = {
      {"kf1", ScanF1},          {"kf2", ScanF1 + 1},     {"kf3", ScanF1 + 2}, {"kf4", ScanF1 + 3},
      {"kf5", ScanF1 + 4},      {"kf6", ScanF1 + 5},     {"kf7", ScanF1 + 6}, {"kf8", ScanF1 + 7},
      {"kf9", ScanF1 + 8},      {"kf10", ScanF10},       {"khome", ScanHome}, {"kend", ScanEnd},
      {"kcuu1", ScanUp},        {"kcud1", ScanDown},     {"kcub1", ScanLeft}, {"kcuf1", ScanRight},
      {"kich1", ScanIns},       {"kdch1", ScanDel},      {"kpp", ScanPgUp},   {"knp", ScanPgDn},
  };
  for (const Named& named : KeyNames) {
    const char* sequence = text(named.name);
    if (sequence == nullptr) continue;
    capabilities.keys.push_back(KeySequence{sequence, KeyPress{0, named.scan}});
  }
  del_curterm(cur_term);
  return capabilities;
}

}  // namespace quorvel

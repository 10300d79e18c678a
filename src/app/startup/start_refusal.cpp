/*
 * Reports on the console why a start cannot go on, then leaves by throwing ProgramExit with code
 * 1, so no report returns to its caller. Each sounds the bell and prints the same heading before
 * its reason. Text that may come from outside goes through WriteData, fixed wording through
 * WriteText.
 */
#include "app/startup/start_refusal.h"

#include <string_view>

#include "platform/program_exit.h"
#include "platform/word_wrap.h"

namespace quorvel {

namespace {

// One less than 80, the narrowest screen the usage text accepts, so a full line leaves the last
// column free.
constexpr std::size_t LineWidth = 79;

void WriteLine(TextConsole& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLineEnd();
}

}  // namespace

void RefuseToStart(ProgramState& state, const std::vector<std::string>& why,
                   const std::string& errorLine) {
  TextConsole& console = state.Console;
  console.WriteChar(7);
  WriteLine(console, "aborted !!!");
  console.WriteLineEnd();
  // Names in the lines may come from RA's files: shown, never obeyed. A
  // long line is broken between words, not where the screen ends.
  for (const std::string& text : why) {
    for (const std::string& line : WordWrapped(text, LineWidth)) {
      console.WriteData(line);
      console.WriteLineEnd();
    }
  }
  console.WriteLineEnd();
  // This must come before the throw, after which nothing here runs.
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  throw ProgramExit(1, errorLine);
}

void RefuseToStart(ProgramState& state, const std::string& why) {
  RefuseToStart(state, std::vector<std::string>{why}, {});
}

std::string OpenFailureLine(const DosFile& file, const std::string& reason) {
  return "quorvel: open " + file.hostPath + ": " + reason;
}

void ReportOpenFailure(ProgramState& state, const std::string& name, const std::string& cause,
                       const std::string& reason) {
  TextConsole& console = state.Console;
  console.WriteChar(7);
  WriteLine(console, "aborted !!!");
  console.WriteLineEnd();
  console.WriteChar(7);
  WriteLine(console, " ------ ERROR ------");
  console.WriteText("Trouble on opening ");
  console.WriteData(name);  // the RA home comes from outside: shown, never obeyed
  WriteLine(console, ".");
  // Only an unmapped drive gets the reason on screen; for other failures the console shows just
  // the name, and the cause travels with ProgramExit.
  if (state.Files.UnmappedDrive(name)) WriteLine(console, reason);
  console.WriteChar(7);
  WriteLine(console, " ---- Solution: ----");
  WriteLine(console, "Please set the RA environment variable");
  WriteLine(console, "or start QUORVEL from the RA directory.");
  console.WriteLineEnd();
  if (console.FastScreen) console.SetCursorShape(NormalCursor);
  throw ProgramExit(1, cause);
}

}  // namespace quorvel

// A small program for the end-to-end tests of the terminal console: it draws
// glyphs and colours, echoes every key it reads as its DOS code, and ends on
// 'q', on Ctrl-C (exit 255) or on a termination signal, restoring the
// terminal as the program does; Ctrl-Z suspends it as it does the program.
// The argument "bios" writes with FastScreen off.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/console/terminal/console_device_factory.h"
#include "platform/console/terminal/terminal_charset.h"
#include "platform/program_exit.h"
#include "platform/console/text_console.h"
#include "probe/probe_layout.h"

namespace {

using namespace quorvel;
using namespace quorvel::probe;

// Draws the fixed picture once and leaves the cursor at the start of ProbeKeysRow with attribute
// 7, which is where Run's first key echo goes.
void Draw(TextConsole& console) {
  console.CurrentAttr = 7;
  console.ClearScreen();
  console.CurrentAttr = ProbeTitleAttr;
  console.WriteText(std::string(ProbeTitle));
  console.MoveTo(1, 2);
  console.CurrentAttr = 7;
  for (std::uint8_t byte : ProbeGlyphs) console.WriteChar(byte);
  // The column is the colour number plus one and the letter counts from 'A', so foreground 10 is a
  // 'K' in column 11 and the row runs from A to P.
  for (int foreground = 0; foreground < 16; ++foreground) {
    console.MoveTo(foreground + 1, 3);
    console.CurrentAttr = ProbeColourAttr(foreground);
    console.WriteChar(static_cast<std::uint8_t>('A' + foreground));
  }
  console.MoveTo(ProbeBlinkColumn, 3);
  console.CurrentAttr = ProbeBlinkAttr;
  console.WriteChar('*');
  console.CurrentAttr = 7;
  console.MoveTo(1, 5);
  console.WriteText("keys:");
  console.MoveTo(1, ProbeKeysRow);
}

// Reads no key for at least three seconds (300 steps of 10 ms), so Run takes up keys again only
// after it returns. The cursor position is saved first and put back last, so the echoes go on
// where they stopped.
void Work(TextConsole& console) {
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  for (int step = 1; step <= 300; ++step) {
    console.MoveTo(1, 4);
    console.WriteText("working ");
    console.WriteNumber(static_cast<std::uint32_t>(step));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  console.MoveTo(1, 4);
  // The trailing blanks make 12 characters, enough to cover the 11 of "working 300".
  console.WriteText("work done   ");
  console.MoveTo(column, row);
}

int Run(TextConsole& console) {
  Draw(console);
  for (;;) {
    const std::uint8_t code = console.ReadKeyCode();
    if (code == 0) {
      const std::uint8_t scan = console.ReadKeyCode();
      console.WriteText("[0:");
      console.WriteNumber(scan);
      console.WriteText("]");
      continue;
    }
    console.WriteText("[");
    console.WriteNumber(code);
    console.WriteText("]");
    switch (code) {
      case 'q':
        console.WriteLineEnd();
        console.WriteText("bye");
        console.WriteLineEnd();
        return 0;
      case 'r': {
        const int column = console.CursorColumn();
        const int row = console.CursorRow();
        const int lastRow = console.LastRow();
        console.MoveTo(1, lastRow + 1);
        console.WriteText("rows ");
        console.WriteNumber(static_cast<std::uint32_t>(lastRow + 1));
        console.WriteText(" columns ");
        console.WriteNumber(static_cast<std::uint32_t>(console.device().Columns()));
        console.MoveTo(column, row);
        break;
      }
      case 'w':
        Work(console);
        break;
      case 'u': {
        // As a save works: nothing interrupts it.
        TextConsole::Uninterruptible work(console);
        Work(console);
        work.End();
        break;
      }
      case 'b':
        console.WriteChar(7);
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The locale chooses the terminal's charset, as in the program.
  std::setlocale(LC_CTYPE, "");
  std::unique_ptr<ConsoleDevice> device = MakeConsoleDevice(LocaleCharset());
  TextConsole console(*device);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "bios") == 0) console.FastScreen = false;
  }
  int code = 0;
  std::string message;
  try {
    code = Run(console);
    console.Flush();
  } catch (const ProgramExit& exit) {
    // A FatalError too: its detail is its message.
    code = exit.code();
    message = exit.message();
  }
  device->Restore(console.screen());
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return code;
}

// The terminal console end to end: the console probe under a pseudo-terminal,
// its screen read back through libvterm.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <string>

#include "platform/console/cp437.h"
#include "probe/probe_layout.h"
#include "pty_terminal.h"
#include "support/in_process_program.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;
using namespace quorvel::probe;

// The keys echoed so far, over the rows they wrapped onto.
std::string Echoed(const PtyTerminal& terminal) {
  std::string text;
  // Joined without a break, so an echo such as "[0:71]" that is split at the right edge can still
  // be found whole.
  for (int row = ProbeKeysRow; row <= terminal.rows(); ++row) text += terminal.RowText(row);
  return text;
}

bool WaitForEcho(PtyTerminal& terminal, const std::string& echo, std::chrono::milliseconds timeout = 10s) {
  return terminal.WaitFor([&] { return Echoed(terminal).find(echo) != std::string::npos; }, timeout);
}

// Waits for the "keys:" label, so that a test does not send or check before the probe has drawn
// it. The ASSERT leaves only this helper: after a failure the calling test still runs on.
void StartProbe(PtyTerminal& terminal, const std::string& term, std::vector<std::string> arguments = {},
                int rows = 25, std::map<std::string, std::string> environment = {}) {
  PtyOptions options;
  options.term = term;
  options.rows = rows;
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  terminal.Start(ConsoleProbeBinary, options);
  ASSERT_TRUE(terminal.WaitForRowText(5, "keys:")) << terminal.ScreenText();
}

// `bios` starts the probe with the argument "bios"; both ways must give the same picture.
struct ScreenCase {
  const char* term;
  bool bios;
};

class ProbeScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ProbeScreen, GlyphsAndColoursCellByCell) {
  const ScreenCase c = GetParam();
  PtyTerminal terminal;
  StartProbe(terminal, c.term, c.bios ? std::vector<std::string>{"bios"} : std::vector<std::string>{});
  terminal.Settle();
  // The "linux" terminal is the one with 8 colours here; it decides below whether a bright colour
  // is expected as a colour of 8 or more or as bold.
  const bool sixteen = std::string(c.term) != "linux";

  EXPECT_EQ(terminal.RowText(1), ProbeTitle);
  EXPECT_EQ(terminal.PcAttribute(1, 1), ProbeTitleAttr);
  EXPECT_EQ(terminal.PcAttribute(60, 1), 0x07) << "the rest of the row as the console cleared it";

  int column = 1;
  // Glyph gives Unicode, so each code page 437 byte is converted before it is compared. Columns
  // count from 1.
  for (std::uint8_t byte : ProbeGlyphs) {
    EXPECT_EQ(terminal.Glyph(column, 2), Cp437ToUnicode(byte)) << "byte " << int(byte) << " at column " << column;
    EXPECT_EQ(terminal.PcAttribute(column, 2), 0x07) << column;
    ++column;
  }

  // The row holds one letter for each foreground: colour 0 is "A" in column 1, colour 15 is "P" in
  // column 16.
  for (int foreground = 0; foreground < 16; ++foreground) {
    const int col = foreground + 1;
    EXPECT_EQ(terminal.Glyph(col, 3), static_cast<char32_t>('A' + foreground));
    EXPECT_EQ(terminal.PcAttribute(col, 3), ProbeColourAttr(foreground)) << "foreground " << foreground;
    if (foreground >= 8) {
      // Bright colours are real bright colours where there are 16, bold on
      // an 8-colour terminal.
      EXPECT_EQ(terminal.Foreground(col, 3) >= 8, sixteen) << foreground;
      EXPECT_EQ(terminal.Bold(col, 3), !sixteen) << foreground;
    } else {
      EXPECT_FALSE(terminal.Bold(col, 3)) << foreground;
    }
  }
  // The PC counts blue as 1 and red as 4, ANSI the other way round. Column 2 shows PC colour 1 and
  // must come out as ANSI 4; column 5 shows PC colour 4 and must come out as ANSI 1.
  EXPECT_EQ(terminal.Foreground(2, 3), 4) << "PC blue is ANSI blue";
  EXPECT_EQ(terminal.Foreground(5, 3), 1) << "PC red is ANSI red";
  EXPECT_TRUE(terminal.Blink(ProbeBlinkColumn, 3));
  EXPECT_EQ(terminal.PcAttribute(ProbeBlinkColumn, 3), ProbeBlinkAttr);
  EXPECT_FALSE(terminal.UsedAlternateScreen());

  terminal.Send("q");
  EXPECT_EQ(terminal.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProbeScreen,
                         ::testing::Values(ScreenCase{"xterm-256color", false}, ScreenCase{"linux", false},
                                           ScreenCase{"xterm-256color", true}, ScreenCase{"linux", true}),
                         [](const auto& param) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and each must be unique: "xterm-256color" with `bios` becomes
                           // "xterm_256color_bios".
                           std::string name = param.param.term;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name + (param.param.bios ? "_bios" : "_fast");
                         });

// `bytes` is what the terminal would send, `echo` what the probe prints for it: "[13]" for a plain
// key code, "[0:72]" for an extended key with scan code 72.
struct KeyCase {
  const char* term;
  const char* bytes;
  const char* echo;
};

// Different sequences for one key must end in the same scan code: Home is 71 whether it comes as
// ESC [ 1 ~, ESC [ H or ESC O H, and Up with Ctrl held is still 72. The two UTF-8 bytes of é
// become the single code 130, its place in code page 437.
TEST(ConsoleKeys, SequencesOfEachTerminalArriveAsDosKeys) {
  const KeyCase cases[] = {
      // tmux / screen: Home and End as VT220 keys
      {"tmux-256color", "\x1b[1~\x1b[4~", "[0:71][0:79]"},
      {"screen-256color", "\x1b[1~\x1b[4~\x1bOA\x1bOB", "[0:71][0:79][0:72][0:80]"},
      // the Linux console: F1-F4 as ESC O P..S or ESC [ [ A..E
      {"linux", "\x1bOP\x1bOQ\x1bOR\x1bOS", "[0:59][0:60][0:61][0:62]"},
      {"linux", "\x1b[[A\x1b[[B\x1b[[E\x1b[1~\x1b[4~", "[0:59][0:60][0:63][0:71][0:79]"},
      // xterm in its normal and application forms, rxvt's F1-F4
      {"xterm-256color", "\x1b[H\x1b[F\x1bOH\x1bOF", "[0:71][0:79][0:71][0:79]"},
      {"xterm", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "[0:59][0:60][0:61][0:62]"},
      {"xterm-256color", "\x1b[15~\x1b[19~\x1b[21~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       "[0:63][0:66][0:68][0:82][0:83][0:73][0:81]"},
      {"xterm-256color", "\x1b[D\x1b[C\x1b[1;5A", "[0:75][0:77][0:72]"},
      // plain keys: Backspace as 127 and as 8, Enter, Tab, Ctrl-S and Ctrl-Q
      // (no flow control), a typed é, an unknown sequence swallowed whole
      {"xterm-256color", "\x7f\x08\r\t\x13\x11\xc3\xa9\x1b[25~x", "[8][8][13][9][19][17][130][120]"},
      {"linux", "\x7f\r", "[8][13]"},
  };
  // The terminal type is fixed when the program starts, so each case needs a fresh one.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " expecting " + c.echo);
    PtyTerminal terminal;
    StartProbe(terminal, c.term);
    terminal.Send(c.bytes);
    EXPECT_TRUE(WaitForEcho(terminal, c.echo)) << Echoed(terminal);
    terminal.Send("q");
    EXPECT_EQ(terminal.Wait(), 0);
    // WaitForEcho accepts the text anywhere, so a stray key in front would pass it; this compares
    // from the first character. The "q" that ends the probe is echoed after it and is cut off by
    // the length.
    EXPECT_EQ(Echoed(terminal).substr(0, std::string(c.echo).size()), c.echo) << "nothing else came before";
  }
}

// How long the Esc waits is checked against a clock the test sets
// (terminal_device_test); here the real program gives a lone Esc by itself,
// with no key after it, and an Esc followed by a sequence stays an Esc
// whether the two are read together or apart.
TEST(ConsoleKeys, LoneEscArrivesByItselfAndEscBeforeASequenceStaysAnEsc) {
  PtyTerminal terminal;
  StartProbe(terminal, "xterm-256color");
  terminal.Send("\x1b");
  // No further byte is sent until this echo is seen, so the Esc cannot owe its delivery to a
  // following key.
  ASSERT_TRUE(WaitForEcho(terminal, "[27]")) << Echoed(terminal);

  terminal.Send("\x1b");
  // The gap keeps the second Esc and the arrow's sequence from being written back to back. The
  // first "[27]" below is from the Esc before, the second from this one, and "[0:72]" is the
  // arrow.
  std::this_thread::sleep_for(150ms);
  terminal.Send("\x1b[A");
  EXPECT_TRUE(WaitForEcho(terminal, "[27][27][0:72]")) << Echoed(terminal);
  terminal.Send("q");
  EXPECT_EQ(terminal.Wait(), 0);
}

// The rest of an arrow key 60 ms after its Esc, as over a slow ssh link: one
// key under the default wait of 100 ms; with ESCDELAY=10 the Esc by itself
// and then two plain bytes. The test sleeps only between the two writes;
// either way there are 40 ms or more to spare.
TEST(ConsoleKeys, ASequenceSplit60MsApartIsOneKeyOnlyWithinTheEscWait) {
  struct SplitCase {
    const char* escDelay;  // null: not set
    const char* echo;
  };
  for (const SplitCase& c : {SplitCase{nullptr, "[0:72]"}, SplitCase{"10", "[27][91][65]"}}) {
    SCOPED_TRACE(c.escDelay != nullptr ? std::string("ESCDELAY=") + c.escDelay : "ESCDELAY not set");
    std::map<std::string, std::string> environment;
    if (c.escDelay != nullptr) environment["ESCDELAY"] = c.escDelay;
    PtyTerminal terminal;
    StartProbe(terminal, "xterm-256color", {}, 25, environment);
    terminal.Send("\x1b");
    std::this_thread::sleep_for(60ms);
    terminal.Send("[A");
    EXPECT_TRUE(WaitForEcho(terminal, c.echo)) << Echoed(terminal);
    terminal.Send("q");
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_EQ(terminal.RowText(ProbeKeysRow), std::string(c.echo) + "[113]") << "nothing else came";
  }
}

TEST(ConsoleEnd, QuitLeavesTheScreenReadableAndTheTerminalRestored) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    PtyTerminal terminal;
    StartProbe(terminal, term);
    terminal.Send("ab");
    ASSERT_TRUE(WaitForEcho(terminal, "[97][98]"));
    terminal.Send("q");
    EXPECT_EQ(terminal.Wait(), 0);
    EXPECT_EQ(terminal.RowText(1), ProbeTitle);
    EXPECT_EQ(terminal.RowText(5), "keys:");
    // 113 is the "q" itself, echoed before the probe quits.
    EXPECT_EQ(terminal.RowText(6), "[97][98][113]");
    EXPECT_EQ(terminal.RowText(7), "bye");
    // The shell's prompt comes on the fresh row after the last line end.
    EXPECT_EQ(terminal.CursorRow(), 8);
    EXPECT_EQ(terminal.CursorColumn(), 1);
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_TRUE(terminal.LineModeOn());
    EXPECT_FALSE(terminal.UsedAlternateScreen());
    // The sequence is 6 characters long, so this compares the very end of the output; anything
    // written after it would fail.
    EXPECT_EQ(terminal.Output().substr(terminal.Output().size() - 6), "\x1b[?25h") << "ends by showing the cursor";
    EXPECT_NE(terminal.Output().rfind("\x1b[0m"), std::string::npos);
    EXPECT_EQ(terminal.PcAttribute(1, 1), ProbeTitleAttr) << "the final screen keeps its colours";
    // -1 stands for the default colour. The cursor is on row 8, so row 9 shows that the probe's
    // colours do not run on below it.
    EXPECT_EQ(terminal.Foreground(1, 9), -1) << "below the cursor the terminal's own colours";
  }
}

// Ctrl-C is not echoed as a key: "^C" follows the keys on their row where "[3]" would otherwise
// stand, and the cursor moves to the start of the next row.
TEST(ConsoleEnd, CtrlCWritesCaretCAndExits255) {
  PtyTerminal terminal;
  StartProbe(terminal, "xterm-256color");
  terminal.Send("x");
  ASSERT_TRUE(WaitForEcho(terminal, "[120]"));
  terminal.Send("\x03");
  EXPECT_EQ(terminal.Wait(), 255);
  EXPECT_EQ(terminal.RowText(6), "[120]^C");
  EXPECT_EQ(terminal.CursorRow(), 7);
  EXPECT_EQ(terminal.CursorColumn(), 1);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_TRUE(terminal.LineModeOn());
}

// While it works the probe reads no keys, so Ctrl-C has to be noticed without a key wait. Both
// ways must end alike with 255, so SIGINT does not give the 128 + signal of the other signals.
TEST(ConsoleEnd, CtrlCAndSigintStopWorkThatReadsNoKeys) {
  for (bool viaSignal : {false, true}) {
    SCOPED_TRACE(viaSignal ? "SIGINT" : "Ctrl-C");
    PtyTerminal terminal;
    StartProbe(terminal, "linux");
    terminal.Send("w");
    // Without this wait the interrupt could arrive while the probe is still reading keys, and the
    // test would not reach the case it is for.
    ASSERT_TRUE(terminal.WaitForRowText(4, "working"));
    if (viaSignal) {
      terminal.Kill(SIGINT);
    } else {
      terminal.Send("\x03");
    }
    // The short limit makes a program that does not react fail here.
    EXPECT_EQ(terminal.Wait(2s), 255);
    EXPECT_EQ(terminal.ScreenText().find("work done"), std::string::npos) << "the work was cut short";
    EXPECT_NE(terminal.ScreenText().find("^C"), std::string::npos);
    EXPECT_TRUE(terminal.LineModeOn());
  }
}

// The exit code follows the shell's rule, 128 + signal: 143 for SIGTERM (15) and 129 for SIGHUP
// (1). Unlike after Ctrl-C, the echo row must end without "^C".
TEST(ConsoleEnd, TerminationSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    PtyTerminal terminal;
    StartProbe(terminal, "xterm-256color");
    terminal.Send("z");
    ASSERT_TRUE(WaitForEcho(terminal, "[122]"));
    terminal.Kill(signal);
    EXPECT_EQ(terminal.Wait(), 128 + signal);
    EXPECT_EQ(terminal.RowText(1), ProbeTitle);
    EXPECT_EQ(terminal.RowText(6), "[122]");
    EXPECT_EQ(terminal.CursorRow(), 7);
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_TRUE(terminal.LineModeOn());
  }
}

// Only the exit code, 129, is checked, for after the hang-up there is no terminal left whose
// screen or modes could be compared.
TEST(ConsoleEnd, AHangUpEndsTheProgramAsSighupEvenWhileItWorks) {
  for (bool working : {false, true}) {
    SCOPED_TRACE(working ? "working" : "reading keys");
    PtyTerminal terminal;
    StartProbe(terminal, "xterm-256color");
    if (working) {
      terminal.Send("w");
      ASSERT_TRUE(terminal.WaitForRowText(4, "working"));
    }
    terminal.HangUp();
    EXPECT_EQ(terminal.Wait(2s), 128 + SIGHUP);
  }
}

TEST(ConsoleSize, ReadFromTheTerminalEachTimeAndNotFrozenByTheEnvironment) {
  PtyTerminal terminal;
  // LINES and COLUMNS claim 10 by 40 while the terminal has 50 by 80, so a program that believed
  // the environment would report the wrong size.
  StartProbe(terminal, "xterm-256color", {}, 50, {{"LINES", "10"}, {"COLUMNS", "40"}});
  terminal.Send("r");
  EXPECT_TRUE(terminal.WaitForRowText(50, "rows 50 columns 80")) << terminal.ScreenText();
  terminal.Resize(30, 100);
  terminal.Send("r");
  // The report is looked for on the last row, so both the numbers and the place must follow the
  // new height: row 50 before, row 30 now.
  EXPECT_TRUE(terminal.WaitForRowText(30, "rows 30 columns 100")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), ProbeTitle) << "the resize repainted the screen";
  terminal.Send("q");
  EXPECT_EQ(terminal.Wait(), 0);
}

TEST(ConsoleBell, BellGoesToTheTerminalAndNotOntoTheScreen) {
  PtyTerminal terminal;
  StartProbe(terminal, "xterm-256color");
  terminal.Send("b");
  ASSERT_TRUE(WaitForEcho(terminal, "[98]"));
  terminal.Send("q");
  EXPECT_EQ(terminal.Wait(), 0);
  // Exactly one bell for one "b". The echo row below holds just the two keys, so the bell byte
  // left no glyph there.
  EXPECT_EQ(terminal.bells(), 1);
  EXPECT_EQ(terminal.RowText(6), "[98][113]");
}

}  // namespace
}  // namespace quorvel::testing

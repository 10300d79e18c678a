#pragma once
// A program run under a pseudo-terminal, its output read back through a real
// terminal emulator (libvterm): the end-to-end tests see the screen cell by
// cell as an operator would, with glyphs and colours, and drive it with the
// byte sequences a terminal sends for keys.
//
// Rows and columns count from 1, and cells are addressed (column, row), as in
// the program's console. Every wait has a timeout and the child is killed when
// the object goes, so a test that goes wrong fails instead of hanging.
//
//   PtyTerminal terminal;
//   terminal.Start(QuorvelBinary, {.environment = {{"RA", home}}, .term = "linux"});
//   ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
//   terminal.Send(keys::F10);
//   EXPECT_EQ(terminal.Wait(), 0);
//   EXPECT_EQ(terminal.RowText(3), "...");
//   EXPECT_EQ(terminal.PcAttribute(1, 1), 0x1B);

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace quorvel::testing {

#ifdef QUORVEL_BINARY
inline constexpr const char* QuorvelBinary = QUORVEL_BINARY;
#endif
#ifdef MAKE_DEMO_RA_BINARY
inline constexpr const char* MakeDemoRaBinary = MAKE_DEMO_RA_BINARY;
#endif
#ifdef CONSOLE_PROBE_BINARY
inline constexpr const char* ConsoleProbeBinary = CONSOLE_PROBE_BINARY;
#endif

// What terminals send for keys (normal cursor-key mode, as the program
// leaves it). Terminal-specific forms are spelled out in the tests.
namespace keys {
inline constexpr const char* Up = "\x1b[A";
inline constexpr const char* Down = "\x1b[B";
inline constexpr const char* Right = "\x1b[C";
inline constexpr const char* Left = "\x1b[D";
inline constexpr const char* Home = "\x1b[H";
inline constexpr const char* End = "\x1b[F";
inline constexpr const char* PgUp = "\x1b[5~";
inline constexpr const char* PgDn = "\x1b[6~";
inline constexpr const char* Ins = "\x1b[2~";
inline constexpr const char* Del = "\x1b[3~";
inline constexpr const char* F1 = "\x1bOP";
inline constexpr const char* F2 = "\x1bOQ";
inline constexpr const char* F3 = "\x1bOR";
inline constexpr const char* F4 = "\x1bOS";
inline constexpr const char* F5 = "\x1b[15~";
inline constexpr const char* F6 = "\x1b[17~";
inline constexpr const char* F7 = "\x1b[18~";
inline constexpr const char* F8 = "\x1b[19~";
inline constexpr const char* F9 = "\x1b[20~";
inline constexpr const char* F10 = "\x1b[21~";
inline constexpr const char* Esc = "\x1b";
inline constexpr const char* Enter = "\r";
inline constexpr const char* Tab = "\t";
inline constexpr const char* Backspace = "\x7f";
inline constexpr const char* CtrlC = "\x03";
}  // namespace keys

struct PtyOptions {
  // The arguments after the program's name.
  std::vector<std::string> arguments;
  // Set in the child's environment on top of a small clean base: PATH, HOME,
  // LC_ALL (see `locale`), TERM and the sanitizers' options of the test
  // process. Nothing else of the test's environment reaches the child.
  std::map<std::string, std::string> environment;
  // The child's LC_ALL; LANG is not set. Empty: no LC_ALL either, so that
  // `environment` alone sets the locale. The default is the UTF-8 locale
  // that every Debian system has.
  std::string locale = "C.UTF-8";
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  // Empty: the test's own working directory.
  std::filesystem::path workingDirectory;
};

class PtyTerminal {
 public:
  static constexpr std::chrono::milliseconds DefaultTimeout{10000};

  PtyTerminal();
  ~PtyTerminal();  // kills a child still running
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts `program` as the session leader of a new pseudo-terminal of the
  // given size. Fails the test (and throws) when the pty cannot be made.
  void Start(const std::string& program, const PtyOptions& options = {});

  // Types bytes into the terminal, as keys.
  void Send(std::string_view bytes);

  // Reads what the program writes, waiting at most `timeout` for it to
  // start; returns once output has come and nothing more has followed for
  // 15 ms, so that a frame written in several pieces is seen whole.
  void Pump(std::chrono::milliseconds timeout);
  // Pumps until `condition` holds; false when the timeout passes first or
  // the program has ended without it holding.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = DefaultTimeout);
  // Waits until `text` (UTF-8) shows somewhere on the screen / on `row`.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = DefaultTimeout);
  bool WaitForRowText(int row, std::string_view text, std::chrono::milliseconds timeout = DefaultTimeout);
  // Pumps until nothing has come for `quiet`, at most `timeout`.
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
              std::chrono::milliseconds timeout = DefaultTimeout);

  // Waits for the program to end and returns its exit code, 128 + n when a
  // signal n ended it. After the timeout the program is killed and -1 is
  // returned. All its output has been read when this returns.
  int Wait(std::chrono::milliseconds timeout = DefaultTimeout);
  bool Exited();
  void Kill(int signal);
  // Waits, reading its output meanwhile, until the program has stopped
  // itself (SIGSTOP), as the stop_at_call library makes it stop at a chosen
  // call; false when it ends first or the timeout passes. Continue (SIGCONT)
  // lets it go on. Signals sent meanwhile wait and are acted on as it goes
  // on; SIGKILL ends it where it stands.
  bool WaitForStop(std::chrono::milliseconds timeout = DefaultTimeout);
  void Continue();
  // Waits until at least `count` bytes that were sent wait unread on the
  // program's side of the terminal, as they do once the kernel has passed
  // them on; false when the timeout passes first.
  bool WaitForUnreadInput(std::size_t count, std::chrono::milliseconds timeout = DefaultTimeout);
  // Closes the terminal, as when an ssh connection drops: the program gets
  // SIGHUP and its writes to the terminal fail. The screen stays as it was.
  void HangUp();
  pid_t pid() const { return pid_; }

  // A new window size, as a terminal emulator's resize does (SIGWINCH).
  void Resize(int rows, int columns);

  // The screen as the emulator shows it now.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // One row in UTF-8, trailing blanks trimmed.
  std::string RowText(int row) const;
  // All rows, each trimmed, joined with '\n'.
  std::string ScreenText() const;
  char32_t Glyph(int column, int row) const;
  // Colour indices as the terminal got them (0-255); -1 for the terminal's
  // default colour.
  int Foreground(int column, int row) const;
  int Background(int column, int row) const;
  bool Bold(int column, int row) const;
  bool Blink(int column, int row) const;
  // The PC attribute (background * 16 + foreground, bit 7 blink) that the
  // cell shows, mapped back from the ANSI colours: bright foregrounds from
  // SGR 90-97, or from bold on an 8-colour terminal. -1 when the cell has a
  // default colour.
  int PcAttribute(int column, int row) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  // Whether the terminal is in its ordinary line mode (canonical input,
  // echo, signals from Ctrl-C, output processing), as a shell leaves it and
  // as the program must leave it.
  bool LineModeOn() const;
  // Whether the program ever switched to the alternate screen.
  bool UsedAlternateScreen() const { return usedAlternateScreen_; }

  // Rows that scrolled off the top, oldest first, trimmed.
  const std::vector<std::string>& Scrollback() const { return scrollback_; }
  // Every byte the program wrote to the terminal.
  const std::string& Output() const { return output_; }
  int bells() const { return bells_; }

 private:
  void Feed(const char* bytes, std::size_t length);
  void Reap(bool block);
  void Ended(int waitStatus);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  bool eof_ = false;
  int rows_ = 25;
  int columns_ = 80;
  bool cursorVisible_ = true;
  bool usedAlternateScreen_ = false;
  int bells_ = 0;
  std::vector<std::string> scrollback_;
  std::string output_;
  // Output not yet given to libvterm: the start of a character.
  std::string undecoded_;

  friend struct PtyCallbacks;
};

}  // namespace quorvel::testing

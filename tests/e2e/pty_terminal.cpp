/*
 * Runs a program under forkpty and feeds all it writes to a libvterm emulator, so that a test can
 * ask for cells, colours and the cursor. Start sets up the emulator and then the child; the other
 * methods expect it to have run. Output takes one path: Pump polls the master end, Feed records
 * the bytes and hands them to the emulator, and the emulator's callbacks update the object. Two
 * separate facts mark the end: exited_ comes from waitpid, eof_ from the pty or from HangUp, and
 * output may still be waiting when the first is set.
 */
#include "pty_terminal.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/console/cp437.h"
#include "screenshot/utf8_tail.h"

namespace quorvel::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds BurstGap{15};

std::string Utf8(char32_t ch) {
  std::string out;
  AppendUtf8(out, ch);
  return out;
}

// Takes off spaces only, whatever their colour, so a row of coloured blanks reads as an empty
// string.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The default flag is tested first because libvterm sets it beside the colour's type, so a default
// colour can look like an indexed one as well. Both special results are negative, and PcAttribute
// turns either into -1.
int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // an RGB colour: the program never sends one
}

// ANSI index (0-7) back to the PC's colour order.
int AnsiToPc(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

}  // namespace

// The emulator calls these while it works on its input, with the PtyTerminal that Start registered
// as `user`. They sit in a struct so that one friend declaration opens the private members to all
// of them.
struct PtyCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    // Only ever set, so it still tells that the alternate screen was used after the program has
    // left it.
    if (prop == VTERM_PROP_ALTSCREEN && value->boolean) self->usedAlternateScreen_ = true;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtyTerminal*>(user)->bells_;
    return 1;
  }
  static int PushLine(int columns, const VTermScreenCell* cells, void* user) {
    std::string line;
    // A cell that holds nothing has 0 as its first character and becomes a space, which keeps
    // later text in its column. Only the first code point of a cell is taken.
    for (int i = 0; i < columns; ++i) line += Utf8(cells[i].chars[0] == 0 ? U' ' : cells[i].chars[0]);
    static_cast<PtyTerminal*>(user)->scrollback_.push_back(TrimRight(line));
    return 1;
  }
  static void Output(const char* bytes, std::size_t length, void* user) {
    // The emulator's answers to queries go back to the program.
    auto* self = static_cast<PtyTerminal*>(user);
    // The descriptor is -1 before the fork and after HangUp; there is nobody to answer then.
    if (self->master_ >= 0) {
      [[maybe_unused]] ssize_t ignored = write(self->master_, bytes, length);
    }
  }
};

namespace {
// Filled by position, so the order must be that of libvterm's struct. The library keeps the
// pointer, so the table has to outlive each emulator; a null entry is an event it does not report.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr,                    // damage
    nullptr,                    // moverect
    nullptr,                    // movecursor
    PtyCallbacks::SetTermProp,  // settermprop
    PtyCallbacks::Bell,         // bell
    nullptr,                    // resize
    PtyCallbacks::PushLine,     // sb_pushline
    nullptr,                    // sb_popline
};
}  // namespace

PtyTerminal::PtyTerminal() = default;

// A child already reaped is not signalled, as its pid may belong to another process by now.
// SIGKILL cannot be caught, so the blocking wait after it comes to an end.
PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtyTerminal::Start(const std::string& program, const PtyOptions& options) {
  // pid_ keeps its value after the child has ended, so an object runs one program in its life.
  if (pid_ > 0) throw std::logic_error("PtyTerminal::Start called twice");
  rows_ = options.rows;
  columns_ = options.columns;

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, PtyCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
  // Gives the emulator a second buffer, so that the main screen's text is there again when the
  // program leaves the alternate one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is made before the fork.
  std::map<std::string, std::string> variables;
  const char* path = std::getenv("PATH");
  variables["PATH"] = path != nullptr ? path : "/usr/bin:/bin";
  const char* home = std::getenv("HOME");
  variables["HOME"] = home != nullptr ? home : "/tmp";
  if (!options.locale.empty()) variables["LC_ALL"] = options.locale;
  variables["TERM"] = options.term;
  for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(sanitizer)) variables[sanitizer] = value;
  }
  // Applied last, so these replace the base: a TERM given here wins over options.term.
  for (const auto& [name, value] : options.environment) variables[name] = value;
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  // The pointers lead into the strings of `environment`, so they are taken only once that vector
  // is complete; a later push_back could move the strings. The same holds for argv below, and
  // execve needs the closing null in both.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string directory = options.workingDirectory.string();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    throw std::runtime_error("forkpty failed");
  }
  if (pid == 0) {
    // The child leaves with _exit, so that the test's exit handlers and buffered output do not run
    // a second time. Wait then gives 126 for a directory that cannot be entered and 127 for a
    // program that cannot be started. execve does not search PATH.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  // Non-blocking, so that Send and Pump get EAGAIN where they would otherwise hang. Close-on-exec
  // keeps the master out of children started later; a copy held there would keep the terminal open
  // after HangUp.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

void PtyTerminal::Send(std::string_view bytes) {
  std::size_t done = 0;
  const auto deadline = Clock::now() + DefaultTimeout;
  // A write may take only part of the bytes: of 5 with 3 taken, `done` is 3 and the next write
  // starts at the fourth.
  while (done < bytes.size() && Clock::now() < deadline) {
    const ssize_t count = write(master_, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pump(std::chrono::milliseconds(10));  // the program may wait for us to read
    } else {
      ADD_FAILURE() << "writing to the pty: " << std::strerror(errno);
      return;
    }
  }
  if (done < bytes.size()) ADD_FAILURE() << "the program did not take the keys";
}

void PtyTerminal::Feed(const char* bytes, std::size_t length) {
  output_.append(bytes, length);
  undecoded_.append(bytes, length);
  // A read can end inside a character. With "ab" and the first two bytes of a three-byte glyph, 2
  // of the 4 bytes go in now and the rest waits for the next read.
  const std::size_t whole = undecoded_.size() - screenshot::IncompleteUtf8Tail(undecoded_);
  vterm_input_write(vt_, undecoded_.data(), whole);
  undecoded_.erase(0, whole);
}

// The timeout limits only the wait for the first output; a program that keeps writing with shorter
// gaps than BurstGap holds the loop longer. It must not be negative, which poll takes as waiting
// without end.
void PtyTerminal::Pump(std::chrono::milliseconds timeout) {
  if (master_ < 0 || eof_) return;
  int waitMs = static_cast<int>(timeout.count());
  for (;;) {
    pollfd readable{master_, POLLIN, 0};
    const int ready = poll(&readable, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char bytes[4096];
    const ssize_t count = read(master_, bytes, sizeof bytes);
    if (count > 0) {
      Feed(bytes, static_cast<std::size_t>(count));
      // Take the rest of the burst: a frame can come in several writes, and
      // a test should see it whole rather than half drawn.
      waitMs = static_cast<int>(BurstGap.count());
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    eof_ = true;  // EIO: every slave end has closed
    return;
  }
}

bool PtyTerminal::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before eof_, so a condition that the last output fulfilled still counts.
    if (condition()) return true;
    if (eof_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    Pump(std::min(left, std::chrono::milliseconds(20)));
    // The child may have written its last output just before it ended; this takes it in before the
    // condition is tested again.
    if (!eof_ && Exited()) Pump(std::chrono::milliseconds(50));
  }
}

bool PtyTerminal::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeout);
}

bool PtyTerminal::WaitForRowText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
}

void PtyTerminal::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!eof_ && Clock::now() < deadline) {
    const std::size_t before = output_.size();
    Pump(quiet);
    if (output_.size() == before) return;
  }
}

void PtyTerminal::Reap(bool block) {
  // A child's status can be collected once only, so nothing is asked after it has been stored.
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done == pid_) Ended(status);
}

void PtyTerminal::Ended(int waitStatus) {
  exited_ = true;
  // An end by SIGKILL, signal 9, gives 137, as a shell reports it.
  exitCode_ = WIFEXITED(waitStatus)     ? WEXITSTATUS(waitStatus)
              : WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus)
                                        : -1;
}

bool PtyTerminal::WaitForStop(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pid_ > 0 && !exited_) {
    int status = 0;
    // WUNTRACED makes waitpid report a stop as well as an end. If it is an end, the status is used
    // up by this call and has to be stored through Ended, or Exited would never learn of it.
    const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == pid_) {
      if (WIFSTOPPED(status)) return true;
      Ended(status);
      return false;
    }
    if (Clock::now() >= deadline) return false;
    // A program that writes while it works would otherwise wait for the
    // test to read its output before it ever comes to the call.
    Pump(std::chrono::milliseconds(10));
  }
  return false;
}

void PtyTerminal::Continue() {
  if (pid_ > 0 && !exited_) kill(pid_, SIGCONT);
}

bool PtyTerminal::WaitForUnreadInput(std::size_t count, std::chrono::milliseconds timeout) {
  char name[128];
  if (master_ < 0 || ptsname_r(master_, name, sizeof name) != 0) return false;
  // The program's unread input is counted on the slave side, so that side is opened by name.
  // O_NOCTTY keeps it from becoming the test's own controlling terminal.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return false;
  const auto deadline = Clock::now() + timeout;
  bool arrived = false;
  for (;;) {
    int unread = 0;
    arrived = ioctl(slave, FIONREAD, &unread) == 0 && static_cast<std::size_t>(unread) >= count;
    if (arrived || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Left open, this would count as a slave end, and the master would not report the end of the
  // output.
  close(slave);
  return arrived;
}

bool PtyTerminal::Exited() {
  Reap(false);
  return exited_;
}

int PtyTerminal::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Exited()) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program did not end within " << timeout.count() << " ms";
      kill(pid_, SIGKILL);
      Reap(true);
      return -1;
    }
    Pump(std::chrono::milliseconds(10));
  }
  // The rest of the output: until the pty reports that every slave end has
  // closed, or briefly when a grandchild still holds it.
  const auto drainDeadline = std::min(deadline, Clock::now() + std::chrono::seconds(2));
  while (!eof_ && Clock::now() < drainDeadline) Pump(std::chrono::milliseconds(20));
  return exitCode_;
}

void PtyTerminal::Kill(int signal) {
  if (pid_ > 0 && !exited_) kill(pid_, signal);
}

void PtyTerminal::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  // Pump returns at once from here on, and Wait has no rest of output to drain.
  eof_ = true;
}

void PtyTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator gets the new size before the program hears of it, so the redraw that follows
  // lands on a screen of the right size.
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

namespace {
VTermScreenCell CellAt(VTermScreen* screen, int column, int row) {
  VTermScreenCell cell{};
  // libvterm counts from 0 and puts the row first: column 2, row 23 becomes {22, 1}.
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}
}  // namespace

char32_t PtyTerminal::Glyph(int column, int row) const {
  const VTermScreenCell cell = CellAt(screen_, column, row);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

std::string PtyTerminal::RowText(int row) const {
  std::string line;
  for (int column = 1; column <= columns_; ++column) line += Utf8(Glyph(column, row));
  return TrimRight(line);
}

std::string PtyTerminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += RowText(row);
  }
  return text;
}

int PtyTerminal::Foreground(int column, int row) const { return ColourIndex(CellAt(screen_, column, row).fg, true); }
int PtyTerminal::Background(int column, int row) const { return ColourIndex(CellAt(screen_, column, row).bg, false); }
bool PtyTerminal::Bold(int column, int row) const { return CellAt(screen_, column, row).attrs.bold != 0; }
bool PtyTerminal::Blink(int column, int row) const { return CellAt(screen_, column, row).attrs.blink != 0; }

int PtyTerminal::PcAttribute(int column, int row) const {
  const int foreground = Foreground(column, row);
  const int background = Background(column, row);
  if (foreground < 0 || background < 0 || foreground > 15 || background > 7) return -1;
  // Bright red (9) on blue (4): 9 & 7 is 1, which maps to 4, and the bright bit makes it 0x0C; the
  // background maps to 1 and adds 0x10, giving 0x1C.
  int pc = AnsiToPc(foreground & 7);
  if (foreground >= 8 || Bold(column, row)) pc |= 8;
  pc |= AnsiToPc(background) << 4;
  if (Blink(column, row)) pc |= 0x80;
  return pc;
}

bool PtyTerminal::LineModeOn() const {
  termios modes{};
  if (master_ < 0) return false;
  // Asked on the master, this gives the settings the two ends share, so it still works when the
  // program has ended.
  if (tcgetattr(master_, &modes) != 0) return false;
  const tcflag_t local = ICANON | ECHO | ISIG;
  return (modes.c_lflag & local) == local && (modes.c_oflag & OPOST) != 0 && (modes.c_iflag & ICRNL) != 0;
}

int PtyTerminal::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.row + 1;
}

int PtyTerminal::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.col + 1;
}

}  // namespace quorvel::testing

/*
 * Starts a program on a pseudo-terminal and keeps a libvterm screen of what it draws. ReadOutput
 * is the one way from the terminal into the emulator, so the screen moves on only while a sending
 * or waiting call runs; Cells and ScreenText just read its present state. Start comes first, since
 * it sets the descriptor and process the other calls work on. ended_ records that the child has
 * been waited for, after which its process number must not be used.
 */
#include "pty_screen.h"

#include <vterm.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "platform/console/cp437.h"
#include "utf8_tail.h"

namespace quorvel::screenshot {

namespace {

using Clock = std::chrono::steady_clock;

// The emulator's answers to the program's queries go back to the program.
void AnswerProgram(const char* bytes, std::size_t length, void* user) {
  const int master = *static_cast<int*>(user);
  if (master >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(master, bytes, length);
  }
}

// A terminal colour as an index 0-15; the default colours are the PC's
// light grey on black.
int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return foreground ? 7 : 0;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return colour.indexed.idx;
  return foreground ? 7 : 0;  // the program sends only the 16 colours
}

}  // namespace

PtyScreen::PtyScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  // The callback gets the address of master_, not its value, which is still -1 here; once Start
  // has set it, replies reach the program without registering again.
  vterm_output_set_callback(vt_, AnswerProgram, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyScreen::~PtyScreen() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void PtyScreen::Start(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& variables) {
  std::map<std::string, std::string> all;
  const char* path = std::getenv("PATH");
  all["PATH"] = path != nullptr ? path : "/usr/bin:/bin";
  const char* home = std::getenv("HOME");
  all["HOME"] = home != nullptr ? home : "/tmp";
  all["LANG"] = "C.UTF-8";
  all["TERM"] = "xterm-256color";
  for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(sanitizer)) all[sanitizer] = value;
  }
  for (const auto& [name, value] : variables) all[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : all) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only after entries is complete: a growing vector moves its strings and
  // would leave them dangling. The same holds for words below.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid == 0) {
    // execve does not search PATH, so program has to be a path. On failure _exit skips the exit
    // handlers and buffers copied from the parent, and the caller sees 127 from WaitForExit.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  // Send depends on this: a full terminal then gives EAGAIN, where a blocking write could wait
  // forever on a program that is itself waiting for its output to be read.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyScreen::Send(std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!bytes.empty()) {
    const ssize_t count = write(master_, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && (errno == EAGAIN || errno == EINTR) && Clock::now() < deadline) {
      ReadOutput(std::chrono::milliseconds(10));  // the program may wait for its output to be read
    } else {
      throw std::runtime_error("the program does not take keys");
    }
  }
}

void PtyScreen::SendKey(std::string_view key) {
  // Taken before Send, which may itself read output; a later picture could already hold the
  // change. The cursor is not part of the cells, so a key that only moves it counts as no change.
  const ScreenCells before = Cells();
  Send(key);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Cells() == before) {
    if (Clock::now() >= deadline) throw std::runtime_error("a key did not change the screen:\n" + ScreenText());
    ReadOutput(std::chrono::milliseconds(20));
  }
  Settle(std::chrono::milliseconds(100));
}

bool PtyScreen::ReadOutput(std::chrono::milliseconds wait) {
  pollfd readable{master_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return false;
  char bytes[4096];
  const ssize_t count = read(master_, bytes, sizeof bytes);
  if (count <= 0) return false;  // EAGAIN, or EIO once the program has gone
  undecoded_.append(bytes, static_cast<std::size_t>(count));
  // A read may end inside a character. If the last of 4096 bytes is C3, the first half of é, 4095
  // go to the emulator and C3 waits for the next read.
  const std::size_t whole = undecoded_.size() - IncompleteUtf8Tail(undecoded_);
  vterm_input_write(vt_, undecoded_.data(), whole);
  undecoded_.erase(0, whole);
  return true;
}

bool PtyScreen::Ended() {
  int status = 0;
  // A child can be waited for only once, hence the test of ended_ first. With WNOHANG the call
  // returns 0 while the program runs. An end by signal 9 gives 128 + 9 = 137.
  if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return ended_;
}

bool PtyScreen::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (ScreenText().find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    // Once the program has ended, what it wrote last is all there is.
    if (!ReadOutput(std::chrono::milliseconds(20)) && Ended() && !ReadOutput(std::chrono::milliseconds(50))) {
      return ScreenText().find(text) != std::string::npos;
    }
  }
  return true;
}

void PtyScreen::Settle(std::chrono::milliseconds quiet) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Each piece of output starts the quiet time anew; the deadline ends the wait for a program that
  // keeps drawing.
  while (ReadOutput(quiet) && Clock::now() < deadline) {
  }
}

int PtyScreen::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Ended()) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      return -1;
    }
    // Reading goes on during the wait, as a program blocked on a full terminal would not get to
    // its exit.
    ReadOutput(std::chrono::milliseconds(10));
  }
  while (ReadOutput(std::chrono::milliseconds(50))) {
  }
  return exitCode_;
}

ScreenCells PtyScreen::Cells() const {
  ScreenCells cells;
  cells.rows = rows_;
  cells.columns = columns_;
  cells.cells.resize(static_cast<std::size_t>(rows_ * columns_));
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
      ScreenCell& out = cells.at(column, row);
      out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      out.foreground = ColourIndex(cell.fg, true);
      out.background = ColourIndex(cell.bg, false);
      // Bold on one of the 8 base colours is how an 8-colour terminal shows
      // the bright ones.
      if (cell.attrs.bold && out.foreground < 8) out.foreground += 8;
      // Comes after the bold step so that the brightness moves with the colour: bold, reversed 7
      // on 0 becomes 15 on 0 and then 0 on 15.
      if (cell.attrs.reverse) std::swap(out.foreground, out.background);
    }
  }
  return cells;
}

std::string PtyScreen::ScreenText() const {
  const ScreenCells cells = Cells();
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) AppendUtf8(text, cells.at(column, row).glyph);
    text += '\n';
  }
  return text;
}

}  // namespace quorvel::screenshot

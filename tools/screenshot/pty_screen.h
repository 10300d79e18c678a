#pragma once
// A program run under a pseudo-terminal whose output goes through a terminal
// emulator (libvterm), so that the screen can be read back cell by cell as a
// terminal shows it. Every wait has a timeout; the child is killed when the
// object goes.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "screen_cells.h"

struct VTerm;
struct VTermScreen;

namespace quorvel::screenshot {

class PtyScreen {
 public:
  PtyScreen(int rows, int columns);
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Starts `program` with `arguments` in a new pty. Its environment is PATH,
  // HOME, LANG=C.UTF-8, TERM=xterm-256color, the sanitizers' options, and
  // `variables` on top. Throws std::runtime_error when it cannot.
  void Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& variables);
  // Types bytes into the terminal, as keys.
  void Send(std::string_view bytes);
  // Types one key that changes the screen and reads output until the screen
  // has changed and then nothing has come for a while, so that a picture
  // taken next shows every key so far however slowly the program runs.
  // Throws std::runtime_error when the screen has not changed in 10 s.
  void SendKey(std::string_view key);
  // Reads output until `text` (UTF-8) shows on the screen; false after
  // `timeout` or when the program has ended without it.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout);
  // Reads output until nothing has come for `quiet`.
  void Settle(std::chrono::milliseconds quiet);
  // Waits for the program to end and reads the rest of its output; its exit
  // code, or -1 when it had to be killed after `timeout`.
  int WaitForExit(std::chrono::milliseconds timeout);

  std::string ScreenText() const;
  ScreenCells Cells() const;

 private:
  // Reads what has come within `wait`; false when nothing came.
  bool ReadOutput(std::chrono::milliseconds wait);
  // Whether the program has ended, taking its exit code when it has.
  bool Ended();

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
  // Output read but not yet given to libvterm: the start of a character.
  std::string undecoded_;
};

}  // namespace quorvel::screenshot

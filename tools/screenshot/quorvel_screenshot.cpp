// quorvel_screenshot: runs quorvel on a freshly made copy of the demo that
// scripts/demo.sh starts (make_demo_ra --drive-c: the file areas of a BBS of
// the early 1990s on a DOS drive C:) in a pseudo-terminal, in a UTF-8
// locale, drives it with a few keys and writes SVG pictures of what the
// terminal shows: the main screen with a new order being built, F10's
// preview of that order's save with its question, and the save screen after
// the answer, all at 80x25, and the same main screen on a wide terminal of
// 132x43.
//
//   quorvel_screenshot <quorvel-binary> <output-directory>
//
// writes <output-directory>/main-screen.svg, save-preview.svg,
// save-screen.svg and wide-screen.svg. The demo system lives in a temporary
// directory that is removed afterwards; quorvel runs in it with drive C:
// mapped to demo/c there, as scripts/demo.sh maps it in the sources, so that
// the wide screen's title row shows the same RA home, demo/c/RA, and F10
// the same file base below its question, on every run.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bbs_demo.h"
#include "demo_ra_system.h"
#include "pty_screen.h"
#include "svg_screen.h"

namespace {

namespace fs = std::filesystem;
using quorvel::screenshot::PtyScreen;
using namespace std::chrono_literals;

constexpr const char* Up = "\x1b[A";
constexpr const char* Down = "\x1b[B";
constexpr const char* Right = "\x1b[C";
constexpr const char* Left = "\x1b[D";
constexpr const char* F10 = "\x1b[21~";
constexpr const char* Esc = "\x1b";

void Expect(PtyScreen& terminal, const char* text) {
  if (!terminal.WaitForText(text, 15s)) {
    throw std::runtime_error(std::string("the screen never showed \"") + text + "\":\n" + terminal.ScreenText());
  }
}

void WriteSvg(const PtyScreen& terminal, const fs::path& file, const std::string& title) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << quorvel::screenshot::ScreenToSvg(terminal.Cells(), title);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
  std::printf("wrote %s\n", file.string().c_str());
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-screenshot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The demo's drive C:, as scripts/demo.sh writes it into demo/c.
fs::path WriteDemoDrive(const fs::path& scratch) {
  quorvel::demo::DemoOptions options;
  options.driveC = scratch / "demo" / "c";
  quorvel::demo::SetUpBbsDemo(options);
  quorvel::demo::WriteDemoRaSystem(options.driveC / "RA", options);
  return options.driveC;
}

// quorvel on the demo drive, at the main screen with a new order under way:
// three areas selected and added, a fourth and a fifth selected, the cursor
// on the new list's second entry.
void StartWithANewOrder(PtyScreen& terminal, const std::string& quorvel) {
  terminal.Start(quorvel, {}, {{"QUORVEL_DRIVE_C", "demo/c"}, {"RA", "C:\\RA"}});
  Expect(terminal, "[LAST (DUMMY)]");
  terminal.Settle(100ms);
  for (const std::string_view key : {" ", " ", " ", "\r", Down, " ", " ", Right, Up, Up}) terminal.SendKey(key);
  Expect(terminal, "Quorvel for RA 2.5 Filebase");
}

void EndWith(PtyScreen& terminal, int code) {
  const int ended = terminal.WaitForExit(30s);
  if (ended != code) {
    throw std::runtime_error("quorvel ended with " + std::to_string(ended) + ":\n" + terminal.ScreenText());
  }
}

// The current directory while the pictures are taken.
class WorkingIn {
 public:
  explicit WorkingIn(const fs::path& directory) : previous_(fs::current_path()) { fs::current_path(directory); }
  ~WorkingIn() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  WorkingIn(const WorkingIn&) = delete;
  WorkingIn& operator=(const WorkingIn&) = delete;

 private:
  fs::path previous_;
};

void MakePictures(const std::string& quorvelName, const fs::path& outputName) {
  const std::string quorvel = fs::absolute(quorvelName).string();
  const fs::path outputDirectory = fs::absolute(outputName);
  ScratchDirectory scratch;
  WriteDemoDrive(scratch.path());
  const WorkingIn inScratch(scratch.path());

  {
    PtyScreen wide(43, 132);
    StartWithANewOrder(wide, quorvel);
    WriteSvg(wide, outputDirectory / "wide-screen.svg", "Quorvel: the main screen on a terminal of 132 columns");
    wide.Send(Esc);
    Expect(wide, "Abort ? (Y/n)");
    wide.Send("y");
    EndWith(wide, 0);
  }

  PtyScreen terminal(25, 80);
  StartWithANewOrder(terminal, quorvel);
  WriteSvg(terminal, outputDirectory / "main-screen.svg", "Quorvel: the main screen");

  // The rest of the areas go in before the new list's second entry, so
  // that the two sysop areas end the new order; F10 shows what the save
  // will do and asks before every save, and the answer is yes.
  for (const std::string_view key : {Left, "+", "\r"}) terminal.SendKey(key);
  terminal.Send(F10);
  Expect(terminal, " This save ");
  Expect(terminal, "? (y/N)");
  terminal.Settle(100ms);
  WriteSvg(terminal, outputDirectory / "save-preview.svg", "Quorvel: what the save will do, before it asks");
  terminal.Send("y");
  EndWith(terminal, 0);
  WriteSvg(terminal, outputDirectory / "save-screen.svg", "Quorvel: the save screen");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvel_screenshot <quorvel-binary> <output-directory>\n");
    return 2;
  }
  try {
    fs::create_directories(argv[2]);
    MakePictures(argv[1], argv[2]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "quorvel_screenshot: %s\n", failure.what());
    return 1;
  }
  return 0;
}

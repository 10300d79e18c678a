// quorvel_screenshot: runs quorvel on a freshly generated demo RA system in a
// pseudo-terminal of 80x25, drives it with a few keys and writes two SVG
// pictures of what the terminal shows: the main screen with a new order
// being built, and the save screen after F10.
//
//   quorvel_screenshot <quorvel-binary> <output-directory>
//
// writes <output-directory>/main-screen.svg and save-screen.svg. The demo
// system lives in a temporary directory that is removed afterwards.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "demo_ra_system.h"
#include "pty_screen.h"
#include "svg_screen.h"

namespace {

namespace fs = std::filesystem;
using quorvel::screenshot::PtyScreen;
using namespace std::chrono_literals;

constexpr const char* Down = "\x1b[B";
constexpr const char* Right = "\x1b[C";
constexpr const char* F10 = "\x1b[21~";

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

void MakePictures(const std::string& quorvel, const fs::path& outputDirectory) {
  ScratchDirectory scratch;
  const fs::path home = scratch.path() / "ra";
  quorvel::demo::WriteDemoRaSystem(home, {});

  PtyScreen terminal(25, 80);
  terminal.Start(quorvel, {}, {{"RA", home.string()}});
  Expect(terminal, "[LAST (DUMMY)]");

  // A new order under way: three areas selected and added, a fourth and a
  // fifth selected, the cursor in the new list.
  terminal.Send("   ");
  terminal.Send("\r");
  terminal.Send(Down);
  terminal.Send("  ");
  terminal.Send(Right);
  terminal.Send(Down);
  terminal.Settle(300ms);
  Expect(terminal, "Quorvel for RA 2.5 Filebase");
  WriteSvg(terminal, outputDirectory / "main-screen.svg", "Quorvel: the main screen");

  terminal.Send(F10);
  terminal.Settle(300ms);
  // A save that asks first is answered yes.
  if (terminal.ScreenText().find("Save ?") != std::string::npos) terminal.Send("y");
  const int code = terminal.WaitForExit(30s);
  if (code != 0) throw std::runtime_error("quorvel ended with " + std::to_string(code) + ":\n" + terminal.ScreenText());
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

#pragma once
// A whole program run in-process: the in-memory console with scripted keys,
// the DOS file services over the real host files (or any HostFiles, such as a
// fault-injecting one), and the program state over both.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/dos_files.h"
#include "doubles/memory_console_device.h"
#include "platform/files/host/real_host_files.h"
#include "platform/console/text_console.h"
#include "app/driver.h"
#include "app/program_state.h"

namespace quorvel::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct InProcessOptions {
  int rows = 25;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> variables;  // e.g. {"RA", "/tmp/x/"}
  HostFiles* host = nullptr;                     // default: the real host files
};

// Every entry under `root`, by its path relative to `root`, with a file's
// bytes, "<directory>", a link's target ("<link to x>") or the kind of a
// special file ("<fifo>"): two snapshots are equal when nothing was touched.
std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root);

class InProcessProgram {
 public:
  explicit InProcessProgram(InProcessOptions options = {});

  MemoryConsoleDevice device;
  TextConsole console{device};
  RealHostFiles realHost;
  ProgramEnvironment environment;
  DosFiles files;
  ProgramState state;

  // Runs the program as main does and returns its exit code; a fatal error
  // leaves its "Runtime error" line on the screen and its detail in
  // lastErrorDetail.
  int Run();
  std::string lastErrorDetail;

  // Screen contents: cp437 bytes of `length` cells from (column, row); the
  // whole row, as wide as the screen; the attribute of one cell.
  std::string Text(int column, int row, int length) const;
  std::string Row(int row) const;
  // The row without its trailing blanks.
  std::string TrimmedRow(int row) const;
  std::uint8_t Attr(int column, int row) const;
  std::uint8_t Char(int column, int row) const;
  int CursorRow() const { return console.CursorRow(); }
  int CursorColumn() const { return console.CursorColumn(); }
};

}  // namespace quorvel::testing

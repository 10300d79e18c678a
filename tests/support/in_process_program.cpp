/*
 * Runs the whole program inside the test process: keys come from a scripted device, the screen
 * stays in memory, and files go through the host given in the options or the real one. After Run a
 * test reads the cells through Text, Row and Attr. TempDirectory gives it a place on disk, and two
 * SnapshotTree results compared show what changed there.
 */
#include "support/in_process_program.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <unistd.h>

namespace quorvel::testing {

TempDirectory::TempDirectory() {
  // The process id keeps apart test processes that run at once, the atomic counter the directories
  // within one process.
  static std::atomic<unsigned> serial{0};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("quorvel-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(serial++));
    std::error_code error;
    // create_directory returns false for a directory that already exists, so the loop goes on with
    // the next serial and one left by an earlier run is not reused.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
}

TempDirectory::~TempDirectory() {
  std::error_code error;
  // Tests leave read-only files behind; make everything writable first so the
  // removal cannot stop halfway.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  // The error_code form does not throw when a removal fails; an exception leaving a destructor
  // would end the process.
  std::filesystem::remove_all(path_, error);
}

std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Nothing is followed or opened but a regular file: a FIFO would block,
    // a link may lead nowhere or round in a loop.
    std::string contents;
    // symlink_status looks at the link itself, where status would report what it points to.
    switch (entry.symlink_status().type()) {
      case fs::file_type::regular: {
        std::ifstream in(entry.path(), std::ios::binary);
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        break;
      }
      case fs::file_type::directory: contents = "<directory>"; break;
      case fs::file_type::symlink: contents = "<link to " + fs::read_symlink(entry.path()).string() + ">"; break;
      case fs::file_type::fifo: contents = "<fifo>"; break;
      case fs::file_type::socket: contents = "<socket>"; break;
      case fs::file_type::block:
      case fs::file_type::character: contents = "<device>"; break;
      default: contents = "<other>"; break;
    }
    tree[entry.path().lexically_relative(root).generic_string()] = contents;
  }
  return tree;
}

// Members are built in the order the header declares them: the environment before the files that
// take it, and the state after the console, files and environment it is given.
InProcessProgram::InProcessProgram(InProcessOptions options)
    : device(options.rows),
      environment(options.arguments, options.variables),
      files(options.host != nullptr ? *options.host : realHost, environment),
      state{console, files, environment} {}

int InProcessProgram::Run() {
  ExitReport report = RunAndReport(state);
  lastErrorDetail = report.errorLine;
  return report.code;
}

std::string InProcessProgram::Text(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(Char(column + i, row)));
  return text;
}

std::string InProcessProgram::Row(int row) const { return Text(1, row, console.screen().columns()); }

std::string InProcessProgram::TrimmedRow(int row) const {
  std::string text = Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::uint8_t InProcessProgram::Attr(int column, int row) const {
  return console.screen().at(column, row).attr;
}

std::uint8_t InProcessProgram::Char(int column, int row) const {
  return console.screen().at(column, row).ch;
}

}  // namespace quorvel::testing

#pragma once
// The one way the program stops early: a ProgramExit, caught in main, which
// restores the terminal, reports and exits with its code. Nothing else in
// the program ever exits. Its kinds say what the console shows first.

#include <cstdint>
#include <exception>
#include <string>

#include "platform/call_site.h"

namespace quorvel {

// A deliberate end that skips the shut-down: the open-failure report (1),
// Ctrl-Break (255), a termination signal, a key read with no terminal, a
// halted save. What belongs on the console has been written already;
// `message`, when not empty, goes to standard error after the terminal is
// restored.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int code, std::string message = {})
      : code_(code), message_(std::move(message)) {}
  int code() const { return code_; }
  const std::string& message() const { return message_; }
  // The line the console gets before the terminal is restored; none for a
  // deliberate end, whose lines are on the screen already.
  virtual std::string ConsoleLine() const { return {}; }
  const char* what() const noexcept override { return message_.empty() ? "program exit" : message_.c_str(); }

 private:
  int code_;
  std::string message_;
};

// A file or console operation failed where its caller does not test the
// outcome: the exit code is its DOS error code. main writes "Runtime error
// NNN at XXXX:XXXX." on the console, and after the terminal is restored
// puts `detail` on standard error.
class FatalError : public ProgramExit {
 public:
  FatalError(int code, std::string detail, CallSite where = CallSite::current());

  // The place printed in the stop message: stable for each call site.
  std::uint32_t place() const { return place_; }
  const std::string& detail() const { return message(); }
  // "Runtime error 005 at 1A2B:3C4D."
  std::string RuntimeErrorLine() const;
  std::string ConsoleLine() const override { return RuntimeErrorLine(); }

 private:
  std::uint32_t place_;
};

// DOS error codes the program uses by name.
inline constexpr int DosFileNotFound = 2;
inline constexpr int DosPathNotFound = 3;
inline constexpr int DosTooManyOpenFiles = 4;
inline constexpr int DosAccessDenied = 5;
inline constexpr int DosNoMoreFiles = 18;
inline constexpr int DiskReadError = 100;
inline constexpr int DiskWriteError = 101;
inline constexpr int FileNotOpen = 103;
inline constexpr int HeapOverflow = 203;
inline constexpr int CtrlBreakExitCode = 255;

}  // namespace quorvel

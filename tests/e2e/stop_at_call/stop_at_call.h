#pragma once
// The test's side of the stop_at_call library: the environment that
// preloads it into a program started under the pty, and the log it writes.
//
//   StopAtCall stop{.kinds = "rename", .path = "*/HDR/FDB1.HDR", .number = 1,
//                   .moment = StopAtCall::After};
//   PtyOptions pty;
//   stop.AddTo(pty.environment);
//   terminal.Start(QuorvelBinary, pty);
//   ...
//   ASSERT_TRUE(terminal.WaitForStop());   // stopped right after that rename

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorvel::testing {

#ifdef STOP_AT_CALL_LIBRARY
inline constexpr const char* StopAtCallLibrary = STOP_AT_CALL_LIBRARY;
#endif

struct StopAtCall {
  enum Moment { Before, After };

  // The kinds of call counted, comma-separated (open, rename, unlink, link,
  // write, fsync, syncfs, ftruncate, copy); empty: every kind.
  std::string kinds;
  // An fnmatch pattern for the call's path; '*' matches '/' too. Empty: any.
  std::string path;
  // The counted call at which the program signals itself; 0: never.
  unsigned number = 0;
  Moment moment = Before;
  int signal = SIGSTOP;  // or SIGKILL
  // One line per counted call; empty: no log.
  std::filesystem::path log;

  // Adds the library and its settings to a child's environment, and tells
  // AddressSanitizer that a library preloaded in front of its runtime is
  // meant.
  void AddTo(std::map<std::string, std::string>& environment) const;
};

// One line of the library's log.
struct CountedCall {
  unsigned number = 0;
  std::string kind;
  std::string path;
  std::string to;  // the new name of a rename or a link
};

std::vector<CountedCall> ReadCallLog(const std::filesystem::path& log);

}  // namespace quorvel::testing

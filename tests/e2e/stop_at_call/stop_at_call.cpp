/*
 * Turns a test's choice of call into the environment variables the preloaded library reads at
 * start, and parses the tab-separated log that library writes back into records.
 */
#include "e2e/stop_at_call/stop_at_call.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorvel::testing {

void StopAtCall::AddTo(std::map<std::string, std::string>& environment) const {
  environment["LD_PRELOAD"] = StopAtCallLibrary;
  environment["STOP_AT_CALL_KINDS"] = kinds;
  environment["STOP_AT_CALL_PATH"] = path;
  environment["STOP_AT_CALL_NUMBER"] = std::to_string(number);
  environment["STOP_AT_CALL_MOMENT"] = moment == After ? "after" : "before";
  // Any signal other than SIGKILL is sent as SIGSTOP, since the library ends the program on a word
  // it does not know.
  environment["STOP_AT_CALL_SIGNAL"] = signal == SIGKILL ? "SIGKILL" : "SIGSTOP";
  environment["STOP_AT_CALL_LOG"] = log.string();
  // The sanitized program checks at its start that its runtime is the first
  // library loaded; a preloaded one comes before it by design.
  std::string asan;
  // An entry already in the map wins over the test process's own variable, even if empty.
  if (const auto given = environment.find("ASAN_OPTIONS"); given != environment.end()) {
    asan = given->second;
  } else if (const char* inherited = std::getenv("ASAN_OPTIONS")) {
    asan = inherited;
  }
  // Earlier options are kept in front: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0".
  environment["ASAN_OPTIONS"] = (asan.empty() ? "" : asan + ":") + "verify_asan_link_order=0";
}

std::vector<CountedCall> ReadCallLog(const std::filesystem::path& log) {
  std::vector<CountedCall> calls;
  // The library creates the log at the first counted call, so a missing file gives an empty list.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    CountedCall call;
    std::string number;
    std::getline(fields, number, '\t');
    std::getline(fields, call.kind, '\t');
    std::getline(fields, call.path, '\t');
    // Only renames and links have a fourth field; for other kinds this read fails and leaves the
    // name empty.
    std::getline(fields, call.to, '\t');
    call.number = static_cast<unsigned>(std::stoul(number));
    calls.push_back(call);
  }
  return calls;
}

}  // namespace quorvel::testing

#pragma once
// A save that stops on purpose, because going on could destroy data that
// the sysop must look at first: a file made anew while the save ran, say.
// It is no DOS error and no crash: a ProgramExit with exit code 1, which the
// save's runner first shows on the save screen. The journal stays, so that
// every later start stops in the same way until the sysop has acted.

#include <string>

#include "platform/program_exit.h"

namespace quorvel {

class SaveHalt : public ProgramExit {
 public:
  // `message`: one sentence or two, starting with "ERROR: ", saying what was
  // found and what to do.
  explicit SaveHalt(std::string message) : ProgramExit(1, "quorvel: " + message), text_(std::move(message)) {}
  // The message as the save screen shows it.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quorvel

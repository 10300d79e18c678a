#pragma once
// A save that stops on purpose, because going on could destroy data that
// the sysop must look at first: a file made anew while the save ran, say.
// It is no DOS error and no crash. The save's runner shows the message on
// the save screen and ends the program with exit code 1; the journal stays,
// so that every later start stops in the same way until the sysop has acted.

#include <stdexcept>
#include <string>

namespace quorvel {

class SaveHalt : public std::runtime_error {
 public:
  // `message`: one sentence or two, starting with "ERROR: ", saying what was
  // found and what to do.
  explicit SaveHalt(std::string message)
      : std::runtime_error(message), message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace quorvel

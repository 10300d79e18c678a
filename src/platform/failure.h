#pragma once
// The program's one shape of a result that its caller acts on rather than an
// error that stops the program: nothing when all went as meant, or a Failure
// that says why not. A check before a save refuses with one, the journal's
// reader and the completion's look at the disk name what they found with one,
// and the caller shows it (the refusal row of F10, the lines of a refused
// start) and goes on or stops as its part of the program says. An operation
// whose failure no caller tests throws FatalError instead (program_exit.h).

#include <optional>
#include <string>

namespace quorvel {

struct Failure {
  int code = 0;         // the DOS error code of the cause; 0 where it has none
  std::string name;     // what is at fault (a host path, `MoveArea 3 of "Games":`); may be empty
  std::string reason;   // what is wrong with it, in a few words: "cannot be written (DOS error 5)"
  bool operator==(const Failure&) const = default;
};

// Nothing, or why not.
using Problem = std::optional<Failure>;

// A failure that is all words: a journal's line, a disk that does not match.
inline Failure Because(std::string reason) { return Failure{0, {}, std::move(reason)}; }

}  // namespace quorvel

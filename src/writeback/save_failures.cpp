/*
 * Converts caught exceptions into Failure values holding a code and displayable text.
 */
#include "writeback/save_failures.h"

#include <string>
#include <string_view>

namespace quorvel {

Failure FailureOf(const FatalError& error) {
  std::string_view detail = error.detail();
  constexpr std::string_view Program = "quorvel: ";
  // Strips the nine-character prefix only where present; other details stay whole.
  if (detail.starts_with(Program)) detail.remove_prefix(Program.size());
  return Failure{error.code(), {}, std::string(detail) + " (DOS error " + std::to_string(error.code()) + ")"};
}

// Code 0, since a logic_error carries no DOS code.
Failure InternalError(const std::logic_error& error) { return Failure{0, "internal error:", error.what()}; }

}  // namespace quorvel

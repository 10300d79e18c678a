#pragma once
// What an error that comes before a save's first change becomes: the
// refusal the editor shows, for nothing has changed and the sysop's new
// order must not be lost to it. A failed operation is shown with its DOS
// code; a mistake of the program's own (std::logic_error) as "internal
// error: <what>". After the first change the same errors stop the program,
// as every failure of the save does.

#include <exception>
#include <stdexcept>

#include "platform/failure.h"
#include "platform/program_exit.h"

namespace quorvel {

Failure FailureOf(const FatalError& error);
Failure InternalError(const std::logic_error& error);

// Runs `look` (which returns a Problem) and turns a FatalError or a
// std::logic_error it throws into the Problem it stands for. Every other
// exception (a Ctrl-Break while a question waits, say) goes on.
template <typename Look>
Problem BeforeTheFirstChange(Look&& look) {
  try {
    return look();
  } catch (const FatalError& error) {
    return FailureOf(error);
  } catch (const std::logic_error& error) {
    return InternalError(error);
  }
}

}  // namespace quorvel

#pragma once
// F2's word for the semaphore files it could not make, on the prompt row:
// "Cannot make <DOS name>: <cause>", and " (and <k> more)" when more than
// one failed.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/text_console.h"

namespace quorvel {

// The text in `width` columns: the cause and the count whole, the name
// shortened as a refused save's path is, its last part kept.
std::string CannotMakeText(std::string_view name, std::string_view cause, std::uint32_t failed, int width);

// The text over the prompt row; the caller waits for the key.
void DrawCannotMake(TextConsole& console, std::string_view name, std::string_view cause, std::uint32_t failed);

}  // namespace quorvel

#include "platform/program_exit.h"

#include <cstdio>
#include <string_view>

namespace quorvel {

namespace {

// FNV-1a over the file's base name and the line: the same call site gives the
// same place in every build and on every machine.
std::uint32_t PlaceOf(const CallSite& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (std::uint32_t line = where.line(); line != 0; line >>= 8) mix(line & 0xFF);
  return hash;
}

}  // namespace

FatalError::FatalError(int code, std::string detail, CallSite where)
    : ProgramExit(code, std::move(detail)), place_(PlaceOf(where)) {}

std::string FatalError::RuntimeErrorLine() const {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", code() % 1000,
                static_cast<unsigned>(place_ >> 16), static_cast<unsigned>(place_ & 0xFFFF));
  return text;
}

}  // namespace quorvel

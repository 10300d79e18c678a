#pragma once
// The file and line of a call, taken by a default argument at the place the
// call is written: `void Read(..., CallSite where = CallSite::current())`.
// It stands in for std::source_location, with the same names for the part the
// program uses, because clang 14's standard library has no source_location
// (it needs a compiler built-in that clang 14 lacks). __builtin_FILE and
// __builtin_LINE give the same file name and line in GCC and in clang.

#include <cstdint>

namespace quorvel {

class CallSite {
 public:
  // A default argument is evaluated where the call is written, and so are the
  // defaults of the call to current() that stands as one.
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    std::uint_least32_t line = __builtin_LINE()) noexcept {
    return CallSite(file, line);
  }

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  constexpr CallSite(const char* file, std::uint_least32_t line) noexcept : file_(file), line_(line) {}

  const char* file_;
  std::uint_least32_t line_;
};

}  // namespace quorvel

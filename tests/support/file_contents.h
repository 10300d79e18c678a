#pragma once
// A file's bytes, read whole, for tests that compare what is on the disk.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvel::testing {

// Empty where the file cannot be opened.
inline std::string FileContents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quorvel::testing

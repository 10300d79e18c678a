#pragma once
// Cell checks for whole rows of the screen: runs of text, each in one
// attribute.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/in_process_program.h"

namespace quorvel::testing {

struct Run {
  std::string text;
  std::uint8_t attr;
};

// A run of `count` copies of the code-page-437 byte `ch`.
inline Run Repeated(std::uint8_t ch, int count, std::uint8_t attr) {
  return Run{std::string(static_cast<std::size_t>(count), static_cast<char>(ch)), attr};
}

inline std::string Cp(std::uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

// Checks the runs one after the other from `column` of `row`; returns the
// column after the last.
inline int ExpectRuns(const InProcessProgram& p, int row, int column, const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    const int length = static_cast<int>(run.text.size());
    EXPECT_EQ(p.Text(column, row, length), run.text) << "row " << row << " from column " << column;
    for (int i = 0; i < length; ++i) {
      EXPECT_EQ(p.Attr(column + i, row), run.attr)
          << "row " << row << " column " << column + i << " in \"" << run.text << '"';
    }
    column += length;
  }
  return column;
}

}  // namespace quorvel::testing

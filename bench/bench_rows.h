#pragma once
// The rows that `bash bench/run` prints as one table. A benchmark adds its
// rows to the file named by QUORVEL_BENCH_ROWS, one line each with five
// tab-separated fields: the figure, what was measured, what it was measured
// against in the same run, the ratio of the two, and the goal for that
// ratio. Without the variable nothing is written.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvel::bench {

inline void AddRow(const std::string& figure, const std::string& measured,
                   const std::string& against, double ratio, const std::string& goal) {
  const char* path = std::getenv("QUORVEL_BENCH_ROWS");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* out = std::fopen(path, "a")) {
    // Two places, or three for a ratio far below its goal.
    std::fprintf(out, "%s\t%s\t%s\t%.*f\t%s\n", figure.c_str(), measured.c_str(), against.c_str(),
                 ratio < 0.1 ? 3 : 2, ratio, goal.c_str());
    std::fclose(out);
  }
}

inline std::string Fixed(double value, int decimals, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace quorvel::bench

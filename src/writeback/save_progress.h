#pragma once
// Where the steps of a save write their progress lines: rows 1 to 10 of the
// save's screen, for a save from the editor and for a save taken up after a
// stop alike. The program's save screen is one such place; tests keep the
// lines in memory.

#include <string_view>

namespace quorvel {

class SaveProgress {
 public:
  virtual ~SaveProgress() = default;
  // At the end of the current line.
  virtual void Write(std::string_view text) = 0;
  // Bytes from RA's files (an archiver's name): shown, never obeyed.
  virtual void WriteData(std::string_view bytes) = 0;
  virtual void EndLine() = 0;
  // The current line emptied and `text` written in its place, with no line
  // end: the copy pass's row, rewritten for every area.
  virtual void Rewrite(std::string_view text) = 0;
};

}  // namespace quorvel

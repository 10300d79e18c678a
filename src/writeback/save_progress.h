#pragma once
// Where the steps of a save write their progress lines. The console's rows 1
// to 10 after F10 are one such place; a save taken up again later writes the
// same lines through the same steps.

#include <string_view>

#include "platform/console/text_console.h"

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

// The save's progress on the console, in the attribute the save has set.
class ConsoleSaveProgress final : public SaveProgress {
 public:
  explicit ConsoleSaveProgress(TextConsole& console) : console_(console) {}
  void Write(std::string_view text) override { console_.WriteText(text); }
  void WriteData(std::string_view bytes) override { console_.WriteData(bytes); }
  void EndLine() override { console_.WriteLineEnd(); }
  void Rewrite(std::string_view text) override {
    console_.MoveTo(1, console_.CursorRow());
    console_.ClearToLineEnd();
    console_.WriteText(text);
  }

 private:
  TextConsole& console_;
};

}  // namespace quorvel

#pragma once
// The save's screen, for a save from the editor and for the completion of
// an interrupted save alike: progress lines in bright white on black, and a
// console that nothing interrupts. Once begun, a save runs to its end: a
// hang-up or a termination signal is acted on afterwards, and progress
// lines for a terminal that has gone are dropped. A file base left half
// renumbered is the worst outcome.

#include "app/program_state.h"
#include "platform/failure.h"
#include "writeback/save_plan.h"
#include "writeback/save_progress.h"

namespace quorvel {

inline constexpr std::uint8_t SaveAttr = 15;  // bright white on black

// The progress lines of a save on the console, in SaveAttr from where the
// cursor stands. While one exists, the console is uninterruptible.
class SaveScreen final : public SaveProgress {
 public:
  explicit SaveScreen(TextConsole& console);
  void Write(std::string_view text) override;
  void WriteData(std::string_view bytes) override;
  void EndLine() override;
  void Rewrite(std::string_view text) override;
  // The save is done: a termination signal that came meanwhile is acted on
  // now, a Ctrl-Break dropped.
  void End() { wholeSave_.End(); }

 private:
  TextConsole& console_;
  TextConsole::Uninterruptible wholeSave_;
};

// F10's save of a plan that the checks have passed, on a cleared screen.
// Nothing once it has run to its end; else why it stopped before its first
// change, the disk as it was: that is shown as a refusal over the save's
// screen, and the editor goes on.
Problem SaveOnScreen(ProgramState& state, const PlannedSave& plan);

}  // namespace quorvel

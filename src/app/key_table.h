#pragma once
// The editor's keys, one row each: the codes that give the key, what it does
// in each pane, its action, and the lines that tell of it in the help box,
// on the key-hint row and in --help. The command loop, the help box, the
// hints and --help are all made from these rows, so that a new key is one
// row and its action.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/program_state.h"
#include "screen/help_window.h"
#include "screen/key_hints.h"
#include "writeback/save_plan.h"

namespace quorvel {

class EditorScreen;

// A key as the console delivers it: a character code, or 0 and a scan code.
struct KeyCode {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const KeyCode&) const = default;
};
constexpr KeyCode PlainKey(std::uint8_t code) { return {code, 0}; }
constexpr KeyCode ExtendedKey(std::uint8_t scan) { return {0, scan}; }
// No key gives it; it fills the unused places of a row's codes.
inline constexpr KeyCode NoKey{};

// What a key does in one pane.
enum class PaneRule : std::uint8_t {
  Acts,          // its action runs
  BellThenActs,  // one bell, then its action runs all the same
  BellOnly,      // one bell, and nothing else
  Nothing,       // nothing at all, not even a bell
};

enum class LoopEnd { None, Saved, Aborted };

// What an action works on: the program and its screen, and how the loop
// ends once the action is done.
struct KeySession {
  ProgramState& state;
  EditorScreen& screen;
  LoopEnd end = LoopEnd::None;
  std::optional<PlannedSave> plan;  // with LoopEnd::Saved: the save to run
};

// Returns the number of bells the loop rings once the action is done.
using KeyAction = int (*)(KeySession&);

// A key's entry among the keys of --help: its names in the left column and
// what it does in the right one; a line end breaks either into lines.
struct UsageLine {
  std::string_view keys;
  std::string_view text;
};

struct KeyRow {
  std::array<KeyCode, 4> codes{};  // the four arrows would fit in one row
  PaneRule left = PaneRule::Acts;
  PaneRule right = PaneRule::Acts;
  KeyAction action = nullptr;
  // What tells of the key, each where it has one. A help line or a usage
  // line may stand for a group of rows: "Arrow Keys: Move".
  HelpLine help = {};
  std::optional<KeyHint> hint = {};
  UsageLine usage = {};
  // U and R go through the changes kept and are no change themselves; after
  // every other key what it changed in the lists is kept for U.
  bool undoKey = false;
};

// The rows in the order of --help.
std::span<const KeyRow> KeyRows();
// The row of `key`; none for a key that means nothing.
const KeyRow* FindKeyRow(KeyCode key);
// What the help box and the key-hint row show, taken from the rows.
std::span<const HelpLine> HelpLines();
std::span<const KeyHint> KeyHints();

}  // namespace quorvel

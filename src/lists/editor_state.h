#pragma once
// What the editing keys act on: the two area lists, which of them is active,
// and the console that shows them and rings the bells.

#include <cstdint>

#include "lists/area_list.h"
#include "platform/console/text_console.h"

namespace quorvel {

struct EditorState {
  explicit EditorState(TextConsole& console) : Console(console) {}

  TextConsole& Console;
  AreaList OldList;
  AreaList NewList;
  std::uint8_t ActivePane = 1;  // 1 = OldList (left), 2 = NewList (right)
};

// The list the keys act on: OldList when ActivePane is 1, else NewList.
inline AreaList& ActiveList(EditorState& state) {
  return state.ActivePane == 1 ? state.OldList : state.NewList;
}
inline const AreaList& ActiveList(const EditorState& state) {
  return state.ActivePane == 1 ? state.OldList : state.NewList;
}

}  // namespace quorvel

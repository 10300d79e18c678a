#pragma once
// What the editing keys act on: the two area lists, which of them is active,
// and the console that rings the bells.

#include "areas/area_list.h"
#include "platform/console/text_console.h"

namespace quorvel {

struct EditorState : AreaLists {
  explicit EditorState(TextConsole& console) : Console(console) {}

  TextConsole& Console;
};

}  // namespace quorvel

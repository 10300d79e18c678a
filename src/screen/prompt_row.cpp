#include "screen/prompt_row.h"

namespace quorvel {

namespace {

constexpr std::uint8_t VerticalBar = 179;

}  // namespace

int PromptRow(TextConsole& console) { return console.LastRow() - 1; }

void DrawPromptRow(TextConsole& console) {
  const int row = PromptRow(console);
  console.MoveTo(1, row);
  console.CurrentAttr = PromptRowAttr;
  console.WriteChar(VerticalBar);
  console.WriteChar(VerticalBar, 79);
  console.MoveTo(2, row);
  console.CurrentAttr = PromptTextAttr;
}

}  // namespace quorvel

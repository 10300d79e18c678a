/*
 * Builds the one-line failure text by giving the cause and count their room first and the name
 * what is left.
 */
#include "screen/cannot_make_message.h"

#include "screen/cannot_save_message.h"
#include "screen/prompt_row.h"

namespace quorvel {

namespace {

constexpr std::string_view Lead = "Cannot make ";

}  // namespace

std::string CannotMakeText(std::string_view name, std::string_view cause, std::uint32_t failed, int width) {
  std::string rest = ": " + std::string(cause);
  if (failed > 1) rest += " (and " + std::to_string(failed - 1) + " more)";
  // At width 79, cause "Access denied" and 3 failures, the name gets 79 - (12 + 28) = 39 columns.
  // Signed, since a long cause can make it negative.
  const int room = width - static_cast<int>(Lead.size() + rest.size());
  const bool fits = static_cast<int>(name.size()) <= room;
  std::string text = std::string(Lead) + (fits ? std::string(name) : ShortenedPathName(name, room)) + rest;
  // Cuts the end of the text when the fixed parts alone exceed the width.
  if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text;
}

void DrawCannotMake(TextConsole& console, std::string_view name, std::string_view cause, std::uint32_t failed) {
  DrawPromptRow(console);
  // The name is a path from FILES.RA: shown, never obeyed.
  console.WriteData(CannotMakeText(name, cause, failed, PromptTextWidth(console)));
}

}  // namespace quorvel

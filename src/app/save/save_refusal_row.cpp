#include "app/save/save_refusal_row.h"

#include <string_view>

#include "screen/cannot_save_message.h"
#include "screen/prompt_row.h"

namespace quorvel {

namespace {

constexpr std::string_view Lead = "Cannot save: ";
constexpr std::string_view Ellipsis = "...";

// The reason without its closing " (DOS error n)", if it has one.
std::string WithoutDosError(const std::string& reason) {
  constexpr std::string_view Opening = " (DOS error ";
  const std::size_t at = reason.rfind(Opening);
  if (at == std::string::npos || !reason.ends_with(")")) return reason;
  return reason.substr(0, at);
}

}  // namespace

std::string FittedReason(std::string reason, std::size_t room) {
  if (reason.size() <= room) return reason;
  reason = WithoutDosError(reason);
  if (reason.size() <= room) return reason;
  if (room <= Ellipsis.size()) return std::string(Ellipsis.substr(0, room));
  const std::size_t kept = room - Ellipsis.size();
  const std::size_t head = kept / 2;
  return reason.substr(0, head) + std::string(Ellipsis) + reason.substr(reason.size() - (kept - head));
}

void ShowSaveRefusal(TextConsole& console, const Failure& refusal) {
  // A refusal with a name of its own (a path, an area) is shortened as the
  // refusal row shortens names.
  if (!refusal.name.empty() && refusal.name != "internal error:") {
    ShowCannotSave(console, refusal.name, refusal.reason);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(PromptTextWidth(console));
  const std::size_t taken = Lead.size() + (refusal.name.empty() ? 0 : refusal.name.size() + 1);
  ShowCannotSave(console, refusal.name, FittedReason(refusal.reason, width > taken ? width - taken : 0));
}

}  // namespace quorvel

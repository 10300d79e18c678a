#include "doubles/memory_console_device.h"

namespace quorvel {

void MemoryConsoleDevice::Type(std::string_view bytes) {
  for (char c : bytes) TypeByte(static_cast<std::uint8_t>(c));
}

void MemoryConsoleDevice::TypeByte(std::uint8_t code) { keys_.push_back({KeyPress{code, 0}, false}); }

void MemoryConsoleDevice::TypeExtended(std::uint8_t scan) {
  keys_.push_back({KeyPress{0, scan}, false});
}

void MemoryConsoleDevice::TypeBreak() { keys_.push_back({KeyPress{}, true}); }

void MemoryConsoleDevice::TypeResize(int rows) { keys_.push_back({KeyPress{}, false, rows}); }

std::optional<KeyPress> MemoryConsoleDevice::ReadKey() {
  if (keys_.empty()) throw KeyScriptExhausted();
  Scripted next = keys_.front();
  keys_.pop_front();
  if (next.isBreak) {
    breakNow_ = true;
    return std::nullopt;
  }
  if (next.resizeTo != 0) {
    rows_ = next.resizeTo;
    sizeChanged_ = true;
    return std::nullopt;
  }
  return next.key;
}

bool MemoryConsoleDevice::TakeSizeChange() {
  const bool changed = sizeChanged_;
  sizeChanged_ = false;
  return changed;
}

bool MemoryConsoleDevice::KeyAvailable() {
  return !keys_.empty() && !keys_.front().isBreak && keys_.front().resizeTo == 0;
}

void MemoryConsoleDevice::DropWaitingKeys() { keys_.clear(); }

bool MemoryConsoleDevice::BreakRequested() {
  if (breakNow_) {
    breakNow_ = false;
    return true;
  }
  return false;
}

bool MemoryConsoleDevice::Present(const ScreenBuffer&) {
  ++frames_;
  return !gone_;
}

void MemoryConsoleDevice::Restore(const ScreenBuffer&) { ++restores_; }

}  // namespace quorvel

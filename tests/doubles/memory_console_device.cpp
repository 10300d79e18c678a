#include "doubles/memory_console_device.h"

namespace quorvel {

void MemoryConsoleDevice::Type(std::string_view bytes) {
  for (char c : bytes) TypeByte(static_cast<std::uint8_t>(c));
}

void MemoryConsoleDevice::TypeByte(std::uint8_t code) {
  keys_.push_back({KeyPress{code, 0}, false, {}});
}

void MemoryConsoleDevice::TypeExtended(std::uint8_t scan) {
  keys_.push_back({KeyPress{0, scan}, false, {}});
}

void MemoryConsoleDevice::TypeBreak() { keys_.push_back({KeyPress{}, true, {}}); }

void MemoryConsoleDevice::Pause(std::function<void()> look) {
  keys_.push_back({KeyPress{}, false, std::move(look)});
}

KeyPress MemoryConsoleDevice::ReadKey() {
  while (!keys_.empty() && keys_.front().pause) {
    const std::function<void()> look = std::move(keys_.front().pause);
    keys_.pop_front();
    look();
  }
  if (keys_.empty()) throw KeyScriptExhausted();
  Scripted next = keys_.front();
  keys_.pop_front();
  if (next.isBreak) breakNow_ = true;
  return next.key;
}

bool MemoryConsoleDevice::KeyAvailable() {
  return !keys_.empty() && !keys_.front().isBreak && !keys_.front().pause;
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

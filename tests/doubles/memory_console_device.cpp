/*
 * Plays a script of console events from one queue, which the Type methods and Pause fill at the
 * back and ReadKey drains from the front. A key is returned as it is. A break, a suspend or a
 * resize returns no key but sets a flag, which the caller then collects through BreakRequested,
 * SuspendRequested or TakeSizeChange; asking clears the flag.
 */
#include "doubles/memory_console_device.h"

namespace quorvel {

void MemoryConsoleDevice::Type(std::string_view bytes) {
  for (char c : bytes) TypeByte(static_cast<std::uint8_t>(c));
}

void MemoryConsoleDevice::TypeByte(std::uint8_t code) {
  Scripted next;
  next.key = KeyPress{code, 0};
  keys_.push_back(next);
}

void MemoryConsoleDevice::TypeExtended(std::uint8_t scan) {
  Scripted next;
  next.key = KeyPress{0, scan};
  keys_.push_back(next);
}

void MemoryConsoleDevice::TypeBreak() {
  Scripted next;
  next.isBreak = true;
  keys_.push_back(next);
}

void MemoryConsoleDevice::TypeResize(int rows, int columns) {
  Scripted next;
  next.resizeTo = rows;
  next.resizeColumns = columns;
  keys_.push_back(next);
}

void MemoryConsoleDevice::TypeSuspend(int rowsAfter) {
  Scripted next;
  next.isSuspend = true;
  next.rowsAfterSuspend = rowsAfter;
  keys_.push_back(next);
}

void MemoryConsoleDevice::Pause(std::function<void()> look) {
  Scripted next;
  next.pause = std::move(look);
  keys_.push_back(std::move(next));
}

std::optional<KeyPress> MemoryConsoleDevice::ReadKey() {
  // Each pause is moved out and popped before it runs, so `look` may itself add to or clear the
  // queue. The emptiness check comes after, so a pause that ends the script still runs before the
  // throw.
  while (!keys_.empty() && keys_.front().pause) {
    const std::function<void()> look = std::move(keys_.front().pause);
    keys_.pop_front();
    look();
  }
  if (keys_.empty()) throw KeyScriptExhausted();
  Scripted next = keys_.front();
  keys_.pop_front();
  if (next.isBreak) {
    breakNow_ = true;
    return std::nullopt;
  }
  if (next.isSuspend) {
    suspendNow_ = true;
    rowsAfterSuspend_ = next.rowsAfterSuspend;
    return std::nullopt;
  }
  if (next.resizeTo != 0) {
    rows_ = next.resizeTo;
    if (next.resizeColumns != 0) columns_ = next.resizeColumns;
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
  // A break, suspend or resize at the front hides the keys queued behind it until ReadKey has
  // taken it.
  return !keys_.empty() && !keys_.front().isBreak && !keys_.front().isSuspend && keys_.front().resizeTo == 0 &&
         !keys_.front().pause;
}

void MemoryConsoleDevice::DropWaitingKeys() { keys_.clear(); }

bool MemoryConsoleDevice::BreakRequested() {
  if (breakNow_) {
    breakNow_ = false;
    return true;
  }
  return false;
}

bool MemoryConsoleDevice::SuspendRequested() {
  const bool requested = suspendNow_;
  suspendNow_ = false;
  return requested;
}

void MemoryConsoleDevice::Suspend(const ScreenBuffer& screen) {
  ++suspensions_;
  suspendedScreen_ = screen;
  // ReadKey only noted this height; Rows() gives the old one until the suspension itself.
  if (rowsAfterSuspend_ != 0) rows_ = rowsAfterSuspend_;
  // Continued: the display is laid out anew, as after a change of its size.
  sizeChanged_ = true;
}

bool MemoryConsoleDevice::Present(const ScreenBuffer&) {
  ++frames_;
  return !gone_;
}

void MemoryConsoleDevice::Restore(const ScreenBuffer&) { ++restores_; }

}  // namespace quorvel

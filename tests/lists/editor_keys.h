#pragma once
// Keys as the keyboard delivers them to the command loop, for scripts.

#include <cstdint>
#include <vector>

#include "doubles/memory_console_device.h"

namespace quorvel::testing {

struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  int resizeTo = 0;  // not 0: the display's new height instead of a key
  int resizeColumns = 0;  // with it, not 0: the display's new width
  bool suspend = false;  // Ctrl-Z instead of a key; resizeTo: the height once continued
};

inline constexpr Key Plain(std::uint8_t code) { return Key{code, 0}; }
inline constexpr Key Extended(std::uint8_t scan) { return Key{0, scan}; }
inline constexpr Key Resize(int rows, int columns = 0) { return Key{0, 0, rows, columns}; }
inline constexpr Key Suspend(int rowsAfter = 0) { return Key{0, 0, rowsAfter, 0, true}; }

inline constexpr Key F1 = Extended(59), F2 = Extended(60), F3 = Extended(61), F4 = Extended(62);
inline constexpr Key F5 = Extended(63), F6 = Extended(64), F7 = Extended(65), F8 = Extended(66);
inline constexpr Key F9 = Extended(67), F10 = Extended(68);
inline constexpr Key Home = Extended(71), Up = Extended(72), PgUp = Extended(73);
inline constexpr Key Left = Extended(75), Right = Extended(77), End = Extended(79);
inline constexpr Key Down = Extended(80), PgDn = Extended(81), Ins = Extended(82), Del = Extended(83);
inline constexpr Key Backspace = Plain(8), Tab = Plain(9), Enter = Plain(13), Esc = Plain(27),
                     Space = Plain(32), Plus = Plain('+');

inline void TypeKeys(MemoryConsoleDevice& device, const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (key.suspend) {
      device.TypeSuspend(key.resizeTo);
    } else if (key.resizeTo != 0) {
      device.TypeResize(key.resizeTo, key.resizeColumns);
    } else if (key.code == 0) {
      device.TypeExtended(key.scan);
    } else {
      device.TypeByte(key.code);
    }
  }
}

}  // namespace quorvel::testing

#pragma once
// Turns the bytes a terminal sends into the keys the DOS keyboard services
// would report: escape sequences of the cursor and function keys become code 0
// with their PC scan code, UTF-8 becomes code-page-437 bytes, Backspace is 8
// and Enter 13 whatever the terminal sends for them.
//
// The decoder is pure: it is fed bytes with the time they arrived and told
// when time has passed, so that a lone Esc can be told from the start of a
// sequence without any real waiting in tests.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_device.h"
#include "platform/console/pc_keys.h"

namespace quorvel {

// Ctrl-C in raw mode: the decoder delivers it as an ordinary key with this
// code; the terminal device turns it into a break request.
inline constexpr std::uint8_t CtrlCCode = 3;
// Ctrl-Z in raw mode, delivered likewise; the device turns it into a request
// to suspend.
inline constexpr std::uint8_t CtrlZCode = 26;

// How long an Esc waits for the rest of a key's sequence when ESCDELAY does
// not say. A terminal sends a sequence in one write, but over ssh or a loaded
// link its bytes can arrive tens of milliseconds apart; a person does not
// type Esc and another key within this, and still sees the Esc at once.
inline constexpr std::chrono::milliseconds DefaultEscWait{100};
// The longest wait that ESCDELAY can ask for.
inline constexpr std::chrono::milliseconds LongestEscWait{10000};

// The wait of an Esc that the environment variable ESCDELAY asks for, as
// curses programs read it: its value in milliseconds when that is a whole
// number from 0 to 10000 (digits only), else DefaultEscWait. `escDelay` is
// the variable's value, null when it is not set.
std::chrono::milliseconds EscWaitFromEscDelay(const char* escDelay);

// The time the key reader goes by: when bytes arrived, and whether the wait
// for the rest of an escape sequence is over. The program reads the steady
// clock; a test sets the time itself.
class KeyClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~KeyClock() = default;
  virtual TimePoint Now() const = 0;
};

class SteadyKeyClock final : public KeyClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

// A byte sequence a terminal sends for a key, e.g. from its terminfo entry.
struct KeySequence {
  std::string bytes;
  KeyPress key;
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // `terminalSequences`: the terminal's own key sequences (terminfo). They
  // are matched before the built-in ones, which cover xterm, screen, tmux,
  // rxvt and the Linux console. Entries that do not start with Esc are
  // ignored: a terminal whose cursor-left is Backspace must not lose
  // Backspace. `escWait`: how long an Esc waits for the rest of a sequence
  // (negative counts as 0).
  explicit KeyDecoder(std::vector<KeySequence> terminalSequences = {},
                      std::chrono::milliseconds escWait = DefaultEscWait);

  std::chrono::milliseconds escWait() const { return escWait_; }

  // Bytes that arrived together at `now`. They are one arrival: the wait of
  // an Esc among them never runs out before the bytes after it are taken,
  // so a whole sequence in one read is one key even with a wait of 0.
  void Feed(std::string_view bytes, Clock::time_point now);
  // Once the time of Deadline() has come: a lone Esc becomes the Esc key, an
  // unfinished sequence or UTF-8 character is dropped.
  void Expire(Clock::time_point now);
  // When Expire has work to do, while bytes wait for the rest of a sequence:
  // escWait() after an Esc, DefaultEscWait after the start of a UTF-8
  // character.
  std::optional<Clock::time_point> Deadline() const;

  bool HasKey() const { return !keys_.empty(); }
  KeyPress TakeKey();
  // Drops decoded keys and any unfinished sequence.
  void Clear();

 private:
  void Process(std::uint8_t byte, Clock::time_point now);
  void Plain(std::uint8_t byte);
  void FinishEscape();
  void FinishUtf8();
  void Emit(KeyPress key) { keys_.push_back(key); }

  std::vector<KeySequence> terminalSequences_;
  std::chrono::milliseconds escWait_;
  std::deque<KeyPress> keys_;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
  std::size_t utf8Length_ = 0;
  Clock::time_point pendingSince_{};
};

}  // namespace quorvel

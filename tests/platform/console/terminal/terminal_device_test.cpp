// The terminal device's key reading on a pipe, timed by a clock the test
// sets: whether an Esc stands alone or starts a sequence is decided by that
// clock alone, however long the test really takes between its writes.

#include "platform/console/terminal/terminal_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<KeyPress>;

constexpr KeyPress EscKey{27, 0};

class SetKeyClock final : public KeyClock {
 public:
  TimePoint Now() const override { return now; }
  // Far from the clock's zero, as the steady clock is on a running machine.
  TimePoint now = TimePoint{} + 24h;
};

// A device reading keys from a pipe; its screen goes to /dev/null.
class PipedTerminal {
 public:
  explicit PipedTerminal(TerminalCapabilities capabilities = {}, const KeyClock* keyClock = nullptr) {
    EXPECT_EQ(pipe(ends_), 0);
    screen_ = open("/dev/null", O_WRONLY);
    device_.emplace(ends_[0], screen_, std::move(capabilities), keyClock != nullptr ? *keyClock : clock);
  }
  ~PipedTerminal() {
    device_.reset();
    close(ends_[0]);
    close(ends_[1]);
    close(screen_);
  }
  PipedTerminal(const PipedTerminal&) = delete;
  PipedTerminal& operator=(const PipedTerminal&) = delete;

  // What the terminal sends; a write to a pipe is there to read at once.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Every key the device has by now, without waiting.
  Keys AvailableKeys() {
    Keys keys;
    while (device().KeyAvailable()) keys.push_back(*device().ReadKey());
    return keys;
  }

  TerminalDevice& device() { return *device_; }

  SetKeyClock clock;

 private:
  int ends_[2] = {-1, -1};
  int screen_ = -1;
  std::optional<TerminalDevice> device_;
};

TEST(TerminalDeviceKeys, ALoneEscComesWhenTheWaitIsOverByTheClock) {
  PipedTerminal terminal;
  terminal.Type("\x1b");
  EXPECT_EQ(terminal.AvailableKeys(), Keys{});
  terminal.clock.now += DefaultEscWait - 1ms;
  EXPECT_EQ(terminal.AvailableKeys(), Keys{});
  terminal.clock.now += 1ms;
  EXPECT_EQ(terminal.AvailableKeys(), Keys{EscKey});

  // ReadKey ends the wait by itself: no further byte is needed.
  terminal.Type("\x1b");
  EXPECT_EQ(terminal.AvailableKeys(), Keys{});
  terminal.clock.now += DefaultEscWait;
  EXPECT_EQ(terminal.device().ReadKey(), EscKey);
  EXPECT_EQ(terminal.AvailableKeys(), Keys{});
}

TEST(TerminalDeviceKeys, TheRestOfASequenceCountsOnlyWithinTheWait) {
  struct Case {
    std::chrono::milliseconds wait;  // the capabilities' Esc wait (ESCDELAY)
    std::chrono::milliseconds restAfter;
    Keys keys;
  };
  const Keys apart{EscKey, KeyPress{'[', 0}, KeyPress{'A', 0}};
  const Case cases[] = {
      {DefaultEscWait, 0ms, {KeyPress{0, ScanUp}}},
      {DefaultEscWait, 60ms, {KeyPress{0, ScanUp}}},
      {DefaultEscWait, DefaultEscWait - 1ms, {KeyPress{0, ScanUp}}},
      {DefaultEscWait, DefaultEscWait, apart},
      {10ms, 60ms, apart},
      {10ms, 9ms, {KeyPress{0, ScanUp}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wait " + std::to_string(c.wait.count()) + " ms, the rest " + std::to_string(c.restAfter.count()) +
                 " ms after the Esc");
    TerminalCapabilities capabilities;
    capabilities.escWait = c.wait;
    PipedTerminal terminal(capabilities);
    terminal.Type("\x1b");
    EXPECT_EQ(terminal.AvailableKeys(), Keys{});
    terminal.clock.now += c.restAfter;
    terminal.Type("[A");
    EXPECT_EQ(terminal.AvailableKeys(), c.keys);
  }
  // A wait of 0: an Esc by itself at once, a sequence read whole still one key.
  TerminalCapabilities capabilities;
  capabilities.escWait = 0ms;
  PipedTerminal terminal(capabilities);
  terminal.Type("\x1b");
  EXPECT_EQ(terminal.AvailableKeys(), Keys{EscKey});
  terminal.Type("\x1b[B");
  EXPECT_EQ(terminal.AvailableKeys(), (Keys{KeyPress{0, ScanDown}}));
}

// A clock that has moved on by 40 ms each time it is looked at, as on a
// machine so loaded that the program reads the clock long after a key's
// bytes came: the wait for the rest of the Esc's sequence still has 20 ms to
// run when it starts, and the clock is past its end when the rest is read.
// The rest, which ended the wait, counts as within it.
class CrawlingKeyClock final : public KeyClock {
 public:
  TimePoint Now() const override { return now += 40ms; }
  mutable TimePoint now = TimePoint{} + 24h;
};

TEST(TerminalDeviceKeys, BytesThatEndTheWaitCountAsWithinItHoweverLateTheClockIsRead) {
  CrawlingKeyClock crawling;
  PipedTerminal terminal({}, &crawling);
  terminal.Type("\x1b");
  EXPECT_EQ(terminal.AvailableKeys(), Keys{});
  terminal.Type("[A");
  EXPECT_EQ(terminal.device().ReadKey(), (KeyPress{0, ScanUp}));
}

// While the program works without reading keys, a typed Ctrl-C is looked for
// at most every 20 ms of the clock.
TEST(TerminalDeviceKeys, ATypedCtrlCIsLookedForOnlyOnceTheCheckIntervalHasPassed) {
  PipedTerminal terminal;
  terminal.Type("\x03");
  EXPECT_TRUE(terminal.device().BreakRequested());
  terminal.Type("\x03");
  terminal.clock.now += 19ms;
  EXPECT_FALSE(terminal.device().BreakRequested()) << "looked again too soon";
  terminal.clock.now += 1ms;
  EXPECT_TRUE(terminal.device().BreakRequested());
  EXPECT_FALSE(terminal.device().BreakRequested());
}

}  // namespace
}  // namespace quorvel

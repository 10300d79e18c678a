#include "platform/console/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/terminal/terminal_device.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;
using Keys = std::vector<KeyPress>;

KeyPress Ext(std::uint8_t scan) { return KeyPress{0, scan}; }
KeyPress Ch(std::uint8_t code) { return KeyPress{code, 0}; }

Keys TakeAll(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

// Feeds the bytes in one piece, as a terminal sends a key, then lets the
// Esc wait run out.
Keys Decode(const std::string& bytes, std::vector<KeySequence> terminal = {}) {
  KeyDecoder decoder(std::move(terminal));
  const Clock::time_point start{};
  decoder.Feed(bytes, start);
  decoder.Expire(start + DefaultEscWait);
  return TakeAll(decoder);
}

std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x" + std::to_string(c) + " ";
    } else {
      out += static_cast<char>(c);
      out += ' ';
    }
  }
  return out;
}

struct Case {
  const char* bytes;
  Keys keys;
};

void ExpectDecodes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << Show(c.bytes);
  }
}

TEST(KeyDecoder, SequencesOfXtermAndItsTerminfo) {
  ExpectDecodes({
      {"\x1b[A", {Ext(ScanUp)}},       {"\x1b[B", {Ext(ScanDown)}},     {"\x1b[C", {Ext(ScanRight)}},
      {"\x1b[D", {Ext(ScanLeft)}},     {"\x1bOA", {Ext(ScanUp)}},       {"\x1bOB", {Ext(ScanDown)}},
      {"\x1bOC", {Ext(ScanRight)}},    {"\x1bOD", {Ext(ScanLeft)}},     {"\x1b[H", {Ext(ScanHome)}},
      {"\x1b[F", {Ext(ScanEnd)}},      {"\x1bOH", {Ext(ScanHome)}},     {"\x1bOF", {Ext(ScanEnd)}},
      {"\x1bOP", {Ext(59)}},           {"\x1bOQ", {Ext(60)}},           {"\x1bOR", {Ext(61)}},
      {"\x1bOS", {Ext(62)}},           {"\x1b[15~", {Ext(63)}},         {"\x1b[17~", {Ext(64)}},
      {"\x1b[18~", {Ext(65)}},         {"\x1b[19~", {Ext(66)}},         {"\x1b[20~", {Ext(67)}},
      {"\x1b[21~", {Ext(68)}},         {"\x1b[2~", {Ext(ScanIns)}},     {"\x1b[3~", {Ext(ScanDel)}},
      {"\x1b[5~", {Ext(ScanPgUp)}},    {"\x1b[6~", {Ext(ScanPgDn)}},
  });
}

TEST(KeyDecoder, SequencesOfTmuxScreenRxvtAndTheLinuxConsole) {
  ExpectDecodes({
      // tmux and screen: Home and End as VT220 keys
      {"\x1b[1~", {Ext(ScanHome)}},
      {"\x1b[4~", {Ext(ScanEnd)}},
      // rxvt
      {"\x1b[7~", {Ext(ScanHome)}},
      {"\x1b[8~", {Ext(ScanEnd)}},
      {"\x1b[11~", {Ext(59)}},
      {"\x1b[12~", {Ext(60)}},
      {"\x1b[13~", {Ext(61)}},
      {"\x1b[14~", {Ext(62)}},
      // Linux console: F1 to F5
      {"\x1b[[A", {Ext(59)}},
      {"\x1b[[B", {Ext(60)}},
      {"\x1b[[C", {Ext(61)}},
      {"\x1b[[D", {Ext(62)}},
      {"\x1b[[E", {Ext(63)}},
  });
}

TEST(KeyDecoder, ModifiedKeysGiveThePlainKey) {
  ExpectDecodes({
      {"\x1b[1;5A", {Ext(ScanUp)}},
      {"\x1b[1;2H", {Ext(ScanHome)}},
      {"\x1b[1;3P", {Ext(59)}},
      {"\x1b[3;5~", {Ext(ScanDel)}},
      {"\x1b[21;2~", {Ext(68)}},
      {"\x1bO5D", {Ext(ScanLeft)}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  ExpectDecodes({
      {"\x1b[25~", {}},          // F13
      {"\x1b[23~x", {Ch('x')}},  // F11, then a key
      {"\x1b[Z", {}},            // Shift-Tab
      {"\x1b[?1;2c", {}},        // a terminal's answer
      {"\x1b[200~", {}},         // bracketed paste start
      {"\x1b[[Z", {}},
      {"\x1bOx", {}},            // keypad in application mode
      {"\x1b[2;5X", {}},
      {"\x1b[1;5Aq", {Ext(ScanUp), Ch('q')}},
  });
}

TEST(KeyDecoder, PlainBytes) {
  ExpectDecodes({
      {"a", {Ch('a')}},
      {" ", {Ch(' ')}},
      {"~", {Ch('~')}},
      {"\t", {Ch(9)}},
      {"\x7f", {Ch(8)}},
      {"\x08", {Ch(8)}},
      {"\r", {Ch(13)}},
      {"\n", {Ch(13)}},
      {"\x03", {Ch(CtrlCCode)}},
      {"\x13\x11\x01\x04\x06", {Ch(19), Ch(17), Ch(1), Ch(4), Ch(6)}},
      {"ab\x1b[B" "c", {Ch('a'), Ch('b'), Ext(ScanDown), Ch('c')}},
  });
}

TEST(KeyDecoder, Utf8BecomesCp437) {
  ExpectDecodes({
      {"\xC3\xA9", {Ch(130)}},       // é
      {"\xC3\x87", {Ch(128)}},       // Ç
      {"\xE2\x96\x91", {Ch(176)}},   // ░
      {"\xC2\xA0", {Ch(255)}},       // no-break space
      {"\xE2\x82\xAC", {}},          // € has no CP437 byte
      {"\xE2\x98\xBA", {}},          // ☺ would be Ctrl-A
      {"\xF0\x9F\x98\x80z", {Ch('z')}},
      {"\xC3z", {Ch('z')}},          // a broken character is dropped
      {"\xFFz", {Ch('z')}},
  });
}

TEST(KeyDecoder, LoneEscComesAfterTheWaitAndNotBefore) {
  for (const std::chrono::milliseconds wait : {DefaultEscWait, 10ms, 1ms, 250ms}) {
    SCOPED_TRACE(std::to_string(wait.count()) + " ms");
    KeyDecoder decoder({}, wait);
    EXPECT_EQ(decoder.escWait(), wait);
    const Clock::time_point start{};
    decoder.Feed("\x1b", start);
    EXPECT_FALSE(decoder.HasKey());
    ASSERT_TRUE(decoder.Deadline().has_value());
    EXPECT_EQ(*decoder.Deadline(), start + wait);
    decoder.Expire(start + wait - 1ms);
    EXPECT_FALSE(decoder.HasKey());
    decoder.Expire(start + wait);
    EXPECT_EQ(TakeAll(decoder), Keys{Ch(27)});
    EXPECT_FALSE(decoder.Deadline().has_value());
  }
}

// ESCDELAY as curses programs take it: a whole number of milliseconds from 0
// to 10000, digits only; anything else, or no variable, is the default wait.
TEST(KeyDecoder, TheEscWaitOfEscDelay) {
  struct EscDelayCase {
    const char* value;
    std::chrono::milliseconds wait;
  };
  const EscDelayCase cases[] = {
      {nullptr, 100ms}, {"", 100ms},       {"abc", 100ms},    {"-1", 100ms},
      {"10001", 100ms}, {"0", 0ms},        {"250", 250ms},    {"10000", 10000ms},
      {"007", 7ms},     {"+5", 100ms},     {" 5", 100ms},     {"5 ", 100ms},
      {"5ms", 100ms},   {"2.5", 100ms},    {"99999999999999999999", 100ms},
  };
  for (const EscDelayCase& c : cases) {
    EXPECT_EQ(EscWaitFromEscDelay(c.value), c.wait) << (c.value != nullptr ? c.value : "(not set)");
  }
  EXPECT_EQ(KeyDecoder().escWait(), DefaultEscWait);
}

// The rest of a sequence 60 ms after its Esc, as a loaded link delivers it:
// one key under the default wait, the Esc and two plain bytes under a wait
// of 10 ms. Bytes that come together are one key whatever the wait, 0 too.
TEST(KeyDecoder, ASplitSequenceIsOneKeyOnlyWithinTheWait) {
  struct SplitCase {
    std::chrono::milliseconds wait;
    std::chrono::milliseconds gap;  // 0: the whole sequence in one read
    Keys keys;
  };
  const Keys apart{Ch(27), Ch('['), Ch('A')};
  const SplitCase cases[] = {
      {DefaultEscWait, 60ms, {Ext(ScanUp)}}, {DefaultEscWait, 99ms, {Ext(ScanUp)}},
      {DefaultEscWait, 100ms, apart},        {10ms, 60ms, apart},
      {10ms, 9ms, {Ext(ScanUp)}},            {0ms, 0ms, {Ext(ScanUp)}},
      {0ms, 1ms, apart},                     {250ms, 200ms, {Ext(ScanUp)}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("wait " + std::to_string(c.wait.count()) + " ms, gap " + std::to_string(c.gap.count()) + " ms");
    KeyDecoder decoder({}, c.wait);
    const Clock::time_point start{};
    if (c.gap == 0ms) {
      decoder.Feed("\x1b[A", start);
    } else {
      decoder.Feed("\x1b", start);
      decoder.Expire(start + c.gap - 1ms);  // the wait as the reader times it
      decoder.Feed("[A", start + c.gap);
    }
    decoder.Expire(start + c.gap);
    EXPECT_EQ(TakeAll(decoder), c.keys);
  }
  // ESCDELAY is the wait of an Esc: the rest of a UTF-8 character still has
  // the default wait.
  KeyDecoder decoder({}, 0ms);
  decoder.Feed("\xC3", Clock::time_point{});
  decoder.Expire(Clock::time_point{} + 60ms);
  decoder.Feed("\xA9", Clock::time_point{} + 60ms);
  EXPECT_EQ(TakeAll(decoder), Keys{Ch(130)});
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheWait) {
  KeyDecoder decoder;
  const Clock::time_point start{};
  decoder.Feed("\x1b[", start);
  decoder.Feed("1", start + std::chrono::milliseconds(5));
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("~", start + std::chrono::milliseconds(10));
  EXPECT_EQ(TakeAll(decoder), Keys{Ext(ScanHome)});
}

TEST(KeyDecoder, EscAroundSequences) {
  ExpectDecodes({
      {"\x1b\x1b[A", {Ch(27), Ext(ScanUp)}},   // Esc, then a sequence
      {"\x1b\x1b", {Ch(27), Ch(27)}},
      {"\x1by", {Ch(27), Ch('y')}},             // Esc, then a key typed at once
      {"\x1b[\x1b[B", {Ext(ScanDown)}},         // a broken sequence, then a whole one
      {"\x1b[", {}},                            // unfinished: dropped at the timeout
  });
  // Bytes that come after the wait start afresh: the Esc stands alone.
  KeyDecoder decoder;
  const Clock::time_point start{};
  decoder.Feed("\x1b", start);
  decoder.Feed("[A", start + std::chrono::milliseconds(100));
  EXPECT_EQ(TakeAll(decoder), (Keys{Ch(27), Ch('['), Ch('A')}));
}

TEST(KeyDecoder, TerminalSequencesComeFirstAndNeedAnEsc) {
  const std::vector<KeySequence> terminal = {
      {"\x1b[1~", Ext(ScanIns)},  // a terminal whose Find key we take as Ins
      {"\x1b[M", Ext(ScanF10)},
      {"\x08", Ext(ScanLeft)},    // cursor-left as Backspace: ignored
  };
  EXPECT_EQ(Decode("\x1b[1~", terminal), Keys{Ext(ScanIns)});
  EXPECT_EQ(Decode("\x1b[M", terminal), Keys{Ext(ScanF10)});
  EXPECT_EQ(Decode("\x08", terminal), Keys{Ch(8)});
  EXPECT_EQ(Decode("\x1b[4~", terminal), Keys{Ext(ScanEnd)});
}

TEST(KeyDecoder, ClearDropsKeysAndUnfinishedSequences) {
  KeyDecoder decoder;
  decoder.Feed("ab\x1b[", Clock::time_point{});
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Deadline().has_value());
  decoder.Feed("A", Clock::time_point{});
  EXPECT_EQ(TakeAll(decoder), Keys{Ch('A')});
}

// Every key sequence in the terminfo entries of the supported terminals
// decodes to its key, with and without the entry's own table.
TEST(KeyDecoder, TerminfoEntriesOfTheSupportedTerminals) {
  const char* saved = std::getenv("TERM");
  const std::string savedTerm = saved ? saved : "";
  for (const char* term : {"xterm", "xterm-256color", "screen-256color", "tmux-256color", "linux"}) {
    setenv("TERM", term, 1);
    const TerminalCapabilities capabilities = ReadTerminalCapabilities();
    // F1-F10, Home, End, the four arrows, Ins, Del, PgUp, PgDn
    EXPECT_EQ(capabilities.keys.size(), 20u) << term;
    EXPECT_EQ(capabilities.colours >= 16, std::string(term).find("256") != std::string::npos) << term;
    for (const KeySequence& sequence : capabilities.keys) {
      EXPECT_EQ(Decode(sequence.bytes), Keys{sequence.key}) << term << ": " << Show(sequence.bytes);
      EXPECT_EQ(Decode(sequence.bytes, capabilities.keys), Keys{sequence.key}) << term;
    }
  }
  if (saved) {
    setenv("TERM", savedTerm.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace quorvel

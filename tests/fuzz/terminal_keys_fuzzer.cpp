// The key decoder on bytes as a terminal might send them, in chunks and at
// times chosen by the input, with a wait for the rest of a sequence chosen
// by it too (as ESCDELAY sets it). Two decoders take the same bytes at the
// same times, one in the input's chunks and one byte by byte: under a wait
// above 0 the keys must not depend on how the bytes were split into reads
// (with no wait at all, each read is an arrival of its own). Besides: a control byte
// (Ctrl-C among them) always comes out as its key at once, whatever was
// pending; a printable byte with nothing pending is that key; no key is
// made of nothing (never more keys than bytes); every key is one the
// decoder can mean; and once the wait is over nothing stays pending.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_require.h"
#include "platform/console/pc_keys.h"
#include "platform/console/terminal/terminal_keys.h"

namespace {

using quorvel::KeyDecoder;
using quorvel::KeyPress;
using quorvel::KeySequence;
using Clock = KeyDecoder::Clock;

// The scan codes of the keys the terminal's own sequences stand for here:
// none of them is a built-in key's.
constexpr std::uint8_t TerminalScanBase = 0xF0;

bool IsBuiltInScan(std::uint8_t scan) {
  using namespace quorvel;
  if (scan == 3) return true;  // Ctrl-@
  if (scan >= ScanF1 && scan <= ScanF10) return true;
  switch (scan) {
    case ScanHome: case ScanUp: case ScanPgUp: case ScanLeft: case ScanRight:
    case ScanEnd: case ScanDown: case ScanPgDn: case ScanIns: case ScanDel:
      return true;
    default:
      return false;
  }
}

bool IsMeaningfulKey(KeyPress key, std::size_t terminalSequences) {
  if (key.code != 0) return key.scan == 0;
  if (key.scan >= TerminalScanBase) return key.scan < TerminalScanBase + terminalSequences;
  return IsBuiltInScan(key.scan);
}

// The key a control byte gives by itself.
KeyPress ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 8: case 127: return KeyPress{8, 0};
    case 10: case 13: return KeyPress{13, 0};
    case 0: return KeyPress{0, 3};
    default: return KeyPress{byte, 0};
  }
}

struct Pair {
  KeyDecoder chunked;
  KeyDecoder byByte;
  std::vector<KeyPress> chunkedKeys;
  std::vector<KeyPress> byByteKeys;
  std::size_t bytesFed = 0;
  std::size_t keysMade = 0;  // by `chunked`, taken or still queued, since the last Clear
  // With no wait, bytes fed one at a time are arrivals apart.
  bool splitMatters;

  Pair(const std::vector<KeySequence>& sequences, std::chrono::milliseconds escWait)
      : chunked(sequences, escWait), byByte(sequences, escWait), splitMatters(chunked.escWait().count() == 0) {}

  void Take() {
    while (chunked.HasKey()) chunkedKeys.push_back(chunked.TakeKey());
    while (byByte.HasKey()) byByteKeys.push_back(byByte.TakeKey());
    if (!splitMatters) FUZZ_REQUIRE(chunkedKeys == byByteKeys);
  }
  void Feed(const std::string& bytes, Clock::time_point now) {
    // FUZZ_TRACE=1: each read and its time on stderr.
    if (std::getenv("FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "feed at %lld:", static_cast<long long>(now.time_since_epoch().count()));
      for (const char c : bytes) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
      std::fprintf(stderr, "\n");
    }
    chunked.Feed(bytes, now);
    // An empty read is an arrival too: the wait may be over.
    if (bytes.empty()) byByte.Feed(bytes, now);
    for (const char c : bytes) byByte.Feed(std::string(1, c), now);
    bytesFed += bytes.size();
  }
  void Check(std::size_t terminalSequences) {
    if (!splitMatters) FUZZ_REQUIRE(chunked.Deadline() == byByte.Deadline());
    const std::size_t before = chunkedKeys.size();
    Take();
    keysMade += chunkedKeys.size() - before;
    FUZZ_REQUIRE(keysMade <= bytesFed);
    for (std::size_t i = before; i < chunkedKeys.size(); ++i) {
      FUZZ_REQUIRE(IsMeaningfulKey(chunkedKeys[i], terminalSequences));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<KeySequence> sequences;
  const std::size_t sequenceCount = input.ConsumeIntegralInRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < sequenceCount; ++i) {
    KeySequence sequence;
    sequence.bytes = "\x1b" + input.ConsumeRandomLengthString(6);
    sequence.key = KeyPress{0, static_cast<std::uint8_t>(TerminalScanBase + i)};
    sequences.push_back(sequence);
  }

  // Mostly a wait of a few milliseconds to a few hundred, sometimes none or
  // one of seconds; a negative one counts as none.
  const int waitChoice = input.ConsumeIntegralInRange<int>(0, 7);
  const auto escWait = std::chrono::milliseconds(
      waitChoice == 0 ? input.ConsumeIntegralInRange<int>(-5, 0)
                      : waitChoice == 1 ? input.ConsumeIntegralInRange<int>(0, 10000)
                                        : input.ConsumeIntegralInRange<int>(1, 300));
  Pair pair(sequences, escWait);
  FUZZ_REQUIRE(pair.chunked.escWait() == std::max(escWait, std::chrono::milliseconds(0)));
  Clock::time_point now{};
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        pair.Feed(input.ConsumeRandomLengthString(24), now);
        break;
      case 1:
        now += std::chrono::microseconds(input.ConsumeIntegralInRange<int>(0, 200000));
        break;
      case 2:
        // Just before the wait is over, or just as it is.
        if (const auto deadline = pair.chunked.Deadline(); deadline && *deadline > now) {
          now = input.ConsumeBool() ? *deadline - std::chrono::nanoseconds(1) : *deadline;
        }
        break;
      case 3: {
        const auto deadline = pair.chunked.Deadline();
        pair.chunked.Expire(now);
        pair.byByte.Expire(now);
        if (deadline && now >= *deadline) FUZZ_REQUIRE(!pair.chunked.Deadline());
        if (deadline && now < *deadline) FUZZ_REQUIRE(pair.chunked.Deadline() == deadline);
        break;
      }
      case 4:
        pair.Check(sequences.size());
        break;
      case 5:
        pair.Check(sequences.size());
        pair.chunked.Clear();
        pair.byByte.Clear();
        FUZZ_REQUIRE(!pair.chunked.HasKey() && !pair.chunked.Deadline());
        pair.keysMade = 0;
        pair.bytesFed = 0;
        break;
      case 6: {
        // A control byte, Esc aside: its key comes out now, last.
        static constexpr std::uint8_t Controls[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                    22, 23, 24, 25, 26, 28, 29, 30, 31, 127};
        const std::uint8_t byte = input.PickValueInArray(Controls);
        pair.Check(sequences.size());
        const std::size_t before = pair.chunkedKeys.size();
        pair.Feed(std::string(1, static_cast<char>(byte)), now);
        pair.Check(sequences.size());
        FUZZ_REQUIRE(pair.chunkedKeys.size() > before);
        FUZZ_REQUIRE(pair.chunkedKeys.back() == ControlKey(byte));
        FUZZ_REQUIRE(!pair.chunked.Deadline());
        break;
      }
      case 7: {
        // A printable byte with nothing pending is that key, at once.
        const auto byte = static_cast<std::uint8_t>(input.ConsumeIntegralInRange<int>(0x20, 0x7E));
        pair.Check(sequences.size());
        if (pair.chunked.Deadline()) break;
        const std::size_t before = pair.chunkedKeys.size();
        pair.Feed(std::string(1, static_cast<char>(byte)), now);
        pair.Check(sequences.size());
        FUZZ_REQUIRE(pair.chunkedKeys.size() == before + 1);
        FUZZ_REQUIRE(pair.chunkedKeys.back() == (KeyPress{byte, 0}));
        break;
      }
    }
  }
  // Once the wait is over, nothing is left pending.
  for (KeyDecoder* decoder : {&pair.chunked, &pair.byByte}) {
    if (const auto deadline = decoder->Deadline()) decoder->Expire(*deadline);
  }
  FUZZ_REQUIRE(!pair.chunked.Deadline() && !pair.byByte.Deadline());
  pair.Check(sequences.size());
  return 0;
}

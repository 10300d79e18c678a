#include "platform/console/terminal/terminal_keys.h"

#include <algorithm>
#include <utility>

#include "platform/console/cp437.h"

namespace quorvel {

namespace {

constexpr std::uint8_t Esc = 0x1B;
// Longer than any key sequence; a run-away sequence is dropped here.
constexpr std::size_t MaxSequenceLength = 32;

constexpr KeyPress Extended(std::uint8_t scan) { return KeyPress{0, scan}; }

// The key of a final byte that names it by itself: the cursor keys, Home and
// End (ESC [ x and ESC O x), and F1 to F4 (ESC O P .. S).
std::optional<KeyPress> KeyOfFinal(char final) {
  switch (final) {
    case 'A': return Extended(ScanUp);
    case 'B': return Extended(ScanDown);
    case 'C': return Extended(ScanRight);
    case 'D': return Extended(ScanLeft);
    case 'H': return Extended(ScanHome);
    case 'F': return Extended(ScanEnd);
    case 'P': return Extended(ScanF1);
    case 'Q': return Extended(ScanF1 + 1);
    case 'R': return Extended(ScanF1 + 2);
    case 'S': return Extended(ScanF1 + 3);
    default: return std::nullopt;
  }
}

// ESC [ n ~ in its VT220, rxvt and Linux-console forms.
std::optional<KeyPress> KeyOfTilde(int n) {
  switch (n) {
    case 1: case 7: return Extended(ScanHome);
    case 2: return Extended(ScanIns);
    case 3: return Extended(ScanDel);
    case 4: case 8: return Extended(ScanEnd);
    case 5: return Extended(ScanPgUp);
    case 6: return Extended(ScanPgDn);
    case 11: case 12: case 13: case 14: case 15:
      return Extended(static_cast<std::uint8_t>(ScanF1 + (n - 11)));  // F1 .. F5
    case 17: case 18: case 19: case 20: case 21:
      return Extended(static_cast<std::uint8_t>(ScanF1 + 5 + (n - 17)));  // F6 .. F10
    default: return std::nullopt;
  }
}

bool IsParameterText(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return false;
  }
  return true;
}

// The first parameter of a sequence as a number; -1 when there is none.
int FirstParameter(std::string_view parameters) {
  int value = -1;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
    if (value > 1000) return 1000;
  }
  return value;
}

// A complete ESC [ ... or ESC O ... sequence: its key, if it is one we know.
// A modifier (ESC [ 1 ; 5 A, ESC [ 3 ; 2 ~) gives the plain key.
std::optional<KeyPress> BuiltInKey(std::string_view sequence) {
  const char introducer = sequence[1];
  const char final = sequence.back();
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (introducer == '[' && parameters.size() == 1 && parameters[0] == '[') {
    // Linux console: ESC [ [ A .. E are F1 .. F5.
    if (final >= 'A' && final <= 'E') return Extended(static_cast<std::uint8_t>(ScanF1 + (final - 'A')));
    return std::nullopt;
  }
  if (!IsParameterText(parameters)) return std::nullopt;
  const int first = FirstParameter(parameters);
  if (introducer == 'O') return KeyOfFinal(final);
  if (final == '~') return KeyOfTilde(first);
  if (first <= 1) return KeyOfFinal(final);
  return std::nullopt;
}

std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::chrono::milliseconds EscWaitFromEscDelay(const char* escDelay) {
  if (escDelay == nullptr || *escDelay == '\0') return DefaultEscWait;
  long long value = 0;
  for (const char* c = escDelay; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return DefaultEscWait;
    value = value * 10 + (*c - '0');
    if (value > LongestEscWait.count()) return DefaultEscWait;
  }
  return std::chrono::milliseconds(value);
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminalSequences, std::chrono::milliseconds escWait)
    : escWait_(std::max(escWait, std::chrono::milliseconds(0))) {
  for (KeySequence& sequence : terminalSequences) {
    if (sequence.bytes.size() >= 2 && static_cast<std::uint8_t>(sequence.bytes[0]) == Esc) {
      terminalSequences_.push_back(std::move(sequence));
    }
  }
}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  // Bytes that come after the wait was over start afresh.
  Expire(now);
  for (char c : bytes) Process(static_cast<std::uint8_t>(c), now);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  // ESCDELAY is the wait of an Esc; the rest of a UTF-8 character, split
  // across two reads, is waited for as long as by default.
  const bool escape = static_cast<std::uint8_t>(pending_[0]) == Esc;
  return pendingSince_ + (escape ? escWait_ : DefaultEscWait);
}

void KeyDecoder::Expire(Clock::time_point now) {
  if (pending_.empty() || now < *Deadline()) return;
  if (pending_.size() == 1 && static_cast<std::uint8_t>(pending_[0]) == Esc) Emit(KeyPress{Esc, 0});
  pending_.clear();
}

KeyPress KeyDecoder::TakeKey() {
  KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  pending_.clear();
}

void KeyDecoder::Plain(std::uint8_t byte) {
  switch (byte) {
    case 127:
    case 8:
      Emit(KeyPress{8, 0});  // Backspace, whichever byte the terminal sends
      return;
    case 10:
    case 13:
      Emit(KeyPress{13, 0});
      return;
    case 0:
      Emit(Extended(3));  // Ctrl-@, as the PC keyboard reports it
      return;
    default:
      Emit(KeyPress{byte, 0});
      return;
  }
}

void KeyDecoder::FinishEscape() {
  for (const KeySequence& sequence : terminalSequences_) {
    if (sequence.bytes == pending_) {
      Emit(sequence.key);
      pending_.clear();
      return;
    }
  }
  // An unknown sequence goes whole: none of its bytes may pass as keys.
  if (std::optional<KeyPress> key = BuiltInKey(pending_)) Emit(*key);
  pending_.clear();
}

void KeyDecoder::FinishUtf8() {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(pending_[i])); };
  std::uint32_t ch = 0;
  switch (pending_.size()) {
    case 2: ch = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
    case 3: ch = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
    default:
      ch = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
      break;
  }
  pending_.clear();
  // Only the characters of the upper half count: a typed ☺ must not act as
  // Ctrl-A, nor ⌂ as Ctrl-Backspace.
  if (std::optional<std::uint8_t> code = UnicodeToCp437(static_cast<char32_t>(ch)); code && *code >= 128) {
    Emit(KeyPress{*code, 0});
  }
}

void KeyDecoder::Process(std::uint8_t byte, Clock::time_point now) {
  if (pending_.empty()) {
    if (byte == Esc) {
      pending_.push_back(static_cast<char>(byte));
      pendingSince_ = now;
    } else if (byte >= 0x80) {
      utf8Length_ = Utf8Length(byte);
      if (utf8Length_ != 0) {
        pending_.push_back(static_cast<char>(byte));
        pendingSince_ = now;
      }
      // A byte that cannot start a UTF-8 character is dropped.
    } else {
      Plain(byte);
    }
    return;
  }

  if (static_cast<std::uint8_t>(pending_[0]) != Esc) {
    if (byte >= 0x80 && byte <= 0xBF) {
      pending_.push_back(static_cast<char>(byte));
      if (pending_.size() == utf8Length_) FinishUtf8();
      return;
    }
    pending_.clear();  // a broken UTF-8 character is dropped
    Process(byte, now);
    return;
  }

  if (pending_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending_.push_back(static_cast<char>(byte));
      return;
    }
    // Esc followed by anything else, also by another Esc: the Esc key, then
    // that byte as it comes.
    pending_.clear();
    Emit(KeyPress{Esc, 0});
    Process(byte, now);
    return;
  }

  const bool linuxFunctionKey = pending_.size() == 3 && pending_[1] == '[' && pending_[2] == '[';
  if (linuxFunctionKey && byte >= 0x20 && byte < 0x7F) {
    pending_.push_back(static_cast<char>(byte));
    FinishEscape();
    return;
  }
  if (pending_.size() == 2 && pending_[1] == '[' && byte == '[') {
    pending_.push_back(static_cast<char>(byte));
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {  // parameter and intermediate bytes
    pending_.push_back(static_cast<char>(byte));
    if (pending_.size() > MaxSequenceLength) pending_.clear();
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {  // the final byte
    pending_.push_back(static_cast<char>(byte));
    FinishEscape();
    return;
  }
  // A control byte breaks the sequence off: it is dropped and the byte
  // counts by itself (an Esc starts the next sequence).
  pending_.clear();
  Process(byte, now);
}

}  // namespace quorvel

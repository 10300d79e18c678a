// The journal reader on any text. Each line's checksum stops a random text
// at its first line; so when the input's first byte is odd, every line of
// the rest is signed first (a checksum it ends in is replaced by the right
// one), and the reader's checks behind the checksum are reached too.
//
// What the reader accepts, the writer writes back: the plan and entries it
// read format to a text that reads back to the same journal, whole and with
// nothing cut. Where every %XX of the text is one the writer makes (upper
// case, for a byte that needs it), that text is the input's complete lines
// byte for byte. A damaged journal holds nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_require.h"
#include "platform/crc32.h"
#include "platform/hex_digit.h"
#include "writeback/journal/journal_fields.h"
#include "writeback/journal/journal_reading.h"
#include "writeback/journal/save_journal.h"

namespace {

using namespace quorvel;

// Every line, the cut one at the end too, with " crc=" and the CRC-32 of
// its text; a checksum suffix already there is taken off first.
std::string Signed(std::string_view text) {
  using journal_fields::ChecksumDigits;
  using journal_fields::ChecksumLead;
  std::string signedText;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t suffix = ChecksumLead.size() + ChecksumDigits;
    if (line.size() >= suffix && line.substr(line.size() - suffix, ChecksumLead.size()) == ChecksumLead) {
      line.remove_suffix(suffix);
    }
    signedText += std::string(line) + std::string(ChecksumLead) + journal_fields::Hex8(Crc32(line));
    if (end == std::string_view::npos) break;
    signedText += '\n';
    start = end + 1;
  }
  return signedText;
}

// Whether each '%' starts an escape exactly as the writer makes it.
bool EscapesAreTheWritersOwn(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size()) return false;
    const char high = text[i + 1];
    const char low = text[i + 2];
    if (HexDigit(high) < 0 || HexDigit(low) < 0) return false;
    if ((high >= 'a' && high <= 'f') || (low >= 'a' && low <= 'f')) return false;
    const int byte = HexDigit(high) * 16 + HexDigit(low);
    if (byte >= '!' && byte <= '~' && byte != '%') return false;
    i += 2;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) != 0 ? Signed(raw) : std::string(raw);

  const JournalReading reading = ParseJournal(text);
  // FUZZ_TRACE=1: what the reader made of the text, on stderr.
  if (std::getenv("FUZZ_TRACE") != nullptr) {
    std::fprintf(stderr, "%s\n", reading.damaged ? ("damaged: " + reading.problem).c_str() : "accepted");
  }
  const std::size_t lastLineEnd = text.rfind('\n');
  FUZZ_REQUIRE(reading.completeLength == (lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1));
  if (reading.damaged) {
    FUZZ_REQUIRE(!reading.problem.empty());
    FUZZ_REQUIRE(reading.journal == SaveJournal{});
    return 0;
  }
  FUZZ_REQUIRE(reading.problem.empty());
  FUZZ_REQUIRE(!reading.previousVersion);
  FUZZ_REQUIRE(reading.cutLineIgnored == (reading.completeLength < text.size()));

  const std::string written = FormatJournal(reading.journal);
  const std::string_view complete = std::string_view(text).substr(0, reading.completeLength);
  if (EscapesAreTheWritersOwn(complete)) FUZZ_REQUIRE(written == complete);
  const JournalReading again = ParseJournal(written);
  FUZZ_REQUIRE(!again.damaged);
  FUZZ_REQUIRE(again.journal == reading.journal);
  FUZZ_REQUIRE(again.completeLength == written.size());
  FUZZ_REQUIRE(!again.cutLineIgnored);
  FUZZ_REQUIRE(FormatJournal(again.journal) == written);
  return 0;
}

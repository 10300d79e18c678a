#include "writeback/kept_order/kept_order_file.h"

#include <cstdint>
#include <vector>

#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_whole_file.h"
#include "writeback/name_case.h"

namespace quorvel {

namespace {

// Far more than the longest order the program writes (some 60 kB): a
// larger file is not one of its own, and is not read whole into memory.
constexpr std::size_t MostBytesRead = 1 << 20;

}  // namespace

void WriteKeptOrderFile(DosFiles& files, const std::string& home, std::string_view text, bool lowerCase) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  WriteFileWhole(files, home + NameInCase(lowerCase, KeptOrderTempName), home + NameInCase(lowerCase, KeptOrderName),
                 WholeFileRename::Replacing,
                 [&](DosFile& temp) { files.WriteAll(temp, bytes); });
}

KeptOrderFound ReadKeptOrderFile(DosFiles& files, const std::string& home, std::string* text) {
  DosFile file;
  const int code = files.TryOpenForReading(file, home + KeptOrderName, ByteRecordSize);
  if (code == DosFileNotFound) return KeptOrderFound::None;
  if (code != 0) return KeptOrderFound::Unreadable;
  try {
    std::vector<std::uint8_t> bytes(MostBytesRead + 1);
    std::size_t held = 0;
    while (held < bytes.size()) {
      const std::size_t moved = files.ReadBytes(file, std::span(bytes).subspan(held));
      if (moved == 0) break;
      held += moved;
    }
    if (held > MostBytesRead) return KeptOrderFound::Unreadable;
    text->assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(held));
  } catch (const FatalError&) {
    return KeptOrderFound::Unreadable;
  }
  return KeptOrderFound::Read;
}

void RemoveKeptOrderFile(DosFiles& files, const std::string& home) {
  try {
    files.EraseIfExists(home + KeptOrderName);
  } catch (const FatalError&) {
    // Left where it is: see the declaration.
  }
}

}  // namespace quorvel

/*
 * Reads FILES.RA again from disk and compares its fingerprint with the one kept in the area model.
 * The file is opened by name and read in blocks, so memory use does not grow with its size.
 */
#include "writeback/checks/files_ra_fingerprint.h"

#include <vector>

#include "platform/crc32.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/checks/check_context.h"
#include "writeback/save_file_names.h"
#include "writeback/whole_blocks.h"

namespace quorvel {

namespace {

constexpr std::size_t BlockSize = std::size_t{256} * 1024;

}  // namespace

Problem FilesRaChangedSinceStart(RaFiles& ra, const AreaModel& areas) {
  DosFiles& files = ra.Files;
  const std::string name = ra.RaHome + FilesRaName;
  DosFile file;
  std::string reason;
  if (const int code = files.TryOpenForReading(file, name, ByteRecordSize, &reason); code != 0) {
    return Refuse(code, file.hostPath.empty() ? name : file.hostPath, "cannot be read");
  }
  FileFingerprint now;
  try {
    std::vector<std::uint8_t> block(BlockSize);
    ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> bytes, std::uint64_t) {
      // The running CRC goes back in with each block, so block borders do not affect the result.
      now.crc = Crc32(bytes, now.crc);
      now.size += bytes.size();
    });
    files.CloseFile(file);
  } catch (const FatalError& failed) {
    // A FatalError while reading or closing becomes a refusal with its own code.
    return Refuse(failed.code(), file.hostPath, "cannot be read");
  }
  if (now == areas.Source) return std::nullopt;
  return Failure{0, {}, "FILES.RA was changed since Quorvel started"};
}

}  // namespace quorvel

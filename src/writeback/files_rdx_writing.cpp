#include "writeback/files_rdx_writing.h"

#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "ra/files_rdx.h"

namespace quorvel {

namespace {

constexpr std::uint32_t ByteRecord = 1;

}  // namespace

void PrepareFilesRdx(RaFiles& ra) {
  if (!ra.NumbersAreas) return;
  DosFiles& files = ra.Files;
  DosFile stale;
  const std::string tempName = ra.RaHome + FilesRdxTempName;
  if (const int code = files.TryOpenRecordFile(stale, tempName, ByteRecord); code == 0) {
    files.CloseFile(stale);
    files.EraseFile(stale);
  } else if (code != DosFileNotFound) {
    throw FatalError(code, "quorvel: the temporary file " + tempName +
                               " of an earlier save cannot be removed (DOS error " +
                               std::to_string(code) + "); nothing has been changed");
  }
  DosFile index;
  const std::string indexName = ra.RaHome + "FILES.RDX";
  if (const int code = files.TryOpenRecordFile(index, indexName, ByteRecord); code == 0) {
    files.CloseFile(index);
  } else if (code != DosFileNotFound) {
    throw FatalError(code, "quorvel: " + indexName + " cannot be replaced (DOS error " +
                               std::to_string(code) + "); nothing has been changed");
  }
}

void WriteFilesRdx(RaFiles& ra, const AreaList& newList) {
  if (!ra.NumbersAreas) return;
  std::vector<bool> holdsArea;
  for (std::uint32_t k = 1; k < newList.Count; ++k) holdsArea.push_back(newList.Slots[k] < SlotEmpty);
  const std::vector<std::uint8_t> bytes = FilesRdxForNewOrder(holdsArea);

  DosFiles& files = ra.Files;
  DosFile temp;
  const std::string tempName = ra.RaHome + FilesRdxTempName;
  files.CreateRecordFile(temp, tempName, ByteRecord);
  const std::size_t written = files.WriteBytes(temp, bytes);
  if (written < bytes.size()) {
    throw FatalError(DiskWriteError, "quorvel: write " + tempName + ": only " +
                                         std::to_string(written) + " of " +
                                         std::to_string(bytes.size()) +
                                         " bytes were written (disk full?)");
  }
  files.CloseFile(temp);
  files.RenameReplacingFile(temp, ra.RaHome + "FILES.RDX");
}

}  // namespace quorvel

/*
 * Builds the new FILES.RDX from the positions of the plan and puts it in place through a temporary
 * file. The present index is replaced only by the last step, once the new bytes are written in
 * full and the file is closed.
 */
#include "writeback/files_rdx_writing.h"

#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "ra/files_rdx.h"

namespace quorvel {

namespace {

constexpr std::uint32_t ByteRecord = 1;

}  // namespace

std::vector<std::uint8_t> NewFilesRdx(const SavePlan& plan) {
  std::vector<bool> holdsArea;
  holdsArea.reserve(plan.positions.size());
  // Empty positions go in as false rather than being skipped, so element k - 1 stands for position
  // k.
  for (const PlannedPosition& position : plan.positions) holdsArea.push_back(position.has_value());
  return FilesRdxForNewOrder(holdsArea);
}

void WriteFilesRdx(DosFiles& files, const SavePlan& plan) {
  if (!plan.numbersAreas) return;
  const std::vector<std::uint8_t> bytes = NewFilesRdx(plan);

  DosFile temp;
  const std::string tempName = plan.raHome + FilesRdxTempName;
  files.CreateRecordFile(temp, tempName, ByteRecord);
  const std::size_t written = files.WriteBytes(temp, bytes);
  // Throwing here keeps a truncated index from reaching the rename.
  if (written < bytes.size()) {
    throw FatalError(DiskWriteError, "quorvel: write " + tempName + ": only " +
                                         std::to_string(written) + " of " +
                                         std::to_string(bytes.size()) +
                                         " bytes were written (disk full?)");
  }
  files.CloseFile(temp);
  files.RenameReplacingFile(temp, plan.raHome + "FILES.RDX");
}

}  // namespace quorvel

/*
 * Builds the index bytes from which planned positions hold an area, and swaps them in through a
 * temporary file.
 */
#include "writeback/steps/files_rdx_writing.h"

#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "ra/files_rdx.h"
#include "platform/files/dos_file_constants.h"

namespace quorvel {

std::vector<std::uint8_t> NewFilesRdx(const SavePlan& plan) {
  std::vector<bool> holdsArea;
  holdsArea.reserve(plan.positions.size());
  // Element i stands for position i + 1: area, empty, area gives true, false, true.
  for (const PlannedPosition& position : plan.positions) holdsArea.push_back(position.has_value());
  return FilesRdxForNewOrder(holdsArea);
}

void WriteFilesRdx(DosFiles& files, const SavePlan& plan) {
  if (!plan.numbersAreas) return;
  const std::vector<std::uint8_t> bytes = NewFilesRdx(plan);

  DosFile temp;
  const std::string tempName = plan.raHome + FilesRdxTempName;
  files.CreateRecordFile(temp, tempName, ByteRecordSize);
  files.WriteAll(temp, bytes);
  files.CloseFile(temp);
  // Both names lie in the RA home, so the rename stays within one directory.
  files.RenameReplacingFile(temp, plan.raHome + "FILES.RDX");
}

}  // namespace quorvel

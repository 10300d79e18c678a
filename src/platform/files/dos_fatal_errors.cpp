// The fatal stops that more than one part of the DOS file services raises,
// each with the code and the text the sysop is shown.

#include <cerrno>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel::dos_files_internal {

namespace {

// Root may write any file, yet a file without a write permission bit is
// DOS read-only and refused: the message says why.
std::string ReadOnlyHint(int error) {
  return ErrnoText(error) + " (a file without write permission is read-only)";
}

}  // namespace

std::string Detail(std::string_view operation, const std::string& path, const std::string& reason) {
  std::string text = "quorvel: ";
  text.append(operation);
  text.push_back(' ');
  text += DosFiles::Shown(path);
  text += ": ";
  text += reason;
  return text;
}

const std::string& ShownName(const DosFile& file) {
  return file.hostPath.empty() ? file.name : file.hostPath;
}

[[noreturn]] void ThrowNotOpen(const DosFile& file, std::string_view operation,
                               const CallSite& where) {
  throw FatalError(FileNotOpen, Detail(operation, ShownName(file), "the file is not open"), where);
}

FatalError CreateFailure(const std::string& path, int error, const CallSite& where) {
  const int code = error == ENOENT ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Writing);
  const std::string reason = error == EACCES ? ReadOnlyHint(error) : ErrnoText(error);
  return FatalError(code, Detail("create", path, reason), where);
}

FatalError CloseFailure(const std::string& path, int error, bool wasWritable,
                        const CallSite& where) {
  return FatalError(
      DosErrorCode(error, wasWritable ? ErrnoContext::Writing : ErrnoContext::Reading),
      Detail("close", path, ErrnoText(error)), where);
}

FatalError ShortWriteFailure(const std::string& path, std::uint64_t written, std::uint64_t count,
                             const CallSite& where) {
  return FatalError(DiskWriteError,
                    Detail("write", path,
                           "only " + std::to_string(written) + " of " + std::to_string(count) +
                               " bytes were written (is the disk full?)"),
                    where);
}

}  // namespace quorvel::dos_files_internal

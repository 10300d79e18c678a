#include "platform/files/dos_error_codes.h"

#include <cerrno>
#include <cstring>

#include "platform/program_exit.h"

namespace quorvel {

int DosErrorCode(int error, ErrnoContext context) {
  const bool writing = context == ErrnoContext::Writing;
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return context == ErrnoContext::LookupEarlier ? DosPathNotFound : DosFileNotFound;
    case ENOTDIR:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:     // a rename or create onto a name that is taken
    case ETXTBSY:
    case EBUSY:
    // A name that cannot be followed to its end (a loop of links, a name
    // longer than the host takes) is not a missing file: a program that
    // tests for existence before it erases or copies must not take it for
    // one. DOS's "access denied" stops the caller without that confusion.
    case ELOOP:
    case ENAMETOOLONG:
      return DosAccessDenied;
    case EXDEV:
      return 17;  // DOS "not the same device": a rename across file systems
    case ENOMEM:
      return 8;   // DOS "insufficient memory"
    case EBADF:
      return FileNotOpen;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DiskWriteError;
    case EIO:
    default:
      // EIO, and anything else, is a failure of the disk or the file system:
      // reported as the read or write error of the moment.
      return writing ? DiskWriteError : DiskReadError;
  }
}

bool MeansAbsent(int error) { return error == ENOENT || error == ENOTDIR; }

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace quorvel

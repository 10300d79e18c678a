/*
 * Checks by table how errno values become DOS error codes, which depend on what was being done
 * when the error came, and that only a missing name or path counts as absent.
 */
#include "platform/files/dos_error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorvel {
namespace {

struct CodeCase {
  int error;
  ErrnoContext context;
  int code;
};

TEST(DosErrorCodes, ErrnoBecomesTheDosCodeOfItsMoment) {
  using C = ErrnoContext;
  // ENOENT gives 2 for the last name of a path but 3 for an earlier one, and EIO gives 101 when
  // writing but 100 in the other contexts.
  const CodeCase cases[] = {
      {ENOENT, C::LookupLast, 2},     {ENOENT, C::LookupEarlier, 3},
      {ENOTDIR, C::LookupLast, 3},    {ENOTDIR, C::LookupEarlier, 3},
      {EMFILE, C::LookupLast, 4},     {ENFILE, C::LookupLast, 4},
      {EACCES, C::LookupLast, 5},     {EPERM, C::Writing, 5},
      {EROFS, C::Writing, 5},         {EISDIR, C::LookupLast, 5},
      {EEXIST, C::Writing, 5},        {ELOOP, C::LookupEarlier, 5},
      {ENAMETOOLONG, C::LookupLast, 5},
      {EIO, C::Reading, 100},         {EIO, C::LookupLast, 100},
      {EIO, C::LookupEarlier, 100},   {EIO, C::Writing, 101},
      {ENOSPC, C::Writing, 101},      {EDQUOT, C::Writing, 101},
      {EFBIG, C::Writing, 101},       {EBADF, C::Reading, 103},
      {EXDEV, C::Writing, 17},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(DosErrorCode(c.error, c.context), c.code)
        << "errno " << c.error << " context " << static_cast<int>(c.context);
  }
}

TEST(DosErrorCodes, OnlyMissingNamesMeanAbsent) {
  EXPECT_TRUE(MeansAbsent(ENOENT));
  EXPECT_TRUE(MeansAbsent(ENOTDIR));
  // If one of these counted as absent, a caller could take a file it cannot reach for one that
  // does not exist.
  for (int error : {EIO, EACCES, ELOOP, EPERM, ENAMETOOLONG, EMFILE}) {
    EXPECT_FALSE(MeansAbsent(error)) << error;
    // And none of them is reported with a "not found" code either.
    EXPECT_NE(DosErrorCode(error, ErrnoContext::LookupLast), 2) << error;
    EXPECT_NE(DosErrorCode(error, ErrnoContext::LookupLast), 3) << error;
  }
}

}  // namespace
}  // namespace quorvel

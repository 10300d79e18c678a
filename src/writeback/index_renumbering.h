#pragma once
// The file-database files follow their areas to their new numbers in two
// passes: every FDB*.HDR, FDB*.IDX and FDB*.TXT is moved aside to .BAK, then
// each area of the New Area Listing gets the backups of its old number copied
// to the three names of its new number.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "startup/program_state.h"

namespace quorvel {

// The three kinds of file, always handled in this order.
enum class IndexKind { Header = 0, Index = 1, Text = 2 };
inline constexpr int IndexKindCount = 3;

// FileBasePath with a backslash appended unless it ends in one; an empty
// path gives "\", the root of the current drive.
std::string IndexBaseDir(const ProgramState& state);

// The backups that this save's rename pass made, per kind: the upper-cased
// name within its directory ("FDB12.BAK"). Only these are copy sources, so a
// .BAK left by an earlier save never becomes another area's file database.
struct BackupsMade {
  std::array<std::set<std::string>, IndexKindCount> names;
  bool Contains(IndexKind kind, std::string_view upperName) const;
};

// Which of the HDR, IDX and TXT directories were there when the save began.
using DirectoriesFound = std::array<bool, IndexKindCount>;

// Before the save touches any file: when NewList holds an area to copy, the
// HDR, IDX and TXT directories must exist, else fatal error 3; a directory
// that cannot be read is fatal with its code in any case.
DirectoriesFound CheckIndexDirectories(ProgramState& state);

// The header, index and text passes, each with its progress line.
BackupsMade RenameIndexFilesToBak(ProgramState& state, const DirectoriesFound& found);
// One rename pass over `pattern` (a full name with wildcards). A missing
// directory ends it quietly only when the directory was not there at the
// start of the save. Backups it makes are added to `made`.
void RenamePatternToBak(ProgramState& state, std::string_view pattern, bool directoryFound,
                        std::set<std::string>& made);

// The copy pass: for every area of NewList, its three files under its new
// number, with the progress line rewritten in place.
void CopyIndexFilesBack(ProgramState& state, const BackupsMade& made);
// Copies `source` to `destination` in the host's fastest way (a clone, a
// copy in the kernel, or an 8192-byte read/write loop). An empty
// source makes an empty destination. A source that does not open, or a
// destination that takes fewer bytes than were read, is fatal.
void CopyFileContents(ProgramState& state, std::string_view source, std::string_view destination);

}  // namespace quorvel

#pragma once
// The checks of the file base, where the rename passes move every live
// file-database file aside and the copy pass writes each area's files under
// its new number: the file base is there, and each of HDR, IDX and TXT is a
// directory of its own whose entries can all be moved, whose old backups in
// the way can be erased, and which takes new entries where the save writes
// in it.

#include "platform/failure.h"

namespace quorvel {

struct CheckContext;

// The file base directory itself, with the real cause where it is not
// there: a drive that is not mapped, or a directory gone since start-up.
Problem CheckFileBaseDirectory(CheckContext& context);
// A directory the copy pass writes into is there.
Problem CheckKindDirectoriesThere(CheckContext& context);
// HDR, IDX and TXT are three directories, whatever names lead to them.
Problem CheckKindDirectoriesDistinct(CheckContext& context);
// No two live entries, and no two backups, differ only in case.
Problem CheckNoTwinsInTheFileBase(CheckContext& context);
// Every live entry is a file or a directory that can be renamed.
Problem CheckLiveEntriesMovable(CheckContext& context);
// An old backup in the way of a live entry can be erased.
Problem CheckOldBackupsErasable(CheckContext& context);
// A directory the save renames in or copies into takes new entries.
Problem CheckKindDirectoriesWritable(CheckContext& context);

}  // namespace quorvel

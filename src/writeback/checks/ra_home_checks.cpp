#include "writeback/checks/ra_home_checks.h"

#include "platform/program_exit.h"
#include "writeback/checks/check_context.h"
#include "writeback/save_file_names.h"

namespace quorvel {

// The RA home: the save renames FILES.RA there, creates the new one and
// writes FILES.RDX, so it must take new entries. FILES.RA, FILES.BAK,
// FILES.RDX and FILES.RDX's temporary and backup names may each have one
// name only: a second one in another case would be the file the save
// creates or replaces, and another file's contents would be lost.
Problem CheckRaHome(CheckContext& context) {
  const SavePlan& plan = context.plan();
  DosFiles& files = context.ra.Files;
  if (int code = files.MayWriteAndEnter(plan.raHome); code != 0) {
    return Refuse(code, HostNameOf(files, plan.raHome), code == DosPathNotFound ? "does not exist" : "cannot be written");
  }
  EntriesByName entries;
  if (int code = ListMatches(files, plan.raHome + "FILES.*", &entries); code != DosNoMoreFiles) {
    return Unreadable(code, HostNameOf(files, plan.raHome));
  }
  if (int code = ListMatches(files, plan.raHome + "FILESRDX.*", &entries); code != DosNoMoreFiles) {
    return Unreadable(code, HostNameOf(files, plan.raHome));
  }
  for (const char* name : {FilesRaName, FilesBakName, FilesRdxName, FilesRdxTempName, FilesRdxBackupName}) {
    const auto group = entries.find(name);
    if (group == entries.end()) continue;
    if (auto twin = TwinInAnotherCase(group->second, HostNameOf(files, plan.raHome))) return twin;
  }
  return std::nullopt;
}

// FILES.BAK is erased before FILES.RA moves onto its name: one that does not
// open as an existing file the save can write (read-only, immutable, a FIFO,
// a directory) would stay, and the rename fail.
Problem CheckFilesBak(CheckContext& context) {
  DosFiles& files = context.ra.Files;
  const std::string name = context.plan().raHome + FilesBakName;
  if (const int code = files.ErasableIfExists(name); code != 0) {
    return Refuse(code, HostNameOf(files, name), "cannot be replaced");
  }
  return std::nullopt;
}

// FILES.RDX is replaced, its temporary name written and its backup
// FILESRDX.BAK replaced, where the file numbers its areas: an existing one
// of any of these names must open as a file the save can write (a read-only
// index would stop the save after FILES.RA).
Problem CheckFilesRdx(CheckContext& context) {
  const SavePlan& plan = context.plan();
  if (!plan.numbersAreas) return std::nullopt;
  DosFiles& files = context.ra.Files;
  // Whether there is one to keep must be known: a failed look would keep
  // none and leave an old FILESRDX.BAK to stand for it.
  const int lookup = context.facts().filesRdxLookup;
  if (lookup != 0 && lookup != DosFileNotFound) {
    return Refuse(lookup, HostNameOf(files, plan.raHome + FilesRdxName), "cannot be looked at");
  }
  for (const char* name : {FilesRdxName, FilesRdxTempName, FilesRdxBackupName}) {
    if (const int code = files.ErasableIfExists(plan.raHome + name); code != 0) {
      return Refuse(code, HostNameOf(files, plan.raHome + name), "cannot be replaced");
    }
  }
  return std::nullopt;
}

}  // namespace quorvel

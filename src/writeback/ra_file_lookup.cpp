#include "writeback/ra_file_lookup.h"

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"

namespace quorvel {

namespace {

// Attribute mask of the search: every entry is found, directories too.

}  // namespace

namespace {

FoundRaFile SearchFor(DosFiles& files, const std::string& directory, std::string_view name) {
  FoundRaFile found;
  const std::string wanted = AsciiUpperCased(name);
  SearchRecord search;
  int matches = 0;
  for (files.SearchFirst(directory + std::string(name), AttributeMaskAllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    if (AsciiUpperCased(search.name) != wanted) continue;
    if (++matches == 1) {
      found.name = search.name;
      found.entry = search.entry;
    } else if (found.twin.empty()) {
      found.twin = search.name;
    }
  }
  if (search.SearchError != DosNoMoreFiles && search.SearchError != DosFileNotFound) {
    found.code = search.SearchError;
    return found;
  }
  found.code = matches > 0 ? 0 : DosFileNotFound;
  return found;
}

}  // namespace

FoundRaFile LookForRaFile(DosFiles& files, const std::string& directory, std::string_view name) {
  FoundRaFile found = SearchFor(files, directory, name);
  if (found.code != DosFileNotFound) return found;
  // An entry that seemed to vanish while the directory was read: a file
  // that is there must never pass for none, or its areas would not follow.
  std::string ignored;
  if (files.ResolveExisting(directory + std::string(name), &ignored) == DosFileNotFound) return found;
  found = SearchFor(files, directory, name);
  if (found.code == DosFileNotFound) found.code = DosAccessDenied;
  return found;
}

bool OnUnmappedDrive(DosFiles& files, std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = AsciiUpper(name[0]);
  if (letter < 'A' || letter > 'Z') return false;
  // The root of a mapped drive always resolves, to the mapped directory.
  std::string ignored;
  return files.ResolveExisting(std::string(1, letter) + ":\\", &ignored) != 0;
}

}  // namespace quorvel

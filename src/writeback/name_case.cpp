/*
 * Decides from a directory's entries whether names made there are lower case, and spells a name to
 * match. The answer is computed once from the listing and passed back in by callers.
 */
#include "writeback/name_case.h"

#include "platform/ascii_case.h"
#include "platform/files/dos_wildcard.h"

namespace quorvel {

namespace {

constexpr std::string_view RaNamePatterns[] = {"CONFIG.RA", "FILES.*", "USERS.*", "FDB*.*", "QUORVEL.*"};

bool IsRaName(std::string_view name) {
  for (const std::string_view pattern : RaNamePatterns) {
    if (WildcardMatches(pattern, name)) return true;
  }
  return false;
}

bool HoldsUpperCase(std::string_view name) {
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

}  // namespace

bool NamesInLowerCase(const std::vector<std::string>& entries) {
  bool any = false;
  for (const std::string& name : entries) {
    if (!IsRaName(name)) continue;
    // One upper-case letter in an RA name settles it: files.ra beside FILES.BAK gives false.
    if (HoldsUpperCase(name)) return false;
    any = true;
  }
  // Stays false when no entry is an RA name, so an empty directory gets upper-case names.
  return any;
}

int NamesInLowerCaseIn(DosFiles& files, const std::string& directory, bool* lower) {
  *lower = false;
  std::vector<std::string> entries;
  if (const int code = files.ListNames(directory, &entries); code != 0) return code;
  *lower = NamesInLowerCase(entries);
  return 0;
}

std::string NameInCase(bool lowerCase, std::string_view name) {
  return lowerCase ? AsciiLowerCased(name) : std::string(name);
}

}  // namespace quorvel

/*
 * Builds the texts that answer the informational arguments and picks the one to print. The usage
 * text is joined from a fixed start, a key section made afresh from the rows of KeyRows, and a
 * fixed end, so a change to a key's usage belongs in the key table and not here. InformationAnswer
 * only returns the text; printing it and ending the program are left to the caller. Nothing here
 * keeps state between calls.
 */
#include "app/usage.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/key_table.h"
#include "program_version.h"

namespace quorvel {

namespace {

// Kept within 80 columns, the key table's lines too, which it breaks itself.
constexpr std::string_view UsageStart = R"(re-orders the file areas of an RA 2.5 file base.

Usage: quorvel [DIR] [BIOS]
       quorvel -h | --help | --version

Quorvel reads CONFIG.RA and FILES.RA from the RA directory and lists the areas
in use on the left. Build the new order on the right and save it with F10:
FILES.RA is kept as FILES.BAK, the new FILES.RA is written, and the
file-database files HDR\FDBn.HDR, IDX\FDBn.IDX and TXT\FDBn.TXT under the file
base path named in CONFIG.RA are renumbered (the old ones stay as *.BAK).
The users' current file areas in USERS.BBS (kept as USERS.BAK) and CONFIG.RA's
failed-scan area (kept as CONFIG.BAK) follow their areas, and QUORVEL.MAP
lists each old area number with its new one. Make a save with the BBS down.
Esc, answered with Y, quits and changes no file: QUORVEL.ORD, which keeps the
order being built while you edit, goes with it. Work on a copy first.

Arguments:
  DIR                     the RA directory, as RA would give it; the first
                          argument that names an existing directory (and is
                          not BIOS: give a directory of that name as ./bios)
                          wins over RA
  BIOS                    (also /BIOS, -BIOS, any case) write the screen
                          character by character instead of buffered
  Every other argument is ignored.

Environment:
  RA                      the RA directory, a host path or a DOS path such as
                          C:\RA; unset or empty: the current directory
  QUORVEL_DRIVE_<letter>  the host directory of DOS drive <letter>:, for
                          DOS paths in RA and inside CONFIG.RA and FILES.RA
                          (QUORVEL_DRIVE_C=$HOME/dosbox/c)
  A save renames files under the file base path of CONFIG.RA, which a copy of
  the RA directory does not change. When that path is a DOS path (C:\RA\...),
  QUORVEL_DRIVE_<letter> of its drive is the variable to check before F10:
  it must point at the copy. A host path (/srv/ra/...) is used as it is.
  ESCDELAY                milliseconds an Esc waits for the rest of a key's
                          sequence, 0 to 10000; otherwise 100

Keys:
)";

// The keys come from the key table; the exit codes follow them.
constexpr std::string_view UsageEnd = R"(
Exit codes:
  0                       normal end, also after completing an interrupted
                          save
  1                       CONFIG.RA or FILES.RA cannot be opened, the file
                          base is not there, FILES.RA is refused, another
                          quorvel works on this RA directory or saves into
                          its file base, an interrupted save's journal
                          (QUORVEL.JNL) cannot be trusted, or a save stopped
                          on purpose, its journal kept: a file it moved
                          aside was made again, a file appeared, or a file
                          it wrote was changed by hand
  2, 3, 4, 5, 8, 17,      a DOS error code after a fatal error: 2 file not
  100, 101, 103, 203      found, 3 path not found, 4 too many open files,
                          5 access denied, 8 and 203 out of memory, 17 not
                          the same device (a rename across file systems),
                          100 read error, 101 write error (disk full),
                          103 file not open; standard error names the cause
  254                     no usable terminal (not a terminal, or smaller
                          than 80x7)
  255                     Ctrl-C (Ctrl-Break)
  128+signal              ended by SIGHUP (129) or SIGTERM (143)

See quorvel(1).
)";

// A key's names from column 3, what it does from column 27; the lines of
// either side stand beside each other.
constexpr std::size_t TextColumn = 26;

// Splits at each '\n' without copying: the views point into `text`, whose characters must outlive
// them. "a\nb" gives "a" and "b", while "a\n" gives "a" and an empty line, because a line end at
// the very end still starts another line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Without this, empty text would come back as one empty line instead of none, and a row with
  // both sides empty would print a blank line.
  if (text.empty()) return lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    // On the last line npos serves as the length, which substr cuts to what is left.
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    // One past the line end, at most text.size(), where find and substr are still valid and yield
    // the empty last line.
    start = end + 1;
  }
}

// Lays out each row of the key table in two columns, pairing the n-th line of key names with the
// n-th line of the description.
std::string KeysUsage() {
  std::string text;
  for (const KeyRow& row : KeyRows()) {
    const std::vector<std::string_view> keys = Lines(row.usage.keys);
    const std::vector<std::string_view> does = Lines(row.usage.text);
    // Runs to the longer side, so no line is lost: with one line of keys and three of description,
    // the second and third lines have blanks on the left.
    for (std::size_t i = 0; i < std::max(keys.size(), does.size()); ++i) {
      std::string line = "  ";
      if (i < keys.size()) line += keys[i];
      if (i < does.size()) {
        // Pads to the text column, or by one space where the names already reach it: a line of 5
        // characters grows to 26, one of 30 to 31. The new size is larger than the old in either
        // case, so resize never cuts a key name. A line without a description is not padded.
        line.resize(std::max(TextColumn, line.size() + 1), ' ');
        line += does[i];
      }
      text += line + "\n";
    }
  }
  return text;
}

}  // namespace

std::string UsageText() {
  // UsageStart opens in mid-sentence because its first words complete the title line begun here.
  // It ends with the "Keys:" line, and UsageEnd begins with a line end, which leaves a blank line
  // after the last key.
  return "quorvel " + std::string(ProgramVersion) + " - " + std::string(UsageStart) + KeysUsage() +
         std::string(UsageEnd);
}

std::string VersionText() { return "quorvel " + std::string(ProgramVersion) + "\n"; }

// Scans from argv[1], so the first match from the left decides: "--version --help" prints the
// version, and a directory given before "-h" does not hide it. With no arguments the loop does not
// run.
std::optional<std::string> InformationAnswer(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The string_view makes == compare characters, not pointers, and the whole argument: "--HELP"
    // and "--help=x" do not match.
    if (argument == "--help" || argument == "-h") return UsageText();
    if (argument == "--version") return VersionText();
  }
  return std::nullopt;
}

}  // namespace quorvel

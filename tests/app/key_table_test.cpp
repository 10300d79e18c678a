// The table of the editor's keys: every key given by one row, found by each
// of its codes, and the keys' lines of --help laid out from the rows.

#include "app/key_table.h"

#include <gtest/gtest.h>

#include <string>

#include "app/usage.h"
#include "platform/console/pc_keys.h"

namespace quorvel {
namespace {

// Looks each key up in both directions. The comparison is by address, so FindKeyRow must return
// the very element that KeyRows() walks over, not a copy. If two rows shared a code, the check
// would fail for at least one of them.
TEST(KeyTable, EveryCodeFindsItsOwnRowAndNoOtherKeyFindsOne) {
  for (const KeyRow& row : KeyRows()) {
    for (const KeyCode code : row.codes) {
      // A NoKey entry in a row's codes names no key. It is passed over because looking it up must
      // give nullptr, as the second loop checks, and not this row.
      if (code == NoKey) continue;
      EXPECT_EQ(FindKeyRow(code), &row) << int{code.code} << "/" << int{code.scan};
    }
  }
  // No key at all, a letter, F11 and Shift-Tab's scan code mean nothing; a
  // scan code as a plain byte is another key.
  for (const KeyCode code : {NoKey, PlainKey('x'), ExtendedKey(133), ExtendedKey(15), PlainKey(ScanF1)}) {
    // The lookup has to compare both parts of a code: one that looked at the number alone would
    // take PlainKey(ScanF1) for F1 itself.
    EXPECT_EQ(FindKeyRow(code), nullptr) << int{code.code} << "/" << int{code.scan};
  }
}

// The wording, order and line breaks of the rows are pinned here, so a change to a key's help must
// be made in this text too. Key names start after 2 blanks and descriptions after 26, continued
// lines included.
TEST(KeyTable, TheKeysOfHelpStandInTwoColumnsAsTheRowsBreakThem) {
  // The raw string begins with a line break and runs on to the next heading, so a line added or
  // lost anywhere between the two headings breaks the match.
  const std::string keys = R"(
Keys:
  Left, Right             switch between the old (left) and new (right) list
  Up, Down, Home, End     move the cursor
  PgUp, PgDn              move the cursor by the list rows on screen plus one
                          (20 on 25 rows)
  F3                      find an area by a part of its name, or by #number
                          (left: the area number; right: the position)
  Space                   select or unselect the area at the cursor, move down
  +                       select every entry of the active list that can be
                          marked
  F8                      clear the selection of the active list
  Enter                   add the selected areas of the left list at the
                          cursor of the right list
  F4                      add every area not yet in the right list at its
                          cursor; into an empty right list, each area at
                          the position of its number
  Ins                     insert an empty area at the cursor of the right list
  Backspace               insert a number of empty areas (asks how many)
  Del                     delete the selected entries of the right list
  F5, F6                  move the selected entries of the right list (or
                          the one at the cursor) one place up or down
  F7                      move the selected entries of the right list to
                          just before its cursor
  F9                      sort the areas of the right list by name (only
                          the selected ones, where some are)
  U, R                    undo the last change to the entries or marks of
                          either list, redo what was undone
  Tab                     details of the area at the cursor
  F1                      help (PgDn: more keys)
  F2                      make semaphore files (!.n) in the directories of
                          the selected areas of the left list
  F10                     save the new order and quit (shows what the save
                          will change and the file base it writes in, and
                          asks first)
  Esc                     quit without saving (asks Y/n)
  Ctrl-C                  stop at once (Ctrl-Break)

Exit codes:
)";
  // Only this part is searched for, which leaves the rest of the usage text free to change.
  EXPECT_NE(UsageText().find(keys), std::string::npos) << UsageText();
}

}  // namespace
}  // namespace quorvel

#pragma once
// U and R: the changes made to the lists' entries and marks, kept as
// changes, not as copies of the lists. A change holds, for each list, only
// the run of entries and the run of marks that differ between the state
// before it and the state after it, as they are in the state it is not in
// now, with both lists' Count, Top and Cursor of that state; taking it back
// or doing it again exchanges those runs with the lists' own; of marks that
// lie far apart only the ones that differ are kept. A change of one mark
// keeps one byte, an area added at the Cursor none of the lists' entries.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "areas/area_list.h"

namespace quorvel {

class EditHistory {
 public:
  // At least so many changes are kept, however large; beyond them the
  // oldest go once all together take more than MostBytesKept.
  static constexpr std::size_t FewestChangesKept = 100;
  static constexpr std::size_t MostBytesKept = std::size_t{1} << 20;

  // Before a key that may change the lists: their state now.
  void Before(const AreaLists& lists);
  // After it: what it changed in entries or marks, if anything, is kept as
  // the last change, and the changes Redo could have done again are gone.
  // A key that changed only a Cursor or a Top is no change.
  void After(const AreaLists& lists);

  // Takes back the last change, both lists' Cursor and Top as they were
  // before it (each view following as far as needed to keep its Cursor in
  // sight at `lastRow`); false when there is none.
  bool Undo(AreaLists& lists, int lastRow);
  // Does again the change taken back last, the Cursors and Tops as they
  // were when U took it back: U U R R comes back to where the sysop stood.
  // False when there is none.
  bool Redo(AreaLists& lists, int lastRow);

  std::size_t ChangesToUndo() const { return done_; }
  std::size_t ChangesToRedo() const { return changes_.size() - done_; }
  // What the kept changes take, their runs and their own size.
  std::size_t BytesKept() const { return bytes_; }

 private:
  // One list's part of a change, in the state the lists are not in now.
  struct ListPart {
    std::uint16_t at = 1;      // the run of entries starts at this index
    std::uint16_t length = 0;  // entries the lists hold there now
    std::vector<std::uint16_t> slots;  // the entries there in the other state
    // The marks of the other state: from marksAt on, one for each index;
    // or, where fewer differ than the run is long (a mark moved from one
    // end of the list to the other), each at its index in markIndices.
    std::uint16_t marksAt = 1;
    std::vector<std::uint8_t> marks;
    std::vector<std::uint16_t> markIndices;
    std::uint16_t count = 0, top = 1, cursor = 1;
  };
  struct Change {
    ListPart oldList;
    ListPart newList;
  };
  struct State {
    std::vector<std::uint16_t> slots;
    std::vector<std::uint8_t> marks;
    std::uint16_t count = 0, top = 1, cursor = 1;
  };

  static void Take(State& state, const AreaList& list);
  static ListPart Difference(const State& before, const AreaList& after);
  static bool Changes(const ListPart& part);
  // Puts the part's state into the list and the list's into the part.
  static void Exchange(ListPart& part, AreaList& list, int lastRow);
  static std::size_t SizeOf(const Change& change);

  State oldBefore_, newBefore_;
  bool haveBefore_ = false;
  // changes_[0, done_) can be taken back, changes_[done_, end) done again.
  std::deque<Change> changes_;
  std::size_t done_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace quorvel

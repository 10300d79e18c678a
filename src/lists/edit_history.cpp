#include "lists/edit_history.h"

#include <algorithm>
#include <utility>

#include "lists/list_editing.h"

namespace quorvel {

void EditHistory::Take(State& state, const AreaList& list) {
  state.slots.assign(list.Slots.begin(), list.Slots.begin() + list.Count + 1);
  state.marks = list.Marks;
  state.count = list.Count;
  state.top = list.Top;
  state.cursor = list.Cursor;
}

void EditHistory::Before(const AreaLists& lists) {
  Take(oldBefore_, lists.OldList);
  Take(newBefore_, lists.NewList);
  haveBefore_ = true;
}

EditHistory::ListPart EditHistory::Difference(const State& before, const AreaList& after) {
  ListPart part;
  part.count = before.count;
  part.top = before.top;
  part.cursor = before.cursor;

  // The entries: what lies between the common start and the common end.
  const std::size_t shorter = std::min<std::size_t>(before.count, after.Count);
  std::size_t same = 0;
  while (same < shorter && before.slots[same + 1] == after.Slots[same + 1]) ++same;
  // The common end stops where the common start does, in the shorter list.
  const std::size_t endRoom = shorter - same;
  std::size_t sameEnd = 0;
  // cppcheck-suppress knownConditionTrueFalse ; the loop above may stop before shorter
  // (at an entry that differs), so endRoom is not always 0
  while (sameEnd < endRoom && before.slots[before.count - sameEnd] == after.Slots[after.Count - sameEnd]) {
    ++sameEnd;
  }
  part.at = static_cast<std::uint16_t>(same + 1);
  part.length = static_cast<std::uint16_t>(after.Count - sameEnd - same);
  part.slots.assign(before.slots.begin() + static_cast<std::ptrdiff_t>(same + 1),
                    before.slots.begin() + static_cast<std::ptrdiff_t>(before.count - sameEnd + 1));

  // The marks stay at their indices when entries move in: the run of
  // indices whose mark differs, beyond Count too, where a later insert
  // could bring a mark back into the list.
  const auto& marks = after.Marks;
  const auto first = std::mismatch(marks.begin() + 1, marks.end(), before.marks.begin() + 1);
  if (first.first != marks.end()) {
    const auto last = std::mismatch(marks.rbegin(), marks.rend(), before.marks.rbegin());
    const auto from = static_cast<std::size_t>(first.second - before.marks.begin());
    const auto to = static_cast<std::size_t>(last.second.base() - before.marks.begin());
    std::size_t differing = 0;
    for (std::size_t i = from; i < to; ++i) differing += before.marks[i] != marks[i] ? 1 : 0;
    // An index and a mark take three bytes, a mark of the run one.
    if (3 * differing < to - from) {
      for (std::size_t i = from; i < to; ++i) {
        if (before.marks[i] == marks[i]) continue;
        part.markIndices.push_back(static_cast<std::uint16_t>(i));
        part.marks.push_back(before.marks[i]);
      }
    } else {
      part.marksAt = static_cast<std::uint16_t>(from);
      part.marks.assign(before.marks.begin() + static_cast<std::ptrdiff_t>(from),
                        before.marks.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return part;
}

bool EditHistory::Changes(const ListPart& part) {
  return part.length != 0 || !part.slots.empty() || !part.marks.empty();
}

std::size_t EditHistory::SizeOf(const Change& change) {
  std::size_t size = sizeof(Change);
  for (const ListPart* part : {&change.oldList, &change.newList}) {
    size += (part->slots.capacity() + part->markIndices.capacity()) * sizeof(std::uint16_t) + part->marks.capacity();
  }
  return size;
}

void EditHistory::After(const AreaLists& lists) {
  if (!haveBefore_) return;
  haveBefore_ = false;
  Change change{Difference(oldBefore_, lists.OldList), Difference(newBefore_, lists.NewList)};
  if (!Changes(change.oldList) && !Changes(change.newList)) return;

  while (changes_.size() > done_) {
    bytes_ -= SizeOf(changes_.back());
    changes_.pop_back();
  }
  change.oldList.slots.shrink_to_fit();
  change.newList.slots.shrink_to_fit();
  bytes_ += SizeOf(change);
  changes_.push_back(std::move(change));
  ++done_;
  while (changes_.size() > FewestChangesKept && bytes_ > MostBytesKept) {
    bytes_ -= SizeOf(changes_.front());
    changes_.pop_front();
    --done_;
  }
}

void EditHistory::Exchange(ListPart& part, AreaList& list, int lastRow) {
  // The entries: the run there now and the part's run change places, the
  // entries after them moving up or down as the lengths differ.
  std::vector<std::uint16_t> now(list.Slots.begin() + part.at, list.Slots.begin() + part.at + part.length);
  const auto tail = list.Slots.begin() + part.at + part.length;
  const auto tailEnd = list.Slots.begin() + list.Count + 1;
  const auto target = list.Slots.begin() + part.at + static_cast<std::ptrdiff_t>(part.slots.size());
  if (part.slots.size() > part.length) {
    std::copy_backward(tail, tailEnd, tailEnd + static_cast<std::ptrdiff_t>(part.slots.size() - part.length));
  } else {
    std::copy(tail, tailEnd, target);
  }
  std::copy(part.slots.begin(), part.slots.end(), list.Slots.begin() + part.at);
  part.length = static_cast<std::uint16_t>(part.slots.size());
  part.slots = std::move(now);

  if (part.markIndices.empty()) {
    std::swap_ranges(part.marks.begin(), part.marks.end(), list.Marks.begin() + part.marksAt);
  } else {
    for (std::size_t k = 0; k < part.markIndices.size(); ++k) std::swap(part.marks[k], list.Marks[part.markIndices[k]]);
  }
  std::swap(part.count, list.Count);
  std::swap(part.top, list.Top);
  std::swap(part.cursor, list.Cursor);
  KeepCursorInView(list, lastRow);
}

bool EditHistory::Undo(AreaLists& lists, int lastRow) {
  if (done_ == 0) return false;
  Change& change = changes_[--done_];
  bytes_ -= SizeOf(change);
  Exchange(change.oldList, lists.OldList, lastRow);
  Exchange(change.newList, lists.NewList, lastRow);
  bytes_ += SizeOf(change);
  return true;
}

bool EditHistory::Redo(AreaLists& lists, int lastRow) {
  if (done_ == changes_.size()) return false;
  Change& change = changes_[done_++];
  bytes_ -= SizeOf(change);
  Exchange(change.oldList, lists.OldList, lastRow);
  Exchange(change.newList, lists.NewList, lastRow);
  bytes_ += SizeOf(change);
  return true;
}

}  // namespace quorvel

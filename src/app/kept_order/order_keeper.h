#pragma once
// The order being built outlives any end of the program but the sysop's own
// (a save, Esc answered Y): while the sysop edits, the new list is kept in
// QUORVEL.ORD in the RA home, and a start on the same FILES.RA offers it
// back.
//
// The file is written after a key that changed the new list, once no
// further key is waiting; while keys keep coming, at most once a second;
// and when the program is ended any other way (a hang-up, SIGTERM,
// Ctrl-Break, a fatal error). A kill leaves the last one written. It goes
// when the new list holds only its dummy again, after Esc answered Y, when
// F10 finds nothing to save, and as the save's last step. One that a start
// does not use (built on another FILES.RA, damaged) is left alone until this
// run keeps an order of its own. A home where it cannot be written still
// edits, with no word.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor_screen.h"
#include "app/program_state.h"

namespace quorvel {

class OrderKeeper {
 public:
  explicit OrderKeeper(ProgramState& state);

  // Before the first key: a QUORVEL.ORD built on this FILES.RA is offered
  // on the prompt row, and Y puts it back, N removes it; one built on
  // another FILES.RA, or damaged, is left alone and the next screen says so.
  void OfferKeptOrder(EditorScreen& screen);
  // After each key of the command loop, once the screen is drawn: the
  // screen is shown before the order is written.
  void AfterKey();
  // The program is being ended while the sysop edits: the new list is kept
  // if it changed since it was last kept. Never throws but what the file
  // layer throws at an end that lets nothing more reach the disk.
  void BeforeTheEnd();
  // Esc answered Y, or F10 with nothing to save: this run's QUORVEL.ORD
  // goes.
  void Forget();

 private:
  using TimePoint = std::chrono::system_clock::time_point;
  bool Changed() const;
  void Keep(TimePoint now);

  ProgramState& state_;
  // The new list without its dummy as this run last kept it in
  // QUORVEL.ORD, or as the editing began (only its dummy, or the order put
  // back): what a key must change for the order to be kept anew.
  std::vector<std::uint16_t> kept_;
  TimePoint lastTried_;
  bool lastFailed_ = false;
  // Whether QUORVEL.ORD holds this run's order: one it wrote, or put back.
  bool ownsTheFile_ = false;
  // Whether QUORVEL.ORD is named in lower case, once the home's names have
  // been looked at.
  std::optional<bool> lowerCase_;
};

}  // namespace quorvel

#include "app/kept_order/order_keeper.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "app/kept_order/restore_question.h"
#include "lists/restored_order.h"
#include "writeback/kept_order/kept_order_file.h"
#include "writeback/kept_order/kept_order_text.h"
#include "writeback/name_case.h"

namespace quorvel {

namespace {

constexpr auto KeepingPace = std::chrono::seconds(1);

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string LocalTimeText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string NotUsedText(const KeptOrderReading& reading) {
  if (reading.state == KeptOrderState::OtherFilesRa) {
    return "An order kept at " + KeptAtMinutes(reading.order.keptAt) + " was built on another FILES.RA and is not used.";
  }
  return std::string(KeptOrderName) + " is damaged and is not used.";
}

}  // namespace

OrderKeeper::OrderKeeper(ProgramState& state)
    : state_(state),
      kept_(state.NewList.Slots.begin() + 1, state.NewList.Slots.begin() + state.NewList.Count),
      lastTried_(state.Clock()) {}

void OrderKeeper::OfferKeptOrder(EditorScreen& screen) {
  std::string text;
  KeptOrderReading reading;
  switch (ReadKeptOrderFile(state_.Files, state_.RaHome, &text)) {
    case KeptOrderFound::None: return;
    case KeptOrderFound::Read: reading = ReadKeptOrder(text, state_.Areas); break;
    case KeptOrderFound::Unreadable: break;
  }
  if (reading.state != KeptOrderState::Usable) {
    screen.SayUntilNextKey(NotUsedText(reading));
    return;
  }
  if (!AskRestore(state_, screen, reading.order.entries.size(), reading.order.keptAt)) {
    RemoveKeptOrderFile(state_.Files, state_.RaHome);
    return;
  }
  RestoreNewOrder(state_, reading.order.entries);
  kept_ = std::move(reading.order.entries);
  ownsTheFile_ = true;
}

bool OrderKeeper::Changed() const {
  const AreaList& list = state_.NewList;
  const std::size_t entries = list.Count - 1u;
  return entries != kept_.size() || !std::equal(kept_.begin(), kept_.end(), list.Slots.begin() + 1);
}

void OrderKeeper::AfterKey() {
  if (!Changed()) return;
  const TimePoint now = state_.Clock();
  // A clock set back counts as a second gone by.
  const bool withinASecond = now >= lastTried_ && now - lastTried_ < KeepingPace;
  if (withinASecond && (lastFailed_ || state_.Console.KeyWaiting())) return;
  // The sysop sees what the key did without waiting for the disk.
  state_.Console.Flush();
  Keep(now);
}

void OrderKeeper::Keep(TimePoint now) {
  const AreaList& list = state_.NewList;
  std::vector<std::uint16_t> entries(list.Slots.begin() + 1, list.Slots.begin() + list.Count);
  lastTried_ = now;
  if (entries.empty()) {
    Forget();
    return;
  }
  try {
    const KeptOrder order{.builtOn = state_.Areas.Source, .keptAt = LocalTimeText(now), .entries = entries};
    if (!lowerCase_) {
      // Judged once, by the names the home holds when the order is first
      // kept; a home that cannot be listed gets the names DOS would make.
      bool lower = false;
      if (NamesInLowerCaseIn(state_.Files, state_.RaHome, &lower) != 0) lower = false;
      lowerCase_ = lower;
    }
    WriteKeptOrderFile(state_.Files, state_.RaHome, KeptOrderText(order), *lowerCase_);
  } catch (const FatalError&) {
    // The editor goes on all the same; the next change tries again, a
    // second later at the soonest.
    lastFailed_ = true;
    return;
  }
  lastFailed_ = false;
  kept_ = std::move(entries);
  ownsTheFile_ = true;
}

void OrderKeeper::BeforeTheEnd() {
  try {
    if (Changed()) Keep(state_.Clock());
  } catch (const std::exception&) {
    // The end that is under way is what the sysop is told of.
  }
}

void OrderKeeper::Forget() {
  // A QUORVEL.ORD that this run left alone (built on another FILES.RA, or
  // damaged) is not this run's to remove.
  if (ownsTheFile_) RemoveKeptOrderFile(state_.Files, state_.RaHome);
  ownsTheFile_ = false;
  kept_.clear();
  lastFailed_ = false;
}

}  // namespace quorvel

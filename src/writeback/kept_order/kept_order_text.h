#pragma once
// The new order the sysop is building, as QUORVEL.ORD keeps it between one
// run and the next: plain text, one fact per line, LF line ends.
//
//   QUORVEL.ORD 1
//   built 1008 0B1D2C3F        FILES.RA it was built on: size, CRC-32
//   kept 2024-03-01 21:15:02   when it was written, local time
//   7                          then each entry of the new list, the dummy
//   EMPTY                      left out: its record number, or EMPTY
//
// The reader takes the text and the area model start-up filled, and never
// guesses: a text that is not whole, or that names a record not in use, a
// record twice or more entries than the new list holds, is damaged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_model.h"

namespace quorvel {

struct KeptOrder {
  FileFingerprint builtOn;
  std::string keptAt;  // "YYYY-MM-DD HH:MM:SS"
  // The new list without its dummy: record numbers and SlotEmpty.
  std::vector<std::uint16_t> entries;
};

std::string KeptOrderText(const KeptOrder& order);
// "YYYY-MM-DD HH:MM" of a kept time: how the sysop is shown it.
std::string KeptAtMinutes(std::string_view keptAt);

enum class KeptOrderState {
  Usable,        // built on this FILES.RA, every entry one of its areas
  OtherFilesRa,  // whole, but built on another FILES.RA: builtOn and keptAt are read
  Damaged,       // nothing of it is used
};

struct KeptOrderReading {
  KeptOrderState state = KeptOrderState::Damaged;
  KeptOrder order;
};

KeptOrderReading ReadKeptOrder(std::string_view text, const AreaModel& areas);

}  // namespace quorvel

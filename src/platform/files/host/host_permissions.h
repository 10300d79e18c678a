#pragma once
// The host's permission bits that the file services look at.

#include <cstdint>

namespace quorvel {

// The host's write permission bits (owner, group, others): a file with none
// of them is read-only to DOS, also for root.
inline constexpr std::uint32_t AnyWritePermissionBits = 0222;

}  // namespace quorvel

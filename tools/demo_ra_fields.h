#pragma once
// Fields of RA 2.50's CONFIG.RA and USERS.BBS that the generator writes
// besides those src/ra describes. Like those, they are written by offset.

#include <cstddef>

namespace quorvel::demo {

namespace config_extra {
inline constexpr std::size_t MsgBasePath = 995;  // string of at most 60 characters
inline constexpr std::size_t MsgBasePathField = 61;
// Word: the area that receives the uploads that fail the virus scan, 0 = none.
inline constexpr std::size_t FailedScanArea = 2436;
}  // namespace config_extra

// USERS.BBS, in the message base directory: one record per user, no header.
namespace user_field {
inline constexpr std::size_t RecordSize = 1016;
inline constexpr std::size_t FileArea = 955;  // word: the user's current file area, 0 = none
}  // namespace user_field

}  // namespace quorvel::demo

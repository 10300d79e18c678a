#pragma once
// The numbers of the DOS file services that more than one caller needs: the
// record sizes of byte files and of existence tests and the search
// attributes; with them the host's permission bits that make a file DOS
// read-only when none is set.

#include <cstdint>

#include "platform/files/host/host_permissions.h"

namespace quorvel {

// A file read and written byte by byte: a record number is a byte offset.
inline constexpr std::uint32_t ByteRecordSize = 1;
// DOS's default record size: an open made only to learn whether a file
// exists is given it, and so is a semaphore file.
inline constexpr std::uint32_t DefaultRecordSize = 128;

// Search attributes: an entry's own, and the mask 63 that finds every entry
// (read-only, hidden, system, volume label, directory and archive).
inline constexpr std::uint8_t AttributeReadOnly = 1;
inline constexpr std::uint8_t AttributeDirectory = 16;
inline constexpr std::uint8_t AttributeArchive = 32;
inline constexpr std::uint8_t AttributeMaskAllEntries = 63;

}  // namespace quorvel

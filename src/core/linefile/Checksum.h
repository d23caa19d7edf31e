#pragma once

#include <cstdint>
#include <string_view>

// The checksum that POSIX cksum prints first for these bytes, so that a user
// can compare a file with the number in a backup's name.
std::uint32_t PosixChecksum(std::string_view bytes);

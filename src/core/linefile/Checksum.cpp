/*
 * Computes the CRC that POSIX cksum prints: a table-driven CRC over the bytes, most significant
 * bit first, then over the length, then inverted. The table is built once, on first use, and
 * shared by every call.
 */
#include "linefile/Checksum.h"

#include <array>

namespace {
constexpr std::uint32_t Polynomial = 0x04C11DB7;

std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ Polynomial : crc << 1;
        table[byte] = crc;
    }
    return table;
}

std::uint32_t Added(std::uint32_t crc, unsigned char byte)
{
    static const std::array<std::uint32_t, 256> table = MakeTable();
    // Shifts the top byte out, mixes it with the new byte, and folds the result back in through
    // the table.
    return (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
}
} // namespace

std::uint32_t PosixChecksum(std::string_view bytes)
{
    std::uint32_t crc = 0;
    for (const char c : bytes)
        crc = Added(crc, static_cast<unsigned char>(c));
    // The length follows the bytes, lowest byte first, as many bytes as it needs.
    for (std::uint64_t length = bytes.size(); length != 0; length >>= 8)
        crc = Added(crc, static_cast<unsigned char>(length & 0xFF));
    return ~crc;
}

#include "core/PaneCharset.h"

#include <array>
#include <cstdint>

namespace {

constexpr char16_t kControlPictures = 0x2400; // U+2401..U+241F show bytes 1..31
constexpr char16_t kDeletePicture = 0x2421;
constexpr unsigned char kDelete = 0x7F;

// Bytes 0x80..0x9F of Windows-1252; the undefined five keep their C1 code points.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct Tables
{
    std::array<char16_t, 256> toChar{};
    std::array<std::int16_t, 0x10000> toByte{};

    Tables()
    {
        toByte.fill(-1);
        for (int byte = 1; byte < 256; ++byte) {
            char16_t c = static_cast<char16_t>(byte);
            if (byte < 0x20)
                c = static_cast<char16_t>(kControlPictures + byte);
            else if (byte == kDelete)
                c = kDeletePicture;
            else if (byte >= 0x80 && byte < 0xA0)
                c = kHighControlRange[static_cast<std::size_t>(byte - 0x80)];
            toChar[static_cast<std::size_t>(byte)] = c;
            toByte[c] = static_cast<std::int16_t>(byte);
        }
        toChar[0] = kControlPictures;
    }
};

const Tables &PaneTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

char16_t PaneCharFromByte(unsigned char byte)
{
    return PaneTables().toChar[byte];
}

int ByteFromPaneChar(char16_t character)
{
    return PaneTables().toByte[character];
}

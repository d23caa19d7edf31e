#include "PaneCharset.h"

#include <array>
#include <cstdint>

namespace {

constexpr unsigned char kDelete = 0x7F;

// Bytes 0x80..0x9F of Windows-1252; the undefined five keep their C1 code points.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The pane's signs for the control bytes 1..31: the PC's own, except for the
// bullet, pilcrow and section sign of 7, 20 and 21, which are characters of
// Windows-1252 in their own right. The tab stays a tab.
constexpr std::array<char16_t, 32> kControlSigns = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x25E6, 0x25D8, u'\t',  0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x25CA, 0x25CF,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kDeleteSign = 0x2302;
// The undefined five: shades and half blocks.
constexpr std::array<std::pair<unsigned char, char16_t>, 5> kUndefinedSigns = {{
    {0x81, 0x2591},
    {0x8D, 0x2592},
    {0x8F, 0x2593},
    {0x90, 0x258C},
    {0x9D, 0x2590},
}};

// The pane's sign for byte, or 0 where the pane shows the byte's own character.
char16_t PaneSign(int byte)
{
    if (byte < 0x20)
        return kControlSigns[static_cast<std::size_t>(byte)];
    if (byte == kDelete)
        return kDeleteSign;
    for (const auto &[undefined, sign] : kUndefinedSigns) {
        if (byte == undefined)
            return sign;
    }
    return 0;
}

struct Form
{
    std::array<char16_t, 256> toChar{};
    std::array<std::int16_t, 0x10000> toByte{};

    Form() { toByte.fill(-1); }

    void Set(int byte, char16_t c)
    {
        toChar[static_cast<std::size_t>(byte)] = c;
        toByte[c] = static_cast<std::int16_t>(byte);
    }
};

struct Tables
{
    Form text;
    Form pane;

    Tables()
    {
        for (int byte = 1; byte < 256; ++byte) {
            const char16_t c = byte >= 0x80 && byte < 0xA0 ? kHighControlRange[static_cast<std::size_t>(byte - 0x80)]
                                                           : static_cast<char16_t>(byte);
            text.Set(byte, c);
            const char16_t sign = PaneSign(byte);
            pane.Set(byte, sign != 0 ? sign : c);
        }
    }
};

const Tables &CharsetTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

char16_t UnicodeFromByte(unsigned char byte)
{
    return CharsetTables().text.toChar[byte];
}

int ByteFromUnicode(char32_t character)
{
    return character < 0x10000 ? CharsetTables().text.toByte[character] : -1;
}

char16_t PaneCharFromByte(unsigned char byte)
{
    return CharsetTables().pane.toChar[byte];
}

int ByteFromPaneChar(char16_t character)
{
    return CharsetTables().pane.toByte[character];
}

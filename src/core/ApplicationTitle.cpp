#include "ApplicationTitle.h"

namespace {

constexpr unsigned char kLatin1Lead = 0xC3;   // U+00C0..U+00FF
constexpr unsigned char kLatinExtLead = 0xC5; // U+0140..U+017F

std::size_t CharacterLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Lowers the one UTF-8 character at text[i] in place and returns its length.
// Lowered are the capitals of the Windows-1252 repertoire: A-Z, the Latin-1
// capitals (not the multiplication sign) and the four capitals beyond Latin-1.
std::size_t LowerCharacterAt(std::string &text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 'A' && lead <= 'Z')
        text[i] = static_cast<char>(lead + ('a' - 'A'));
    const std::size_t length = CharacterLength(lead);
    if (length != 2 || i + 1 >= text.size())
        return length;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (lead == kLatin1Lead && trail >= 0x80 && trail <= 0x9E && trail != 0x97) {
        text[i + 1] = static_cast<char>(trail + 0x20);
    } else if (lead == kLatinExtLead && (trail == 0xA0 || trail == 0x92 || trail == 0xBD)) {
        text[i + 1] = static_cast<char>(trail + 1); // Š, Œ, Ž
    } else if (lead == kLatinExtLead && trail == 0xB8) {
        text[i] = static_cast<char>(kLatin1Lead); // Ÿ (U+0178) lowers to ÿ (U+00FF)
        text[i + 1] = static_cast<char>(0xBF);
    }
    return length;
}

} // namespace

std::string ApplicationTitle(std::string_view executablePath)
{
    std::string_view name = executablePath;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto period = name.find('.'); period != std::string_view::npos)
        name = name.substr(0, period);

    std::string title(name);
    if (title.empty())
        return title;
    for (std::size_t i = CharacterLength(static_cast<unsigned char>(title[0])); i < title.size();)
        i += LowerCharacterAt(title, i);
    return title;
}

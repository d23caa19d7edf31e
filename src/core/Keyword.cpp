/*
 * Builds the keyword by folding each byte to upper case and keeping only A-Z, so "a1b" gives "AB".
 */
#include "Keyword.h"

#include "Cipher.h"

std::string NormaliseKeyword(std::string_view text)
{
    std::string keyword;
    keyword.reserve(text.size());
    for (const char byte : text) {
        const char capital = FoldedToUpper(byte);
        if (IsCapital(capital))
            keyword += capital;
    }
    return keyword;
}

#include "core/Cipher.h"

#include <utility>

void FoldToUpper(std::string &text)
{
    for (char &byte : text)
        byte = FoldedToUpper(byte);
}

KeywordCipher::KeywordCipher(std::string keyword, CipherDirection direction)
    : keyword_(std::move(keyword)), direction_(direction)
{
}

char KeywordCipher::Shifted(char letter, char key) const
{
    constexpr int kLetters = 26;
    int c = direction_ == CipherDirection::Encrypt ? letter + (key - 'A') : letter - key + 'A';
    if (c > 'Z')
        c -= kLetters;
    else if (c < 'A')
        c += kLetters;
    return static_cast<char>(c);
}

void KeywordCipher::ApplyToLine(std::string &line)
{
    for (char &byte : line) {
        if (IsCapital(byte))
            byte = Shifted(byte, keyword_[KeyIndex_ - 1]);
        if (++KeyIndex_ > keyword_.size())
            KeyIndex_ = 1;
    }
}

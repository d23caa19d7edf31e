/*
 * Precomputes one 256-byte table for each shift A-Z, then points each keyword position at its
 * letter's table, so ApplyToLine ciphers each byte with a single look-up and carries the position
 * between lines in KeyIndex_.
 */
#include "Cipher.h"

void FoldToUpper(std::string &text)
{
    for (char &byte : text)
        byte = FoldedToUpper(byte);
}

KeywordCipher::KeywordCipher(std::string keyword, CipherDirection direction)
{
    constexpr int kLetters = 26;
    for (int key = 0; key < kLetters; ++key) {
        ByteMap &map = maps_[static_cast<std::size_t>(key)];
        for (int byte = 0; byte < 256; ++byte) {
            int c = byte;
            if (IsCapital(static_cast<char>(byte))) {
                c = direction == CipherDirection::Encrypt ? byte + key : byte - key;
                // Wraps once back into A-Z: encrypting 'Y' under 'D' gives 89+3=92, past 'Z', so
                // 66, which is 'B'.
                if (c > 'Z')
                    c -= kLetters;
                else if (c < 'A')
                    c += kLetters;
            }
            map[static_cast<std::size_t>(byte)] = static_cast<char>(c);
        }
    }
    positions_.reserve(keyword.size());
    for (const char key : keyword)
        positions_.push_back(&maps_[static_cast<std::size_t>(key - 'A')]);
}

void KeywordCipher::ApplyToLine(std::string &line)
{
    // KeyIndex_ counts from 1, this index from 0.
    std::size_t index = KeyIndex_ - 1;
    for (char &byte : line) {
        byte = (*positions_[index])[static_cast<unsigned char>(byte)];
        if (++index == positions_.size())
            index = 0;
    }
    KeyIndex_ = index + 1;
}

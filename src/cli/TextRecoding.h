#pragma once

#include <memory>
#include <string>
#include <string_view>

// Text turned from one character set into another as it streams through,
// piece by piece: a character cut in two between pieces comes out whole.
class TextRecoding
{
public:
    virtual ~TextRecoding() = default;
    // Appends to out what the piece gives; keeps an unfinished character for the next piece.
    virtual void Convert(std::string_view piece, std::string &out) = 0;
    // Appends what an unfinished character at the end gives.
    virtual void Finish(std::string &out) = 0;
};

// The UTF-8 characters of a text, as its bytes come: a lead byte and the
// continuation bytes that it announces make one character, and every other
// byte (one that cannot stand in UTF-8, or a continuation byte without its
// lead) is a character of its own. Each therefore takes one keyword
// position, however its bytes look.
class Utf8Characters
{
public:
    // True when the byte begins a character, false when it continues one.
    bool Begins(unsigned char byte)
    {
        if (awaited_ > 0 && (byte & 0xC0) == 0x80) {
            --awaited_;
            return false;
        }
        awaited_ = ContinuationsAfter(byte);
        return true;
    }
    // True when the last character has all the bytes that its lead announced.
    bool Complete() const { return awaited_ == 0; }
    void Reset() { awaited_ = 0; }

    static int ContinuationsAfter(unsigned char lead)
    {
        if (lead >= 0xC2 && lead <= 0xDF)
            return 1;
        if (lead >= 0xE0 && lead <= 0xEF)
            return 2;
        if (lead >= 0xF0 && lead <= 0xF4)
            return 3;
        return 0;
    }

private:
    int awaited_ = 0;
};

// Windows-1252 into UTF-8: every byte one character, the five bytes that
// Windows-1252 leaves undefined their C1 code points (as in the window).
std::unique_ptr<TextRecoding> Windows1252ToUtf8();

// UTF-8 into Windows-1252, one byte for every character (as Utf8Characters
// counts them): a character that Windows-1252 has becomes its byte, any
// other "?" (as a character typed into the window), and a byte that is no
// UTF-8 stays itself, the Windows-1252 character that it most likely was.
std::unique_ptr<TextRecoding> Utf8ToWindows1252();

// Between any two character sets that iconv knows (a terminal's); a
// character that the target lacks becomes its nearest form or "?", and so
// does a byte that the source cannot have. Null when iconv knows either not.
std::unique_ptr<TextRecoding> IconvRecoding(const std::string &from, const std::string &to);

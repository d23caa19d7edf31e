/*
 * Recodes streamed text through three TextRecoding kinds: Windows-1252 bytes mapped to UTF-8
 * through UnicodeFromByte, UTF-8 gathered character by character and reduced to one Windows-1252
 * byte each, and an iconv wrapper. Each keeps across Convert calls only a character cut at a
 * piece's end, and Finish turns that remainder into output. The factories return each kind behind
 * TextRecoding, and IconvRecoding returns null when iconv_open fails.
 */
#include "TextRecoding.h"

#include "PaneCharset.h"

#include <cerrno>

#include <iconv.h>

namespace {

// Writes one, two or three bytes by the code point's size, e.g. U+00E9 gives 0xC3 0xA9.
void AppendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class FromWindows1252 : public TextRecoding
{
public:
    void Convert(std::string_view piece, std::string &out) override
    {
        for (const char byte : piece) {
            const auto b = static_cast<unsigned char>(byte);
            // Bytes below 0x80 are the same in both sets and are copied as they are.
            if (b < 0x80)
                out += byte;
            else
                AppendUtf8(UnicodeFromByte(b), out);
        }
    }
    void Finish(std::string &) override {}
};

class ToWindows1252 : public TextRecoding
{
public:
    void Convert(std::string_view piece, std::string &out) override
    {
        for (const char byte : piece) {
            // A new lead byte ends any pending character, even one cut short, which then flushes
            // as kReplacementByte.
            if (characters_.Begins(static_cast<unsigned char>(byte)))
                Flush(out);
            character_ += byte;
            // A character is flushed as soon as its announced continuations have arrived, so only
            // a character cut at the piece's end waits.
            if (characters_.Complete())
                Flush(out);
        }
    }
    void Finish(std::string &out) override
    {
        // A character still incomplete at the end becomes kReplacementByte, and Reset keeps the
        // next text from expecting its continuations.
        Flush(out);
        characters_.Reset();
    }

private:
    void Flush(std::string &out)
    {
        if (!character_.empty())
            out += ByteOf(character_);
        character_.clear();
    }

    static char ByteOf(const std::string &character)
    {
        // A single byte (ASCII, a stray continuation or a byte that cannot lead) passes through
        // unchanged.
        if (character.size() == 1)
            return character[0];
        const auto lead = static_cast<unsigned char>(character[0]);
        const std::size_t continuations = static_cast<std::size_t>(Utf8Characters::ContinuationsAfter(lead));
        if (character.size() != continuations + 1)
            return kReplacementByte; // cut short
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuations. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = lead & (0x3F >> continuations);
        for (std::size_t i = 1; i < character.size(); ++i)
            c = (c << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
        const int byte = ByteFromUnicode(c);
        // A result of zero or below means Windows-1252 has no byte for the character.
        return byte > 0 ? static_cast<char>(byte) : kReplacementByte;
    }

    Utf8Characters characters_;
    std::string character_; // the bytes of the character not yet complete
};

class Iconv : public TextRecoding
{
public:
    explicit Iconv(iconv_t descriptor) : descriptor_(descriptor) {}
    ~Iconv() override { iconv_close(descriptor_); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    void Convert(std::string_view piece, std::string &out) override
    {
        // The bytes left over from the last piece go in front of this one.
        carried_.append(piece);
        char *in = carried_.data();
        std::size_t inLeft = carried_.size();
        char buffer[4096];
        while (inLeft > 0) {
            char *to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t result = iconv(descriptor_, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            // On E2BIG the full buffer has just been appended, so the loop converts on into an
            // empty one; a successful call has consumed all the input and ends the loop.
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG)
                continue;
            if (errno == EINVAL)
                break;               // a character cut in two: the rest comes with the next piece
            out += kReplacementByte; // EILSEQ: a byte that the source cannot have
            // The byte iconv rejected is skipped, and conversion resumes after it.
            ++in;
            --inLeft;
        }
        // Only the unconsumed bytes stay, which after EINVAL is the cut character.
        carried_.erase(0, carried_.size() - inLeft);
    }

    void Finish(std::string &out) override
    {
        // A character still cut at the end of the input becomes a single kReplacementByte.
        if (!carried_.empty())
            out += kReplacementByte;
        carried_.clear();
        char buffer[64];
        char *to = buffer;
        std::size_t toLeft = sizeof buffer;
        iconv(descriptor_, nullptr, nullptr, &to, &toLeft); // the target's closing shift, if it has one
        out.append(buffer, static_cast<std::size_t>(to - buffer));
    }

private:
    iconv_t descriptor_;
    std::string carried_;
};

} // namespace

std::unique_ptr<TextRecoding> Windows1252ToUtf8()
{
    return std::make_unique<FromWindows1252>();
}

std::unique_ptr<TextRecoding> Utf8ToWindows1252()
{
    return std::make_unique<ToWindows1252>();
}

std::unique_ptr<TextRecoding> IconvRecoding(const std::string &from, const std::string &to)
{
    // iconv_open takes the target first; the //TRANSLIT suffix asks iconv for approximations of
    // characters the target lacks.
    const iconv_t descriptor = iconv_open((to + "//TRANSLIT").c_str(), from.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return std::make_unique<Iconv>(descriptor);
}

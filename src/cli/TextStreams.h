#pragma once

#include "Cipher.h"
#include "TextConventions.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The command line's work on text that streams through in pieces of any
// size: what comes out never depends on where the pieces are cut, and
// nothing holds more than a piece and the character cut at its end, however
// long a line is.

// Receives a text split into lines.
class LineSink
{
public:
    virtual ~LineSink() = default;
    // Characters of the current line, never a line end.
    virtual void Characters(std::string_view text) = 0;
    virtual void LineEnd() = 0;
};

// Splits text into lines by one convention of TextConventions::inputLines.
class LineSplitter
{
public:
    explicit LineSplitter(LineEnd convention) : crlf_(convention == LineEnd::Crlf) {}
    void Split(std::string_view text, LineSink &sink);
    // True when characters came after the last line end.
    bool InLine() const { return inLine_; }

private:
    bool crlf_;
    bool afterCr_ = false; // crlf: an LF that comes next belongs to the line end before
    bool inLine_ = false;
};

// Encrypts or decrypts a text as "Verschlüsseln" and "Entschlüsseln" do: a-z
// folded to A-Z, A-Z shifted, every character taking one keyword position
// (a UTF-8 character too, whatever its bytes), line ends none. The input's
// character set and line ends are turned into the output's.
class CipherStream : private LineSink
{
public:
    CipherStream(std::string keyword, CipherDirection direction, const TextConventions &conventions);
    // Appends to out what a piece of the input gives.
    void Feed(std::string_view piece, std::string &out);
    // Appends what the end of the input gives.
    void Finish(std::string &out);

private:
    void Characters(std::string_view text) override;
    void LineEnd() override;
    void Split(std::string_view text, std::string &out);

    KeywordCipher cipher_;
    std::unique_ptr<TextRecoding> input_;
    std::unique_ptr<TextRecoding> output_;
    LineSplitter lines_;
    const bool utf8_;
    const bool endsLastLine_;
    const std::string_view lineEnd_;
    Utf8Characters characters_;
    std::string decoded_; // the piece as handled
    std::string done_;    // the piece handled, before the output's character set
    std::string *target_ = nullptr;
    std::string work_; // one run of characters being enciphered
};

// The beginning of a cipher text as the key recovery reads it: lines of
// Windows-1252, one byte for each character, up to what the recovery
// judges (KeywordRecoveryReads characters, or as many line breaks).
class KeywordEvidence : private LineSink
{
public:
    explicit KeywordEvidence(const TextConventions &conventions);
    void Feed(std::string_view piece);
    // True once more input would tell the recovery nothing more.
    bool Enough() const;
    // The lines, the last one included.
    std::vector<std::string> Finish();

private:
    void Characters(std::string_view text) override;
    void LineEnd() override;

    std::unique_ptr<TextRecoding> input_;
    std::unique_ptr<TextRecoding> toWindows1252_; // null when the text is handled as Windows-1252
    LineSplitter lines_;
    std::string decoded_;
    std::vector<std::string> found_;
    std::string line_;
    std::size_t characters_ = 0; // in the lines found
};

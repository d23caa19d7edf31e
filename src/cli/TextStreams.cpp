/*
 * Splits streamed pieces into lines, then turns them into cipher text or into evidence for the key
 * recovery. LineSplitter finds line ends across piece boundaries, keeping in afterCr_ whether an
 * LF may still arrive in the next piece. CipherStream and KeywordEvidence each decode a piece with
 * their input recoding, split it, and take the Characters and LineEnd calls as the LineSink.
 * CipherStream's target_ points at out, or at done_ when an output recoding must convert the
 * result. Finish comes once, after the last Feed.
 */
#include "TextStreams.h"

#include "keyrecovery/KeyRecovery.h"

void LineSplitter::Split(std::string_view text, LineSink &sink)
{
    // In CRLF mode a CR ends the line and an LF right after it is swallowed, so a lone CR ends a
    // line too.
    const char end = crlf_ ? '\r' : '\n';
    std::size_t at = 0;
    // Example: "ab\r" then "\ncd" gives one line "ab" and no empty line between.
    if (afterCr_ && !text.empty()) {
        afterCr_ = false;
        if (text[0] == '\n')
            at = 1;
    }
    while (at < text.size()) {
        const std::size_t stop = text.find(end, at);
        if (stop == std::string_view::npos) {
            sink.Characters(text.substr(at));
            inLine_ = true;
            return;
        }
        // Characters never gets an empty run; a blank line gives LineEnd alone.
        if (stop > at)
            sink.Characters(text.substr(at, stop - at));
        sink.LineEnd();
        inLine_ = false;
        at = stop + 1;
        // A CR at the very end of the piece leaves its LF to be checked in the next piece.
        if (crlf_ && at == text.size())
            afterCr_ = true;
        else if (crlf_ && text[at] == '\n')
            ++at;
    }
}

CipherStream::CipherStream(std::string keyword, CipherDirection direction, const TextConventions &conventions)
    : cipher_(std::move(keyword), direction), input_(InputRecoding(conventions)), output_(OutputRecoding(conventions)),
      lines_(conventions.inputLines), utf8_(HandledAsUtf8(conventions)),
      endsLastLine_(conventions.outputLines == LineEnd::Crlf),
      lineEnd_(conventions.outputLines == LineEnd::Crlf ? "\r\n" : "\n")
{}

void CipherStream::Feed(std::string_view piece, std::string &out)
{
    if (!input_) {
        Split(piece, out);
        return;
    }
    decoded_.clear();
    input_->Convert(piece, decoded_);
    Split(decoded_, out);
}

void CipherStream::Finish(std::string &out)
{
    if (input_) {
        decoded_.clear();
        input_->Finish(decoded_);
        Split(decoded_, out);
    }
    done_.clear();
    // target_ is set again because the closing line end below must reach the same place as the
    // text.
    target_ = output_ ? &done_ : &out;
    // With CRLF output a last line without a line end gets one.
    if (endsLastLine_ && lines_.InLine())
        LineEnd();
    if (output_) {
        output_->Convert(done_, out);
        output_->Finish(out);
    }
}

void CipherStream::Split(std::string_view text, std::string &out)
{
    done_.clear();
    target_ = output_ ? &done_ : &out;
    lines_.Split(text, *this);
    if (output_)
        output_->Convert(done_, out);
}

void CipherStream::Characters(std::string_view text)
{
    // Without UTF-8 each byte is one character, so the cipher works on the bytes directly.
    if (!utf8_) {
        work_.assign(text);
        FoldToUpper(work_);
        cipher_.ApplyToLine(work_);
        target_->append(work_);
        return;
    }
    // One byte for each character takes the cipher's walk: the character
    // itself when it is ASCII, the only ones that change, else a byte that
    // no rule changes. Then the ASCII characters take their new bytes.
    const Utf8Characters before = characters_;
    work_.clear();
    for (const char byte : text)
        if (characters_.Begins(static_cast<unsigned char>(byte)))
            work_ += static_cast<unsigned char>(byte) < 0x80 ? byte : '\x80';
    FoldToUpper(work_);
    cipher_.ApplyToLine(work_);
    Utf8Characters again = before;
    const std::size_t start = target_->size();
    target_->append(text);
    char *const done = target_->data() + start;
    // i walks bytes and next walks characters in work_; only ASCII lead bytes are overwritten, so
    // multibyte characters come out as they went in.
    for (std::size_t i = 0, next = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!again.Begins(byte))
            continue;
        if (byte < 0x80)
            done[i] = work_[next];
        ++next;
    }
}

void CipherStream::LineEnd()
{
    target_->append(lineEnd_);
    // A character cut by a line end does not continue past it.
    characters_.Reset();
}

KeywordEvidence::KeywordEvidence(const TextConventions &conventions)
    : input_(InputRecoding(conventions)), toWindows1252_(HandledAsUtf8(conventions) ? Utf8ToWindows1252() : nullptr),
      lines_(conventions.inputLines)
{}

void KeywordEvidence::Feed(std::string_view piece)
{
    if (!input_) {
        lines_.Split(piece, *this);
        return;
    }
    decoded_.clear();
    input_->Convert(piece, decoded_);
    lines_.Split(decoded_, *this);
}

bool KeywordEvidence::Enough() const
{
    // Enough once the characters of the found lines and the current line, or the number of lines,
    // reach KeywordRecoveryReads.
    return characters_ + line_.size() >= KeywordRecoveryReads || found_.size() >= KeywordRecoveryReads;
}

std::vector<std::string> KeywordEvidence::Finish()
{
    if (input_) {
        decoded_.clear();
        input_->Finish(decoded_);
        lines_.Split(decoded_, *this);
    }
    // A last line without a line end still counts.
    if (lines_.InLine())
        LineEnd();
    return std::move(found_);
}

void KeywordEvidence::Characters(std::string_view text)
{
    // The recoder keeps a character cut between pieces until its bytes are complete.
    if (toWindows1252_)
        toWindows1252_->Convert(text, line_);
    else
        line_.append(text);
}

void KeywordEvidence::LineEnd()
{
    // Flushes a character cut at the line end and resets the recoder for the next line.
    if (toWindows1252_)
        toWindows1252_->Finish(line_);
    characters_ += line_.size();
    // line_ is cleared after the move so that it is a valid empty string for the next line.
    found_.push_back(std::move(line_));
    line_.clear();
}

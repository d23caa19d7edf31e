#pragma once

#include <string>
#include <string_view>

// A pane's whole text as bytes, with CR LF between paragraphs.

// True when the pane's last display line is empty: the text is empty or ends
// with a line break.
bool EndsWithEmptyLine(std::string_view paneText);

// The text that a run of the pane's Add calls appends at the end of a pane.
// Each line becomes a paragraph of its own: the line then CR LF when the last
// display line is empty, otherwise CR LF then the line. What one call inserts
// ends before its first NUL, as a pane cannot hold one.
class AddedText
{
public:
    explicit AddedText(bool lastLineEmpty) : lastLineEmpty_(lastLineEmpty) {}

    void Add(std::string_view line);

    const std::string &Text() const { return text_; }

private:
    std::string text_;
    bool lastLineEmpty_;
};

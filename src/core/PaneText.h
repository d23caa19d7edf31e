#pragma once

#include <string>
#include <string_view>

// A pane's whole text as bytes, with CR LF between paragraphs.

// True when the pane's last display line is empty: the text is empty or ends
// with a line break.
bool EndsWithEmptyLine(std::string_view paneText);

// What a run of the pane's Add calls inserts at the end of a pane, call by
// call. Each line becomes a paragraph of its own: the line then CR LF when the
// last display line is empty, otherwise CR LF then the line. What one call
// inserts ends before its first NUL, as a pane cannot hold one.
class PaneAdder
{
public:
    explicit PaneAdder(bool lastLineEmpty) : lastLineEmpty_(lastLineEmpty) {}

    // The text that adding line inserts.
    std::string Add(std::string_view line);

private:
    bool lastLineEmpty_;
};

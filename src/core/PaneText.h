#pragma once

#include <string>
#include <string_view>

// A pane's whole text as bytes, with CR LF between paragraphs.

// True when the pane's last display line is empty: the text is empty or ends
// with a line break.
bool EndsWithEmptyLine(std::string_view paneText);

// Appends line as a paragraph of its own, exactly as the pane's Add does:
// line then CR LF when the last display line is empty, otherwise CR LF then
// line. What is inserted ends before its first NUL, as a pane cannot hold one.
void AppendAsAdd(std::string &paneText, std::string_view line);

#include "PaneText.h"

#include <algorithm>

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}

bool EndsWithEmptyLine(std::string_view paneText)
{
    return paneText.empty() ||
           (paneText.size() >= kLineBreak.size() && paneText.substr(paneText.size() - kLineBreak.size()) == kLineBreak);
}

std::string PaneAdder::Add(std::string_view line)
{
    std::string inserted;
    inserted.reserve(line.size() + kLineBreak.size());
    if (lastLineEmpty_) {
        inserted += line;
        inserted += kLineBreak;
    } else {
        inserted += kLineBreak;
        inserted += line;
    }
    inserted.resize(std::min(inserted.size(), inserted.find('\0')));
    // A single character inserted cannot complete a line break: the text
    // before it ends with a break or with a line that is not empty, never
    // with a CR waiting for an LF.
    if (!inserted.empty())
        lastLineEmpty_ = EndsWithEmptyLine(inserted);
    return inserted;
}

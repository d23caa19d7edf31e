#include "core/PaneText.h"

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}

bool EndsWithEmptyLine(std::string_view paneText)
{
    return paneText.empty()
        || (paneText.size() >= kLineBreak.size()
            && paneText.substr(paneText.size() - kLineBreak.size()) == kLineBreak);
}

void AddedText::Add(std::string_view line)
{
    const std::size_t start = text_.size();
    if (lastLineEmpty_) {
        text_ += line;
        text_ += kLineBreak;
    } else {
        text_ += kLineBreak;
        text_ += line;
    }
    if (const auto nul = text_.find('\0', start); nul != std::string::npos)
        text_.resize(nul);
    // A single inserted character cannot complete a line break on its own: its
    // predecessor ended a break or a non-empty line, never a lone CR before an LF.
    if (text_.size() > start)
        lastLineEmpty_ = EndsWithEmptyLine(text_);
}

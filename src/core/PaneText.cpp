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

void AppendAsAdd(std::string &paneText, std::string_view line)
{
    const std::size_t start = paneText.size();
    if (EndsWithEmptyLine(paneText)) {
        paneText += line;
        paneText += kLineBreak;
    } else {
        paneText += kLineBreak;
        paneText += line;
    }
    if (const auto nul = paneText.find('\0', start); nul != std::string::npos)
        paneText.resize(nul);
}

/*
 * Builds calibration text from the fortune files installed on the system, English or, for "de",
 * German. Each plain fortune file is read in name order and split into cookies at lines holding
 * only "%". Each line is converted to Windows-1252, trimmed and joined to the others with single
 * spaces, and every fifth nonempty cookie of each file is upper-cased with FoldToUpper and kept. A
 * folder without usable files throws an error that names the packages to install.
 */
#include "FortuneCorpus.h"

#include "Cipher.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int CalibrationEvery = 5;

// UTF-8 to Windows-1252: Latin-1 as it is, anything else a question mark,
// and an overstruck character (X backspace Y) reduced to the last one.
std::string ToWindows1252(const std::string &utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // A stray continuation byte (0x80 to 0xBF) counts as a one-byte character of its own; the
        // next line clamps a sequence cut off at the end of the string.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, utf8.size() - i);
        // The lead byte's payload: for "ä" as C3 A4, 0x7F >> 2 is 0x1F, C3 & 1F is 3, and then 3
        // << 6 | 0x24 gives 0xE4.
        unsigned codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t n = 1; n < length; ++n)
            codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[i + n]) & 0x3F);
        i += length;
        // A backspace removes the character before it, so only the overstriking one remains.
        if (codePoint == '\b' && !out.empty())
            out.pop_back();
        else
            out += codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF) ? static_cast<char>(codePoint) : '?';
    }
    return out;
}

std::string Trimmed(const std::string &line)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    const auto first = std::find_if_not(line.begin(), line.end(), space);
    const auto last = std::find_if_not(line.rbegin(), line.rend(), space).base();
    // On an all-space line both searches meet, and the guard returns an empty string.
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

std::vector<std::string> CalibrationCookies(const std::string &languageCode)
{
    const bool german = languageCode == "de";
    const std::filesystem::path folder = german ? "/usr/share/games/fortunes/de" : "/usr/share/games/fortunes";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Names containing a dot, the two art collections, symbolic links and anything that is not
        // a regular file are left out.
        if (name.find('.') == std::string::npos && name != "asciiart" && name != "ascii-art" && !entry.is_symlink() &&
            entry.is_regular_file())
            files.push_back(entry.path());
    }
    if (files.empty())
        throw std::runtime_error("No fortunes in " + folder.string() + ": apt-get install " +
                                 (german ? "fortunes-de" : "fortunes-min fortunes") +
                                 " (scripts/install-deps test installs them).");
    std::sort(files.begin(), files.end());

    std::vector<std::string> cookies;
    for (const auto &path : files) {
        std::ifstream in(path, std::ios::binary);
        int number = 0;
        std::string cookie;
        bool any = false;
        const auto endCookie = [&] {
            // number counts only nonempty cookies and restarts for each file: with
            // CalibrationEvery at 5, the 5th, 10th and later cookies (indexes 4 and 9) are kept.
            if (any && number++ % CalibrationEvery == CalibrationEvery - 1) {
                FoldToUpper(cookie);
                cookies.push_back(cookie);
            }
            cookie.clear();
            any = false;
        };
        for (std::string line; std::getline(in, line);) {
            if (line == "%") {
                endCookie();
                continue;
            }
            const std::string text = Trimmed(ToWindows1252(line));
            if (text.empty())
                continue;
            cookie += cookie.empty() ? text : " " + text;
            any = true;
        }
        // The last cookie of a file may end without a "%" line.
        endCookie();
    }
    return cookies;
}

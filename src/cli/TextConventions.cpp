/*
 * Decides for one run which character set and which line ends text is read and written with, and
 * which recoders convert between the files and the text as handled. ConventionsFor fixes both
 * sides from the options or the terminals' codesets. HandledAsUtf8, InputRecoding and
 * OutputRecoding then derive everything from that result.
 */
#include "TextConventions.h"

#include <algorithm>
#include <cctype>
#include <clocale>

#include <langinfo.h>

Encoding EncodingNamed(const std::string &codeset)
{
    std::string name = codeset;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Compared in upper case, but an unknown name is kept as given and passed to iconv.
    if (name == "UTF-8" || name == "UTF8")
        return {Encoding::Kind::Utf8, {}};
    if (name == "CP1252" || name == "WINDOWS-1252")
        return {Encoding::Kind::Windows1252, {}};
    return {Encoding::Kind::Other, codeset};
}

std::string TerminalCodeset()
{
    // Sets LC_CTYPE from the environment for the whole process; without it, nl_langinfo would
    // report the codeset of the "C" locale.
    std::setlocale(LC_CTYPE, "");
    return nl_langinfo(CODESET);
}

TextConventions ConventionsFor(const Options &options, const std::optional<std::string> &inputTerminal,
                               const std::optional<std::string> &outputTerminal)
{
    const auto encoding = [&](const std::optional<std::string> &terminal) {
        // --zeichensatz overrides both sides, terminal or not; otherwise a side without a terminal
        // keeps the default Encoding, Windows-1252.
        if (options.charset)
            return Encoding{*options.charset == Charset::Utf8 ? Encoding::Kind::Utf8 : Encoding::Kind::Windows1252, {}};
        return terminal ? EncodingNamed(*terminal) : Encoding{};
    };
    TextConventions conventions;
    conventions.input = encoding(inputTerminal);
    conventions.output = encoding(outputTerminal);
    conventions.inputLines = options.lineEnd.value_or(inputTerminal ? LineEnd::Lf : LineEnd::Crlf);
    // Output defaults to CR LF even when it goes to a terminal.
    conventions.outputLines = options.lineEnd.value_or(LineEnd::Crlf);
    return conventions;
}

bool HandledAsUtf8(const TextConventions &conventions)
{
    // Nothing is recoded only when both sides are Windows-1252. A Windows-1252 file written to a
    // UTF-8 terminal, for example, gets Windows1252ToUtf8 on input and no output recoding.
    return conventions.input.kind != Encoding::Kind::Windows1252 ||
           conventions.output.kind != Encoding::Kind::Windows1252;
}

std::unique_ptr<TextRecoding> InputRecoding(const TextConventions &conventions)
{
    if (!HandledAsUtf8(conventions))
        return nullptr;
    switch (conventions.input.kind) {
    case Encoding::Kind::Windows1252:
        return Windows1252ToUtf8();
    case Encoding::Kind::Utf8:
        return nullptr;
    case Encoding::Kind::Other:
        return IconvRecoding(conventions.input.codeset, "UTF-8");
    }
    return nullptr;
}

std::unique_ptr<TextRecoding> OutputRecoding(const TextConventions &conventions)
{
    if (!HandledAsUtf8(conventions))
        return nullptr;
    switch (conventions.output.kind) {
    case Encoding::Kind::Windows1252:
        return Utf8ToWindows1252();
    case Encoding::Kind::Utf8:
        return nullptr;
    case Encoding::Kind::Other:
        return IconvRecoding("UTF-8", conventions.output.codeset);
    }
    return nullptr;
}

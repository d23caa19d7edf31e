#pragma once

#include "Options.h"
#include "TextRecoding.h"

#include <memory>
#include <optional>
#include <string>

// A character set in which the command line reads or writes.
struct Encoding
{
    enum class Kind { Windows1252, Utf8, Other };
    Kind kind = Kind::Windows1252;
    std::string codeset; // Other: iconv's name for it (a terminal's)
};

// The encoding that a codeset name stands for.
Encoding EncodingNamed(const std::string &codeset);

// The character set of the terminals of this locale.
std::string TerminalCodeset();

// How one run reads and writes its text.
struct TextConventions
{
    Encoding input;
    Encoding output;
    // Crlf: CR LF or a lone CR ends a line and Ctrl-Z ends the data, as in
    // the window's files. Lf: LF ends a line, CR and Ctrl-Z are characters.
    LineEnd inputLines = LineEnd::Crlf;
    // Crlf: every line ends with CR LF, the last one too. Lf: every line
    // ends with LF, the last one only when it did in the input.
    LineEnd outputLines = LineEnd::Crlf;
};

// What the options say. Where they say nothing: for a side that is a
// terminal (its codeset given), the terminal's character set, and LF line
// ends for reading one; else Windows-1252 and CR LF, the window's files.
TextConventions ConventionsFor(const Options &options, const std::optional<std::string> &inputTerminal,
                               const std::optional<std::string> &outputTerminal);

// The text is handled as UTF-8 between reading and writing, else as Windows-1252.
bool HandledAsUtf8(const TextConventions &conventions);
// From the input into the text as handled, and from that into the output;
// null where nothing changes.
std::unique_ptr<TextRecoding> InputRecoding(const TextConventions &conventions);
std::unique_ptr<TextRecoding> OutputRecoding(const TextConventions &conventions);

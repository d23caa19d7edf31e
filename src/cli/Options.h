#pragma once

#include "Exception.h"
#include "keyrecovery/KeyRecovery.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the command line was asked to do, and with what.

enum class Command { None, Encrypt, Decrypt, FindKeyword };
enum class Charset { Windows1252, Utf8 };
enum class LineEnd { Crlf, Lf };

struct Options
{
    Command command = Command::None;
    std::vector<std::string> files; // "-" or missing: standard input or output
    std::optional<std::string> keywordFile;
    std::size_t candidates = 0;       // codewort: list this many after the best
    bool decryptBest = false;         // codewort: the text decrypted instead of the keyword
    bool lengths = false;             // codewort: the coincidence rate per keyword length instead
    std::optional<Language> language; // codewort: the plain text's language, else the text's choice
    std::optional<Charset> charset;
    std::optional<LineEnd> lineEnd;
    bool help = false;
    bool version = false;
};

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// A failure that ends the program with its message (a German sentence) and a status.
class Failure : public Exception
{
public:
    explicit Failure(std::string message, int status = ExitFailure) : Exception(std::move(message)), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

// The arguments after the program's name. Options may stand before, between
// or after the command and its files; "--" ends them, "-" is a file. A
// wrong call throws a Failure with ExitUsage.
Options ParseOptions(const std::vector<std::string> &arguments);

// The text of --help.
std::string HelpText(const std::string &program);

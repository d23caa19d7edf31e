// Parsing the command line's arguments into its options.

#include "Options.h"
#include "NamedRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The options as one line, to hold against a row.
std::string Described(const Options &o)
{
    // Indexed by the numeric value of o.command, so this order must stay none, encrypt, decrypt,
    // keyword, as the command values run.
    const char *commands[] = {"none", "encrypt", "decrypt", "keyword"};
    std::string text = commands[static_cast<int>(o.command)];
    // Each file is bracketed, so a file named "-" or "--help" shows as "[-]" or "[--help]" and
    // can't be taken for an option.
    for (const std::string &file : o.files)
        text += " [" + file + "]";
    // Only the options that were set are appended, and always in this fixed order. So
    // "--zeilenende lf … --zeichensatz UTF-8" reads "… utf-8 lf" whatever order the arguments came
    // in.
    if (o.keywordFile)
        text += " keywordfile=" + *o.keywordFile;
    // Zero is read as "not given". An explicit "--kandidaten 0" is rejected with a message, so no
    // row that parses successfully can have given 0.
    if (o.candidates != 0)
        text += " candidates=" + std::to_string(o.candidates);
    if (o.decryptBest)
        text += " decrypt-best";
    // Any charset other than Utf8 is printed as windows-1252, and any line end other than Lf as
    // crlf.
    if (o.charset)
        text += *o.charset == Charset::Utf8 ? " utf-8" : " windows-1252";
    if (o.lineEnd)
        text += *o.lineEnd == LineEnd::Lf ? " lf" : " crlf";
    if (o.help)
        text += " help";
    if (o.version)
        text += " version";
    return text;
}

// arguments holds only what follows the program's name, since every row starts with a command or
// an option.
struct ParseRow
{
    const char *Name;
    std::vector<std::string> arguments;
    std::string expected; // Described(), or the usage failure's message
};

// A failing row is shown by its name.
void PrintTo(const ParseRow &row, std::ostream *out)
{
    *out << row.Name;
}

// A parameterized fixture with no state of its own; each row becomes one test.
class CliOptionsTest : public testing::TestWithParam<ParseRow>
{
};

TEST_P(CliOptionsTest, GivesTheOptionsOrSaysWhatIsWrong)
{
    const ParseRow &row = GetParam();
    std::string outcome;
    try {
        // A successful parse and a usage failure both end as one string, so a single expected
        // column covers both kinds of row.
        outcome = Described(ParseOptions(row.arguments));
    } catch (const Failure &failure) {
        // Every Failure that ParseOptions throws here must carry ExitUsage. Any other exception
        // escapes the catch and fails the test.
        EXPECT_EQ(failure.Status(), ExitUsage);
        outcome = failure.Message();
    }
    EXPECT_EQ(outcome, row.expected);
}

// Per the rows: a command is recognised with or without its umlaut, the value after an option is
// taken even if it begins with a dash, and after "--" every argument is a file. Help and version
// need no command and win over combinations that would otherwise be rejected.
INSTANTIATE_TEST_SUITE_P(
    Rows, CliOptionsTest,
    testing::Values(
        ParseRow{"commands in ASCII", {"verschluesseln", "a", "b"}, "encrypt [a] [b]"},
        ParseRow{"command with umlaut in UTF-8", {"entschlüsseln", "a"}, "decrypt [a]"},
        ParseRow{"command with umlaut in Latin-1", {"verschl\374sseln"}, "encrypt"},
        ParseRow{"options between and after the files",
                 {"--zeilenende", "lf", "verschluesseln", "a", "--zeichensatz", "UTF-8", "b"},
                 "encrypt [a] [b] utf-8 lf"},
        ParseRow{"values after an equals sign",
                 {"--zeichensatz=cp1252", "--zeilenende=CRLF", "codewort"},
                 "keyword windows-1252 crlf"},
        ParseRow{"the last of a repeated option counts",
                 {"--zeilenende", "lf", "--zeilenende", "crlf", "entschluesseln"},
                 "decrypt crlf"},
        ParseRow{"a dash is a file", {"verschluesseln", "-", "aus"}, "encrypt [-] [aus]"},
        ParseRow{
            "a value may begin with a dash", {"--codewort-datei", "-h", "verschluesseln"}, "encrypt keywordfile=-h"},
        ParseRow{"a double dash ends the options", {"entschluesseln", "--", "--help", "-x"}, "decrypt [--help] [-x]"},
        ParseRow{"candidates and the decrypted text for codewort",
                 {"codewort", "--kandidaten", "1000"},
                 "keyword candidates=1000"},
        ParseRow{"decrypting with the umlaut", {"codewort", "--entschlüsseln"}, "keyword decrypt-best"},
        ParseRow{"help needs no command", {"--help", "--zeichensatz", "utf-8"}, "none utf-8 help"},
        ParseRow{"help wins over a wrong combination", {"-h", "codewort", "a", "b"}, "none help"},
        ParseRow{"version", {"-V"}, "none version"},
        ParseRow{"no command",
                 {"--zeilenende", "lf"},
                 "Befehl fehlt: verschluesseln, entschluesseln oder codewort. Die Hilfe zeigt --help."},
        ParseRow{"unknown command", {"umschluesseln"}, "Unbekannter Befehl „umschluesseln“. Die Hilfe zeigt --help."},
        ParseRow{"the keyword as an argument",
                 {"--codewort=GEHEIM", "verschluesseln"},
                 "Unbekannte Option „--codewort“. Die Hilfe zeigt --help."},
        ParseRow{"a short form that does not exist",
                 {"-k", "verschluesseln"},
                 "Unbekannte Option „-k“. Die Hilfe zeigt --help."},
        ParseRow{"a value missing at the end",
                 {"verschluesseln", "--codewort-datei"},
                 "Die Option --codewort-datei braucht einen Wert."},
        ParseRow{"a value given to a switch",
                 {"--entschluesseln=ja", "codewort"},
                 "Die Option --entschluesseln nimmt keinen Wert."},
        ParseRow{"an unknown character set",
                 {"--zeichensatz", "latin1", "verschluesseln"},
                 "Unbekannter Zeichensatz „latin1“: erlaubt sind windows-1252 und utf-8."},
        ParseRow{"an unknown line end",
                 {"--zeilenende=cr", "verschluesseln"},
                 "Unbekanntes Zeilenende „cr“: erlaubt sind crlf und lf."},
        ParseRow{"no candidates",
                 {"codewort", "--kandidaten", "0"},
                 "Ungültige Anzahl „0“ für --kandidaten: erlaubt sind 1 bis 1000."},
        ParseRow{"too many candidates",
                 {"codewort", "--kandidaten", "1001"},
                 "Ungültige Anzahl „1001“ für --kandidaten: erlaubt sind 1 bis 1000."},
        ParseRow{"candidates that are no number",
                 {"codewort", "--kandidaten", "5x"},
                 "Ungültige Anzahl „5x“ für --kandidaten: erlaubt sind 1 bis 1000."},
        ParseRow{"three files",
                 {"verschluesseln", "a", "b", "c"},
                 "Zu viele Dateinamen: Ver- und Entschlüsseln nehmen nur EINGABE und AUSGABE."},
        ParseRow{"two files for codewort", {"codewort", "a", "b"}, "Zu viele Dateinamen: codewort liest nur EINGABE."},
        ParseRow{"a keyword file for codewort",
                 {"codewort", "--codewort-datei", "w"},
                 "Die Option --codewort-datei gilt nicht für codewort, das kein Codewort braucht."},
        ParseRow{"candidates with the decrypted text",
                 {"codewort", "--kandidaten", "2", "--entschluesseln"},
                 "Die Optionen --kandidaten, --laengen und --entschluesseln schließen sich aus."},
        ParseRow{"lengths with candidates",
                 {"codewort", "--laengen", "--kandidaten", "2"},
                 "Die Optionen --kandidaten, --laengen und --entschluesseln schließen sich aus."},
        ParseRow{"candidates for a cipher command",
                 {"verschluesseln", "--kandidaten", "2"},
                 "Die Optionen --kandidaten, --laengen, --sprache und --entschluesseln gelten nur für codewort."},
        ParseRow{"a language for a cipher command",
                 {"verschluesseln", "--sprache=de"},
                 "Die Optionen --kandidaten, --laengen, --sprache und --entschluesseln gelten nur für codewort."},
        ParseRow{"an unknown language",
                 {"codewort", "--sprache", "fr"},
                 "Unbekannte Sprache „fr“ für --sprache: erlaubt sind de und en."}),
    NameOfRow());

} // namespace

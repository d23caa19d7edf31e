/*
 * Turns the argument list into Options. ParseOptions sorts each argument into an option or a word
 * and looks options up in the Rules table, whose apply functions parse and store the value. It
 * then takes the first word as the command and the rest as files. Finally CheckCombination rejects
 * options that do not fit the command. Every wrong call is a Failure with ExitUsage, thrown at the
 * first fault found, and HelpText gives the text shown for --help.
 */
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

namespace {

// Each command as it is spelled: with "ü" in UTF-8 or in Latin-1 (and
// Windows-1252), or with "ue" where no "ü" can be typed.
const std::pair<const char *, Command> kCommands[] = {
    {"verschluesseln", Command::Encrypt}, {"verschlüsseln", Command::Encrypt}, {"verschl\374sseln", Command::Encrypt},
    {"entschluesseln", Command::Decrypt}, {"entschlüsseln", Command::Decrypt}, {"entschl\374sseln", Command::Decrypt},
    {"codewort", Command::FindKeyword},
};

// The upper bound for --kandidaten, matching the 1 to 1000 that ParseCount's message names.
constexpr std::size_t MostCandidates = 1000;

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::size_t ParseCount(const std::string &text)
{
    // Only plain digits pass; a sign, a space or empty text leaves value at 0, and so fails below.
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    // Too many digits for unsigned long long make strtoull return its largest value, which is
    // above the limit and fails too. "0" fails on the lower bound, and "007" gives 7.
    const unsigned long long value = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    if (value == 0 || value > MostCandidates)
        throw Failure("Ungültige Anzahl „" + text + "“ für --kandidaten: erlaubt sind 1 bis 1000.", ExitUsage);
    return static_cast<std::size_t>(value);
}

Charset ParseCharset(const std::string &text)
{
    // Compared in lower case, so "UTF-8" and "Utf8" both pass; the message still quotes the text
    // as typed.
    const std::string name = Lowered(text);
    if (name == "windows-1252" || name == "cp1252")
        return Charset::Windows1252;
    if (name == "utf-8" || name == "utf8")
        return Charset::Utf8;
    throw Failure("Unbekannter Zeichensatz „" + text + "“: erlaubt sind windows-1252 und utf-8.", ExitUsage);
}

LineEnd ParseLineEnd(const std::string &text)
{
    const std::string name = Lowered(text);
    if (name == "crlf")
        return LineEnd::Crlf;
    if (name == "lf")
        return LineEnd::Lf;
    throw Failure("Unbekanntes Zeilenende „" + text + "“: erlaubt sind crlf und lf.", ExitUsage);
}

Language ParseLanguage(const std::string &code)
{
    if (const auto language = LanguageOfCode(code))
        return *language;
    throw Failure("Unbekannte Sprache „" + code + "“ für --sprache: erlaubt sind de und en.", ExitUsage);
}

// One option: its names and what it does with its value (options without
// a value get an empty one).
struct OptionRule
{
    std::vector<std::string> names;
    bool takesValue;
    // Called on the options being filled, so a later use of the same option overwrites what an
    // earlier one set.
    std::function<void(Options &, const std::string &)> apply;
};

const std::vector<OptionRule> &Rules()
{
    // Built once on first use; every spelling in a names list is one more key for the same rule.
    static const std::vector<OptionRule> rules = {
        {{"--codewort-datei"}, true, [](Options &o, const std::string &v) { o.keywordFile = v; }},
        {{"--kandidaten"}, true, [](Options &o, const std::string &v) { o.candidates = ParseCount(v); }},
        {{"--laengen", "--längen", "--l\344ngen"}, false, [](Options &o, const std::string &) { o.lengths = true; }},
        {{"--sprache"}, true, [](Options &o, const std::string &v) { o.language = ParseLanguage(v); }},
        {{"--entschluesseln", "--entschlüsseln", "--entschl\374sseln"},
         false,
         [](Options &o, const std::string &) { o.decryptBest = true; }},
        {{"--zeichensatz"}, true, [](Options &o, const std::string &v) { o.charset = ParseCharset(v); }},
        {{"--zeilenende"}, true, [](Options &o, const std::string &v) { o.lineEnd = ParseLineEnd(v); }},
        {{"--help", "-h"}, false, [](Options &o, const std::string &) { o.help = true; }},
        {{"--version", "-V"}, false, [](Options &o, const std::string &) { o.version = true; }},
    };
    return rules;
}

const OptionRule &RuleFor(const std::string &name)
{
    // A linear search over every spelling. An unknown name throws at once, so it stops the parse
    // even when --help is also given.
    for (const OptionRule &rule : Rules())
        if (std::find(rule.names.begin(), rule.names.end(), name) != rule.names.end())
            return rule;
    throw Failure("Unbekannte Option „" + name + "“. Die Hilfe zeigt --help.", ExitUsage);
}

Command CommandNamed(const std::string &name)
{
    for (const auto &[spelling, command] : kCommands)
        if (name == spelling)
            return command;
    throw Failure("Unbekannter Befehl „" + name + "“. Die Hilfe zeigt --help.", ExitUsage);
}

// The combinations that make no sense, said before anything is read.
void CheckCombination(const Options &options)
{
    // How many words may follow the command: INPUT alone for codewort, INPUT and OUTPUT for the
    // ciphers.
    const std::size_t mostFiles = options.command == Command::FindKeyword ? 1 : 2;
    if (options.files.size() > mostFiles)
        throw Failure(options.command == Command::FindKeyword
                          ? "Zu viele Dateinamen: codewort liest nur EINGABE."
                          : "Zu viele Dateinamen: Ver- und Entschlüsseln nehmen nur EINGABE und AUSGABE.",
                      ExitUsage);
    if (options.command == Command::FindKeyword) {
        if (options.keywordFile)
            throw Failure("Die Option --codewort-datei gilt nicht für codewort, das kein Codewort braucht.", ExitUsage);
        // Bools add as 0 or 1, so this counts how many of the three are set. For example,
        // --laengen with --kandidaten 5 gives 2 and fails, while --sprache goes with any of them.
        if ((options.candidates != 0) + options.decryptBest + options.lengths > 1)
            throw Failure("Die Optionen --kandidaten, --laengen und --entschluesseln schließen sich aus.", ExitUsage);
    } else if (options.candidates != 0 || options.decryptBest || options.lengths || options.language) {
        throw Failure("Die Optionen --kandidaten, --laengen, --sprache und --entschluesseln gelten nur für codewort.",
                      ExitUsage);
    }
}

} // namespace

Options ParseOptions(const std::vector<std::string> &arguments)
{
    Options options;
    std::vector<std::string> words; // the command and its files
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Words are kept in order wherever they stand: everything after "--", a lone "-" for a
        // standard stream, an empty argument, and anything not starting with '-'.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            words.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value gives the value in the same argument.
        const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const OptionRule &rule = RuleFor(name);
        std::string value;
        if (equals != std::string::npos) {
            if (!rule.takesValue)
                throw Failure("Die Option " + name + " nimmt keinen Wert.", ExitUsage);
            value = argument.substr(equals + 1);
        } else if (rule.takesValue) {
            if (i + 1 == arguments.size())
                throw Failure("Die Option " + name + " braucht einen Wert.", ExitUsage);
            // The next argument is taken as the value even when it starts with '-', so
            // "--codewort-datei --help" names a file "--help".
            value = arguments[++i];
        }
        rule.apply(options, value);
    }
    // Help and version need no command, so the words go unchecked; the options have still been
    // parsed and may already have failed.
    if (options.help || options.version)
        return options;
    if (words.empty())
        throw Failure("Befehl fehlt: verschluesseln, entschluesseln oder codewort. Die Hilfe zeigt --help.", ExitUsage);
    // Only the first word is the command, so a file name standing first is reported as an unknown
    // command.
    options.command = CommandNamed(words.front());
    options.files.assign(words.begin() + 1, words.end());
    CheckCombination(options);
    return options;
}

std::string HelpText(const std::string &program)
{
    // The caller's program name goes into the first line; the rest of the text is fixed.
    return "Aufruf: " + program + R"( [OPTIONEN] BEFEHL [DATEIEN]

Verschlüsselt und entschlüsselt Text mit einem Codewort (A-Z), wie das Fenster
von Ririvavur, und ermittelt das Codewort aus einem Geheimtext.

Befehle (auch mit „ü“ geschrieben):
  verschluesseln [EINGABE [AUSGABE]]  Klartext verschlüsseln
  entschluesseln [EINGABE [AUSGABE]]  Geheimtext entschlüsseln
  codewort [EINGABE]                  das wahrscheinlichste Codewort ausgeben;
                                      unter 90 % Sicherheit warnt "unsicher"

Fehlt ein Dateiname oder ist er "-", gilt die Standardeingabe bzw. -ausgabe.
a-z werden zu A-Z; nur A-Z werden verschoben. Jedes Zeichen verbraucht eine
Stelle des Codeworts, Zeilenumbrüche keine. Jede Zeile der Eingabe ergibt eine
Zeile der Ausgabe. Eine Ausgabedatei behält ihren alten Inhalt, wenn das
Speichern scheitert.

Das Codewort kommt aus --codewort-datei, sonst aus der Umgebungsvariablen
RIRIVAVUR_CODEWORT, sonst wird es am Terminal ohne Echo abgefragt; nie aus
einem Argument, das in der Prozessliste stünde.

Optionen:
  --codewort-datei DATEI   erste Zeile von DATEI als Codewort
  --zeichensatz ZS         windows-1252 (Vorgabe, wie die Dateien des Fensters)
                           oder utf-8, für Ein- und Ausgabe
  --zeilenende ZE          crlf (Vorgabe: CR LF oder einzelnes CR beendet eine
                           Zeile, Strg+Z den Text) oder lf (LF beendet eine
                           Zeile, CR und Strg+Z sind Zeichen)
  --kandidaten N           codewort: danach die N besten Codewörter, je Zeile
                           CODEWORT, SICHERHEIT (Prozent) und SPRACHE (de, en),
                           durch Tabulatoren getrennt
  --laengen                codewort: statt des Codeworts die Koinzidenzrate je
                           Codewortlänge 1 bis 30, je Zeile LÄNGE und RATE
  --sprache de|en          codewort: die Sprache des Klartexts, sonst ermittelt
  --entschluesseln         codewort: den entschlüsselten Text statt des Codeworts
  -h, --help               diese Hilfe
  -V, --version            die Version

Liest oder schreibt das Programm ein Terminal, gilt dort ohne --zeichensatz
dessen Zeichensatz; vom Terminal gelesen, beendet ohne --zeilenende LF eine
Zeile.

Rückgabewert: 0 bei Erfolg (auch nach einer Warnung), 1 bei einem Fehler,
2 bei falschem Aufruf.
)";
}

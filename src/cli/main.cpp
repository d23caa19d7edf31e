// ririvavur-cli: the keyword cipher and the key recovery for whole files, on
// the same core as the window and with the same file rules.

#include "Cipher.h"
#include "CliFileSystem.h"
#include "ErrorBoxText.h"
#include "Exception.h"
#include "Keyword.h"
#include "keyrecovery/KeyRecovery.h"
#include "linefile/LineFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr const char *KeywordVariable = "RIRIVAVUR_CODEWORT";

const char *HelpText = R"(Aufruf: %1$s [OPTIONEN] BEFEHL [DATEIEN]

Verschlüsselt und entschlüsselt Textdateien mit einem Codewort (A-Z), wie das
Fenster von Ririvavur, und ermittelt das Codewort aus einem Geheimtext.

Befehle:
  verschluesseln [EINGABE [AUSGABE]]  Klartext verschlüsseln
  entschluesseln [EINGABE [AUSGABE]]  Geheimtext entschlüsseln
  codewort [EINGABE]                  das wahrscheinlichste Codewort ausgeben;
                                      unter 90 % Sicherheit warnt "unsicher"

Fehlt ein Dateiname oder ist er "-", gilt die Standardeingabe bzw. -ausgabe.
Dateien sind Text in Windows-1252 mit CR LF; a-z werden zu A-Z. Jede Zeile
der Eingabe ergibt eine Zeile der Ausgabe, Zeilenumbrüche verbrauchen keine
Stelle des Codeworts.

Das Codewort kommt aus --codewort-datei, sonst aus der Umgebungsvariablen
RIRIVAVUR_CODEWORT, sonst wird es am Terminal ohne Echo abgefragt; nie aus
einem Argument, das in der Prozessliste stünde.

Optionen:
  --codewort-datei DATEI  erste Zeile von DATEI als Codewort
  --kandidaten N          codewort: danach die N besten Codewörter, je Zeile
                          CODEWORT, SICHERHEIT (Prozent) und SPRACHE (de, en),
                          durch Tabulatoren getrennt
  --laengen               codewort: statt des Codeworts die Koinzidenzrate je
                          Codewortlänge 1 bis 30, je Zeile LÄNGE und RATE
  --sprache de|en         codewort: die Sprache des Klartexts, sonst ermittelt
  --entschluesseln        codewort: den entschlüsselten Text statt des Codeworts
  -h, --help              diese Hilfe
  -V, --version           die Version
)";

// A failure that ends the program with a message and a status.
class Failure : public Exception
{
public:
    Failure(std::string message, int status = ExitFailure) : Exception(std::move(message)), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

struct Options
{
    std::string command;
    std::vector<std::string> files;
    std::string keywordFile;
    bool hasKeywordFile = false;
    std::size_t candidates = 0;
    bool lengths = false;
    std::optional<Language> language;
    bool decryptBest = false;
    bool help = false;
    bool version = false;
};

std::size_t ParseCount(const std::string &text)
{
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || value == 0 || value > 1000)
        throw Failure("Ungültige Anzahl für --kandidaten: " + text, ExitUsage);
    return static_cast<std::size_t>(value);
}

Options ParseArguments(int argc, char **argv)
{
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (optionsEnded || argument == "-" || argument.rfind("-", 0) != 0) {
            if (options.command.empty())
                options.command = argument;
            else
                options.files.push_back(argument);
            continue;
        }
        std::string value;
        bool inlineValue = false;
        if (const auto equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            inlineValue = true;
        }
        const auto takeValue = [&] {
            if (inlineValue)
                return value;
            if (i + 1 >= argc)
                throw Failure("Option " + argument + " braucht einen Wert", ExitUsage);
            return std::string(argv[++i]);
        };
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--codewort-datei") {
            options.keywordFile = takeValue();
            options.hasKeywordFile = true;
        } else if (argument == "--kandidaten") {
            options.candidates = ParseCount(takeValue());
        } else if (argument == "--laengen" && !inlineValue) {
            options.lengths = true;
        } else if (argument == "--sprache") {
            const std::string code = takeValue();
            options.language = LanguageOfCode(code);
            if (!options.language)
                throw Failure("Unbekannte Sprache für --sprache: " + code + "; erlaubt sind de und en", ExitUsage);
        } else if (argument == "--entschluesseln" && !inlineValue) {
            options.decryptBest = true;
        } else if ((argument == "--help" || argument == "-h") && !inlineValue) {
            options.help = true;
        } else if ((argument == "--version" || argument == "-V") && !inlineValue) {
            options.version = true;
        } else {
            throw Failure("Unbekannte Option: " + argument, ExitUsage);
        }
    }
    return options;
}

// Runs one file step; its failure names the file.
template <class Step>
auto WithName(const std::string &name, Step step)
{
    try {
        return step();
    } catch (const EInOutError &error) {
        throw Failure(name + ": " + error.Message());
    }
}

// Every line of the named file, by the window's reading rules.
Lines ReadLines(FileSystem &system, const std::string &name)
{
    return WithName(name, [&] {
        LineFile file(system);
        file.AssignName(name);
        file.OpenForReading();
        Lines lines;
        while (!file.AtEnd())
            lines.push_back(file.ReadLine());
        file.CloseFile();
        return lines;
    });
}

// The lines as a file, saved safely: an existing file keeps its old content
// unless the whole save succeeds.
void WriteLines(FileSystem &system, const std::string &name, const Lines &lines)
{
    WithName(name, [&] {
        LineFile file(system);
        file.AssignName(name);
        file.OpenForWriting();
        for (const std::string &line : lines)
            file.WriteLine(line);
        file.CloseFile();
    });
}

// Asks on the terminal, without echo; false without a terminal.
bool AskTerminal(std::string &keyword)
{
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return false;
    struct termios saved = {};
    const bool echoOff = tcgetattr(tty, &saved) == 0;
    if (echoOff) {
        struct termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(tty, TCSAFLUSH, &silent);
    }
    static const char prompt[] = "Codewort: ";
    [[maybe_unused]] auto written = write(tty, prompt, sizeof prompt - 1);
    char byte;
    while (read(tty, &byte, 1) == 1 && byte != '\n' && byte != '\r')
        keyword += byte;
    if (echoOff)
        tcsetattr(tty, TCSAFLUSH, &saved);
    written = write(tty, "\n", 1);
    close(tty);
    return true;
}

// The keyword, normalised as "Enter" does.
std::string ReadKeyword(FileSystem &system, const Options &options)
{
    std::string text;
    if (options.hasKeywordFile) {
        const Lines lines = ReadLines(system, options.keywordFile);
        if (!lines.empty())
            text = lines.front();
    } else if (const char *variable = std::getenv(KeywordVariable)) {
        text = variable;
    } else if (!AskTerminal(text)) {
        throw Failure(std::string("Kein Codewort: --codewort-datei DATEI, ") + KeywordVariable +
                      " oder Eingabe am Terminal");
    }
    std::string keyword = NormaliseKeyword(text);
    if (keyword.empty())
        throw Failure("Das Codewort enthält keinen Buchstaben A-Z");
    return keyword;
}

void Fold(Lines &lines)
{
    for (std::string &line : lines)
        FoldToUpper(line);
}

void ApplyCipher(const std::string &keyword, CipherDirection direction, Lines &lines)
{
    KeywordCipher cipher(keyword, direction);
    for (std::string &line : lines)
        cipher.ApplyToLine(line);
}

// True when both names are one file that exists, so that writing one while
// reading the other would lock each other out.
bool SameFile(const std::string &input, const std::string &output)
{
    if (input == CliFileSystem::StandardName || output == CliFileSystem::StandardName)
        return false;
    struct stat a = {}, b = {};
    return stat(input.c_str(), &a) == 0 && stat(output.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string FileArgument(const Options &options, std::size_t index)
{
    return index < options.files.size() ? options.files[index] : CliFileSystem::StandardName;
}

int CipherCommand(const Options &options, CipherDirection direction)
{
    if (options.files.size() > 2)
        throw Failure("Zu viele Dateinamen", ExitUsage);
    if (options.candidates != 0 || options.decryptBest || options.lengths || options.language)
        throw Failure("--kandidaten, --laengen, --sprache und --entschluesseln gelten nur für codewort", ExitUsage);
    CliFileSystem system;
    KeywordCipher cipher(ReadKeyword(system, options), direction);
    const std::string input = FileArgument(options, 0);
    const std::string output = FileArgument(options, 1);
    const auto transform = [&](std::string &line) {
        FoldToUpper(line);
        cipher.ApplyToLine(line);
    };
    if (SameFile(input, output)) {
        // The save takes the file's place only after the whole of it is read.
        Lines lines = ReadLines(system, input);
        for (std::string &line : lines)
            transform(line);
        WriteLines(system, output, lines);
        return EXIT_SUCCESS;
    }
    LineFile in(system);
    LineFile out(system);
    WithName(input, [&] {
        in.AssignName(input);
        in.OpenForReading();
    });
    WithName(output, [&] {
        out.AssignName(output);
        out.OpenForWriting();
    });
    // A failure drops the unfinished save: the output keeps its old content.
    while (!WithName(input, [&] { return in.AtEnd(); })) {
        std::string line = WithName(input, [&] { return in.ReadLine(); });
        transform(line);
        WithName(output, [&] { out.WriteLine(line); });
    }
    WithName(input, [&] { in.CloseFile(); });
    WithName(output, [&] { out.CloseFile(); });
    return EXIT_SUCCESS;
}

int KeywordCommand(const Options &options, const char *program)
{
    if (options.files.size() > 1)
        throw Failure("Zu viele Dateinamen", ExitUsage);
    if (options.hasKeywordFile)
        throw Failure("codewort braucht kein Codewort", ExitUsage);
    if ((options.candidates != 0) + options.decryptBest + options.lengths > 1)
        throw Failure("--kandidaten, --laengen und --entschluesseln schließen sich aus", ExitUsage);
    CliFileSystem system;
    // The walk takes what the analysis reads; the lines are kept only to be
    // decrypted, and without that the reading ends once the walk is full.
    CipherWalk walk;
    Lines lines;
    const std::string input = FileArgument(options, 0);
    WithName(input, [&] {
        LineFile file(system);
        file.AssignName(input);
        file.OpenForReading();
        while (!file.AtEnd() && (options.decryptBest || !walk.Full())) {
            std::string line = file.ReadLine();
            walk.Add(line);
            if (options.decryptBest)
                lines.push_back(std::move(line));
        }
        file.CloseFile();
    });
    Fold(lines);
    KeyAnalysisOptions analysisOptions;
    analysisOptions.Candidates = std::max<std::size_t>(1, options.candidates);
    analysisOptions.ForcedLanguage = options.language;
    const KeyAnalysis analysis = AnalyseCipherText(walk, analysisOptions);
    if (analysis.Letters == LetterSupply::None)
        throw Failure("Der Text enthält keinen Buchstaben A-Z");
    const auto flush = [] {
        if (std::fflush(stdout) != 0)
            throw Failure(std::string(CliFileSystem::StandardName) + ": " + InOutErrorMessage(InOutCode::WriteFault));
    };
    if (options.lengths) {
        for (std::size_t n = 0; n < analysis.CoincidenceRates.size(); ++n)
            std::printf("%zu\t%.4f\n", n + 1, analysis.CoincidenceRates[n]);
        flush();
        return EXIT_SUCCESS;
    }
    if (analysis.Candidates.empty())
        throw Failure("Der Text enthält zu wenige Buchstaben A-Z, um ein Codewort zu ermitteln");
    const KeywordCandidate &best = analysis.Candidates.front();
    if (best.Uncertain())
        std::fprintf(stderr, "%s: Das Codewort %s ist %s: Sicherheit %d %%.\n", program, best.Keyword.c_str(),
                     std::string(UncertainWord).c_str(), best.Confidence);
    if (options.decryptBest) {
        ApplyCipher(best.Keyword, CipherDirection::Decrypt, lines);
        WriteLines(system, CliFileSystem::StandardName, lines);
        return EXIT_SUCCESS;
    }
    std::printf("%s\n", best.Keyword.c_str());
    for (std::size_t i = 0; i < options.candidates && i < analysis.Candidates.size(); ++i) {
        const KeywordCandidate &candidate = analysis.Candidates[i];
        std::printf("%s\t%d\t%s\n", candidate.Keyword.c_str(), candidate.Confidence,
                    std::string(LanguageCode(candidate.Language)).c_str());
    }
    flush();
    return EXIT_SUCCESS;
}

int Run(const Options &options, const char *program)
{
    if (options.help) {
        std::printf(HelpText, program);
        return EXIT_SUCCESS;
    }
    if (options.version) {
        std::printf("%s %s\n", program, RIRIVAVUR_VERSION);
        return EXIT_SUCCESS;
    }
    if (options.command == "verschluesseln")
        return CipherCommand(options, CipherDirection::Encrypt);
    if (options.command == "entschluesseln")
        return CipherCommand(options, CipherDirection::Decrypt);
    if (options.command == "codewort")
        return KeywordCommand(options, program);
    if (options.command.empty())
        throw Failure("Befehl fehlt (verschluesseln, entschluesseln oder codewort; --help zeigt mehr)", ExitUsage);
    throw Failure("Unbekannter Befehl: " + options.command, ExitUsage);
}

} // namespace

int main(int argc, char **argv)
{
    const char *slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char *program = slash ? slash + 1 : argc > 0 ? argv[0] : "ririvavur-cli";
    try {
        return Run(ParseArguments(argc, argv), program);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s: %s\n", program, ErrorBoxText(failure.Message()).c_str());
        return failure.Status();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", program, ErrorBoxText(error.what()).c_str());
        return ExitFailure;
    }
}

/*
 * Runs the command line's commands: help, version, encrypting or decrypting a file, and finding
 * the keyword. Encrypting or decrypting opens input and output, reads the keyword, and pours the
 * input piece by piece through a CipherStream into a TextOutput that is committed at the end. When
 * input and output are one file, the result goes to a Spool first, and the output is opened only
 * after the input is closed. Finding the keyword feeds the beginning of the input into
 * KeywordEvidence until it has enough, then prints candidates or coincidence rates, or decrypts
 * with the best keyword. Errors are thrown as Failure for the caller.
 */
#include "Commands.h"

#include "CliFileSystem.h"
#include "FailureText.h"
#include "KeywordSource.h"
#include "TextFiles.h"
#include "TextStreams.h"
#include "keyrecovery/KeyRecovery.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include <unistd.h>

namespace {

std::string FileArgument(const Options &options, std::size_t index)
{
    // A missing file argument becomes "-", so with none given the input is standard input and the
    // output is standard output.
    return index < options.files.size() ? options.files[index] : CliFileSystem::StandardName;
}

// The text conventions of the options, and of a terminal that is standard
// input or output.
TextConventions ConventionsOf(const Options &options, const std::string &input, const std::string &output)
{
    // Only "-" attached to a terminal contributes the terminal's codeset; a named file or a
    // redirected stream gives nullopt.
    const auto terminal = [](const std::string &name, int fd) -> std::optional<std::string> {
        if (name == CliFileSystem::StandardName && isatty(fd))
            return TerminalCodeset();
        return std::nullopt;
    };
    return ConventionsFor(options, terminal(input, STDIN_FILENO), terminal(output, STDOUT_FILENO));
}

void Warn(const std::string &program, const std::string &warning)
{
    if (!warning.empty())
        std::cerr << program << ": " << warning << '\n';
}

// The whole input through the stream into the output (a TextOutput or a Spool).
template <class Source, class Sink>
void Pour(Source &source, CipherStream &stream, Sink &sink)
{
    std::string out;
    // An empty piece ends the loop, so a source must yield one only at its end.
    for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
        out.clear();
        stream.Feed(piece, out);
        sink.Write(out);
    }
    out.clear();
    // Finish writes whatever the stream still holds after the last piece.
    stream.Finish(out);
    sink.Write(out);
}

// Standard output that is the input file itself would be read as it grows.
void RefuseGrowingInput(const std::string &input, const std::string &output)
{
    // Refused only when the input already has bytes; an empty shared file is let through.
    if (output == CliFileSystem::StandardName && SameFile(input, output) && HasBytes(input))
        throw Failure("Die Standardausgabe ist die Eingabe selbst und würde gelesen, während sie wächst.");
}

int CipherCommand(const Options &options, CipherDirection direction, const std::string &program)
{
    const std::string input = FileArgument(options, 0);
    const std::string output = FileArgument(options, 1);
    // One standard input cannot supply both, so this is refused with the usage exit status.
    if (options.keywordFile == CliFileSystem::StandardName && input == CliFileSystem::StandardName)
        throw Failure("Codewort und Text können nicht beide von der Standardeingabe kommen.", ExitUsage);
    RefuseGrowingInput(input, output);
    const TextConventions conventions = ConventionsOf(options, input, output);
    // The files are opened before the keyword is asked for: nobody types it
    // for a file that is not there.
    CliFileSystem system;
    TextInput in(system, input, conventions.inputLines == LineEnd::Crlf);
    const bool spooled = output != CliFileSystem::StandardName && SameFile(input, output);
    std::optional<TextOutput> out;
    if (!spooled)
        out.emplace(system, output);
    // The keyword is read after both files are opened, so a missing input file fails before any
    // prompt.
    CipherStream stream(ReadKeyword(system, options.keywordFile), direction, conventions);
    if (!spooled) {
        Pour(in, stream, *out);
        in.Close();
    } else {
        // The file is read whole before its save begins, which would lock it;
        // meanwhile the new content waits on disk, not in memory.
        Spool spool(output);
        Pour(in, stream, spool);
        in.Close();
        out.emplace(system, output);
        for (std::string_view piece = spool.Next(); !piece.empty(); piece = spool.Next())
            out->Write(piece);
    }
    // Reached in both branches only after the whole input has been read and the input closed.
    out->Commit();
    Warn(program, in.CutWarning());
    return EXIT_SUCCESS;
}

// The input as read so far, and then the rest of it.
class ReadAgain
{
public:
    // Holds references only: the kept start and the TextInput must outlive this object.
    ReadAgain(const std::string &start, TextInput &rest) : start_(start), rest_(rest) {}
    std::string_view Next()
    {
        if (!started_) {
            started_ = true;
            // An empty start is skipped, since an empty piece would end Pour at once.
            if (!start_.empty())
                return start_;
        }
        return rest_.Next();
    }

private:
    const std::string &start_;
    TextInput &rest_;
    bool started_ = false;
};

int KeywordCommand(const Options &options, const std::string &program)
{
    const std::string input = FileArgument(options, 0);
    if (options.decryptBest)
        RefuseGrowingInput(input, CliFileSystem::StandardName);
    const TextConventions conventions = ConventionsOf(options, input, CliFileSystem::StandardName);
    CliFileSystem system;
    TextInput in(system, input, conventions.inputLines == LineEnd::Crlf);
    // Only the beginning is read for the recovery; for the decrypted text
    // it is kept (a few MB at most) and read again, then the rest.
    KeywordEvidence evidence(conventions);
    std::string read;
    // Stops once the evidence is enough or the input ends; the text read so far is kept only for
    // decryptBest.
    for (std::string_view piece; !evidence.Enough() && !(piece = in.Next()).empty();) {
        evidence.Feed(piece);
        if (options.decryptBest)
            read.append(piece);
    }
    // True when the search stopped before the end of the input, which selects the wording of the
    // next message.
    const bool cut = evidence.Enough();
    KeyAnalysisOptions analysisOptions;
    // At least one candidate is analysed even when the option asks for 0.
    analysisOptions.Candidates = std::max<std::size_t>(1, options.candidates);
    analysisOptions.ForcedLanguage = options.language;
    const KeyAnalysis analysis = AnalyseCipherText(evidence.Finish(), analysisOptions);
    if (analysis.Letters == LetterSupply::None)
        throw Failure(cut ? "Der Anfang des Textes, so viel die Suche liest, enthält keinen Buchstaben A-Z."
                          : "Der Text enthält keinen Buchstaben A-Z.");
    const auto flush = [] {
        // A failed flush is reported from errno as a write failure on "-".
        if (std::fflush(stdout) != 0)
            throw Failure(
                FileFailureText(InOutCodeFromErrno(errno), errno, CliFileSystem::StandardName, FileAccess::Writing));
    };
    if (options.lengths) {
        in.Close();
        // One rate per line, numbered from 1, with four decimals.
        for (std::size_t n = 0; n < analysis.CoincidenceRates.size(); ++n)
            std::printf("%zu\t%.4f\n", n + 1, analysis.CoincidenceRates[n]);
        flush();
        Warn(program, in.CutWarning());
        return EXIT_SUCCESS;
    }
    if (analysis.Candidates.empty())
        throw Failure("Der Text enthält zu wenige Buchstaben A-Z, um ein Codewort zu ermitteln.");
    const std::vector<KeywordCandidate> &found = analysis.Candidates;
    // An uncertain best keyword is only warned about on standard error; the command still goes on.
    if (found.front().Uncertain())
        std::fprintf(stderr, "%s: Das Codewort %s ist %s: Sicherheit %d %%.\n", program.c_str(),
                     found.front().Keyword.c_str(), std::string(UncertainWord).c_str(), found.front().Confidence);
    if (options.decryptBest) {
        CipherStream stream(found.front().Keyword, CipherDirection::Decrypt, conventions);
        TextOutput out(system, CliFileSystem::StandardName);
        // The kept beginning is decrypted first, then the rest of the still-open input.
        ReadAgain again(read, in);
        Pour(again, stream, out);
        in.Close();
        out.Commit();
        Warn(program, in.CutWarning());
        return EXIT_SUCCESS;
    }
    in.Close();
    // The best keyword on a line of its own, then up to `candidates` tab-separated rows; with
    // candidates 0 only that first line appears.
    std::printf("%s\n", found.front().Keyword.c_str());
    for (std::size_t i = 0; i < options.candidates && i < found.size(); ++i)
        std::printf("%s\t%d\t%s\n", found[i].Keyword.c_str(), found[i].Confidence,
                    std::string(LanguageCode(found[i].Language)).c_str());
    flush();
    Warn(program, in.CutWarning());
    return EXIT_SUCCESS;
}

} // namespace

int RunCommand(const Options &options, const std::string &program)
{
    // Help is checked before version, and both before any command.
    if (options.help) {
        std::cout << HelpText(program) << std::flush;
        return EXIT_SUCCESS;
    }
    if (options.version) {
        std::cout << program << ' ' << RIRIVAVUR_VERSION << '\n' << std::flush;
        return EXIT_SUCCESS;
    }
    if (options.command == Command::FindKeyword)
        return KeywordCommand(options, program);
    // Any command other than Encrypt and FindKeyword decrypts.
    return CipherCommand(
        options, options.command == Command::Encrypt ? CipherDirection::Encrypt : CipherDirection::Decrypt, program);
}

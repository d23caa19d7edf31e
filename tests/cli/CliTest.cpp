// ririvavur-cli as its users run it: files, standard input and output,
// terminals, text conventions, failures and memory.

#include "CliRunner.h"
#include "FileTestSupport.h"
#include "NamedRows.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Three lines by the reading rules (a lone CR ends a line, Ctrl-Z ends the
// data) and an empty one; small letters, an umlaut and a digit.
const std::string kPlainFile = "Hallo Welt\r\n\r\nzug\r\3041\x1A";
// ABC over H A L L O _ W E L T (positions 1-10), then Z U G (2, 3, 1), Ä 1.
const std::string kCipherFile = "HBNLP WFNT\r\n\r\nAWG\r\n\3041\r\n";
// What decrypting kCipherFile gives: the plain file in capitals with every line ended by CR LF,
// the lone CR turned into one and nothing from the Ctrl-Z on.
const std::string kFoldedPlainFile = "HALLO WELT\r\n\r\nZUG\r\n\3041\r\n";

// "@" in a text stands for the folder.
std::string Expanded(std::string text, const TempFolder &folder)
{
    // Each "@" is replaced by the folder path: "@/alt.txt" becomes the folder followed by
    // "/alt.txt".
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, folder.Path());
    return text;
}

// A file of size bytes made of unit over and over, written a piece at a
// time so that the test itself holds little.
void WriteRepeated(const std::string &path, const std::string &unit, std::size_t size)
{
    // A piece of at least 1 MiB made only of whole units; with a 58-byte unit that is 18079 units,
    // or 1048582 bytes.
    std::string piece;
    while (piece.size() < (1u << 20))
        piece += unit;
    std::ofstream file(path, std::ios::binary);
    // The last write is cut to what is left, so the file is exactly size bytes long even when that
    // ends inside a unit.
    for (std::size_t written = 0; written < size; written += piece.size())
        file.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), size - written)));
    // The ASSERT returns only from this helper; the calling test then goes on.
    ASSERT_TRUE(file.good()) << path;
}

TEST(CliCipher, EncryptsAndDecryptsFilesLineForLine)
{
    const TempFolder folder;
    // The text after the Ctrl-Z is never read, or the result would not equal kCipherFile.
    WriteBytes(folder / "klar.txt", kPlainFile + "IGNORED\r\n");

    // A keyword written in small letters encrypts just like its capitals, as the decryption with
    // "ABC" shows. Standard output stays empty when an output file is named.
    const CliResult encrypted = RunCli({{"verschluesseln", folder / "klar.txt", folder / "geheim.txt"}, "abc"});
    EXPECT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, "");
    EXPECT_EQ(ReadBytes(folder / "geheim.txt"), kCipherFile);

    // The command name with an umlaut is accepted as well as "entschluesseln".
    const CliResult decrypted = RunCli({{"entschlüsseln", folder / "geheim.txt", folder / "zurueck.txt"}, "ABC"});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(ReadBytes(folder / "zurueck.txt"), kFoldedPlainFile);
}

TEST(CliCipher, MissingNamesAndDashAreStandardInputAndOutput)
{
    // No names, "-" for the input alone, and "-" for both: all three read standard input and write
    // standard output.
    for (const auto &arguments :
         {std::vector<std::string>{"verschluesseln"}, std::vector<std::string>{"verschluesseln", "-"},
          std::vector<std::string>{"verschluesseln", "-", "-"}}) {
        const CliResult result = RunCli({arguments, "ABC", kPlainFile});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, kCipherFile) << arguments.size();
    }
}

// The first line ends at CR, LF or Ctrl-Z, whichever comes first, and wins
// over the environment.
TEST(CliCipher, KeywordFileGivesItsFirstLineNormalised)
{
    const TempFolder folder;
    // Each of these files gives ABC: characters outside A-Z are dropped, and the second line, or
    // whatever follows the Ctrl-Z, is never read.
    for (const std::string keywordFile : {"a-b 1c\xE4\r\nXYZ\r\n", "a-b 1c\xE4\nXYZ\n", "abc\x1Axyz", "abc"}) {
        WriteBytes(folder / "wort.txt", keywordFile);
        const CliResult result =
            RunCli({{"--codewort-datei", folder / "wort.txt", "verschluesseln"}, "QQQ", kPlainFile});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, kCipherFile) << keywordFile;
    }
}

// A file saved over itself, also under another name of it, or from standard
// input, gets the whole new text; its old text waits on disk meanwhile.
TEST(CliCipher, EncryptsAFileIntoItself)
{
    const TempFolder folder;
    const std::string text = folder / "text.txt", link = folder / "verweis.txt";
    for (const auto &run :
         {CliRun{{"verschluesseln", text, text}, "ABC"}, CliRun{{"verschluesseln", text, link}, "ABC"},
          CliRun{{"verschluesseln", "-", text}, "ABC", {}, text}}) {
        WriteBytes(text, kPlainFile);
        // Removed first so that ::link can make a fresh link to the text just written; on the
        // first pass there is nothing to remove.
        unlink(link.c_str());
        ASSERT_EQ(::link(text.c_str(), link.c_str()), 0);
        const CliResult result = RunCli(run);
        EXPECT_EQ(result.status, 0) << result.err;
        // The file named last, which in the second run is the one reached through the link.
        EXPECT_EQ(ReadBytes(run.arguments.back()), kCipherFile) << run.arguments.back();
    }
}

// Standard output behind ">>" is the shell's file, written where it stands:
// each run adds its text, and the file is neither replaced nor truncated.
TEST(CliCipher, StandardOutputToAFileIsAppendedTo)
{
    const TempFolder folder;
    const std::string out = folder / "out.txt";
    const std::string before = "vorher\r\n";
    WriteBytes(out, before);
    // The inode shows whether the file is still the same one rather than a new file under the same
    // name.
    const ino_t inode = StatusOf(out).st_ino;
    for (const auto &arguments :
         {std::vector<std::string>{"verschluesseln"}, std::vector<std::string>{"verschluesseln", "-", "-"}}) {
        CliRun run{arguments, "ABC", kPlainFile};
        // Standard output is opened on out, standing in for the shell's ">>".
        run.outputFile = out;
        const CliResult result = RunCli(run);
        EXPECT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(ReadBytes(out), before + kCipherFile + kCipherFile);
    EXPECT_EQ(StatusOf(out).st_ino, inode);
    // No temporary file is left beside it.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.txt"});
}

// Standard output appended to the input itself would grow as it is read.
TEST(CliCipher, RefusesStandardOutputThatIsTheInput)
{
    const TempFolder folder;
    WriteBytes(folder / "text.txt", kPlainFile);
    // Only the input is named, so the text goes to standard output, which is the same file.
    CliRun run{{"verschluesseln", folder / "text.txt"}, "ABC"};
    run.outputFile = folder / "text.txt";
    const CliResult result = RunCli(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "ririvavur-cli: Die Standardausgabe ist die Eingabe selbst und würde gelesen, während sie wächst.\n");
    // The refusal comes before anything is written: the file keeps its text.
    EXPECT_EQ(ReadBytes(folder / "text.txt"), kPlainFile);
}

// Each row: plain text, what keyword ABC makes of it with the options, and
// what decrypting that gives back (folded, the output's line ends).
struct ConventionRow
{
    const char *Name;
    std::vector<std::string> options;
    std::string plain;
    std::string cipher;
    std::string back;
};

// A failing row is shown by its name.
void PrintTo(const ConventionRow &row, std::ostream *out)
{
    *out << row.Name;
}

// An empty fixture that only carries the rows into TEST_P.
class CliConventionsTest : public testing::TestWithParam<ConventionRow>
{
};

// Encrypts the row's plain text, then decrypts that result with the same options, both through
// standard input and output.
TEST_P(CliConventionsTest, EncryptAndDecryptBackAgain)
{
    const ConventionRow &row = GetParam();
    std::vector<std::string> arguments = row.options;
    arguments.push_back("verschluesseln");
    const CliResult encrypted = RunCli({arguments, "ABC", row.plain});
    EXPECT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, row.cipher);
    // Only the command changes for the way back.
    arguments.back() = "entschluesseln";
    const CliResult decrypted = RunCli({arguments, "ABC", encrypted.out});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, row.back);
}

// In the first row a lone CR ends a line, but an LF alone stays inside its line and takes a
// keyword position. The keyword letters run on from the first line, so the second line "zz" gets C
// and A and becomes "BZ"; then a, b, LF, c and d get B, C, A, B and C, which gives "BD", LF, "DF".
INSTANTIATE_TEST_SUITE_P(Rows, CliConventionsTest,
                         testing::Values(ConventionRow{"Windows-1252 and CR LF unless told otherwise",
                                                       {},
                                                       "Gr\374\337e \200"
                                                       "1\r\nzz\rab\ncd",
                                                       "GS\374\337F \200"
                                                       "1\r\nBZ\r\nBD\nDF\r\n",
                                                       "GR\374\337E \200"
                                                       "1\r\nZZ\r\nAB\nCD\r\n"},
                                         ConventionRow{"the same, said",
                                                       {"--zeichensatz", "windows-1252", "--zeilenende", "crlf"},
                                                       "zz\r\n",
                                                       "ZA\r\n",
                                                       "ZZ\r\n"},
                                         ConventionRow{"UTF-8 and LF: umlauts, euro and emoji take one position each",
                                                       {"--zeichensatz", "utf-8", "--zeilenende", "lf"},
                                                       "Grüße €1 😀 abc\nzz\n",
                                                       "GSüßF €1 😀 CBD\nBZ\n",
                                                       "GRüßE €1 😀 ABC\nZZ\n"},
                                         ConventionRow{"UTF-8 with the window's line ends",
                                                       {"--zeichensatz=utf-8"},
                                                       "ä\r\nb\rc€",
                                                       "ä\r\nC\r\nE€\r\n",
                                                       "ä\r\nB\r\nC€\r\n"},
                                         ConventionRow{"LF: CR and Ctrl-Z are characters, no line end is added",
                                                       {"--zeilenende=lf"},
                                                       "ab\rcd\x1A\nef",
                                                       "AC\rCE\x1A\nEG",
                                                       "AB\rCD\x1A\nEF"}),
                         NameOfRow());

TEST(CliCtrlZ, EndsTheWindowsTextWithAWarningThatSaysWhere)
{
    const TempFolder folder;
    // 3662 bytes of x, then a Ctrl-Z, then varied bytes up to 100000.
    std::string binary(3662, 'x');
    binary += '\x1A';
    while (binary.size() < 100000)
        binary += static_cast<char>(binary.size() % 251);
    WriteBytes(folder / "binaer.dat", binary);

    // Keyword "A" leaves every letter as it is, so the output is just the x's in capitals with one
    // line end.
    const CliResult cut = RunCli({{"verschluesseln", folder / "binaer.dat"}, "A"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, std::string(3662, 'X') + "\r\n");
    EXPECT_EQ(cut.err, "ririvavur-cli: Warnung: Die Eingabe „" + folder / "binaer.dat" +
                           "“ endet nach 3662 Bytes an einem Strg+Z, wie Textdateien des Fensters; der Rest wurde "
                           "nicht gelesen.\n");

    // Four bytes come before the Ctrl-Z, and the line after it is not in the output.
    const CliResult fromStandardInput = RunCli({{"entschluesseln"}, "A", "ab\r\n\x1A\r\n"});
    EXPECT_EQ(fromStandardInput.out, "AB\r\n");
    EXPECT_NE(fromStandardInput.err.find("Die Standardeingabe endet nach 4 Bytes an einem Strg+Z"), std::string::npos)
        << fromStandardInput.err;

    // A Ctrl-Z that ends the file cuts nothing off; in LF mode it is a character.
    const CliResult atTheEnd = RunCli({{"verschluesseln"}, "A", "ab\r\n\x1A"});
    EXPECT_EQ(atTheEnd.out, "AB\r\n");
    EXPECT_EQ(atTheEnd.err, "");
    // In LF mode the Ctrl-Z is a character in the line and takes a keyword position.
    const CliResult unix = RunCli({{"--zeilenende", "lf", "verschluesseln"},
                                   "A",
                                   "a\x1A"
                                   "b\n"});
    EXPECT_EQ(unix.out, "A\x1A"
                        "B\n");
    EXPECT_EQ(unix.err, "");
}

// A failure says in words what the matter is and names the file, ends with
// a non-zero status and leaves the output file as it was.
struct FailureRow
{
    const char *Name;
    std::vector<std::string> arguments; // "@" is the test's folder
    const char *keyword;
    int status;
    const char *message;
    // Such a row runs the program as the unprivileged user, for whom the permission bits set in
    // the test hold.
    bool unprivileged = false;
};

// A failing row is shown by its name.
void PrintTo(const FailureRow &row, std::ostream *out)
{
    *out << row.Name;
}

// An empty fixture that only carries the rows into TEST_P.
class CliFailureTest : public testing::TestWithParam<FailureRow>
{
};

TEST_P(CliFailureTest, SaysWhatIsWrongInASentence)
{
    const FailureRow &row = GetParam();
    const TempFolder folder;
    // The folder holds every file that a row can name: a readable input, an old output, a
    // read-only file, an unreadable file and a folder without write permission.
    chmod(folder.Path().c_str(), 0755); // open to the unprivileged user of some rows
    WriteBytes(folder / "klar.txt", kPlainFile);
    WriteBytes(folder / "alt.txt", "ALT\r\n");
    WriteBytes(folder / "nur-lesen.txt", "ALT\r\n");
    chmod((folder / "nur-lesen.txt").c_str(), 0444);
    WriteBytes(folder / "geheim.txt", "GEHEIM\r\n");
    // Mode 0 leaves the file unreadable to the unprivileged user of the row that reads it.
    chmod((folder / "geheim.txt").c_str(), 0);
    // Mode 0555 lets the unprivileged user read "zu" but create nothing in it.
    mkdir((folder / "zu").c_str(), 0555);
    std::vector<std::string> arguments;
    for (const std::string &argument : row.arguments)
        arguments.push_back(Expanded(argument, folder));

    CliRun run{arguments, row.keyword};
    run.unprivileged = row.unprivileged;
    const CliResult result = RunCli(run);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, "ririvavur-cli: " + Expanded(row.message, folder) + "\n");
    EXPECT_EQ(result.out, "");
    // Whatever failed, the outputs are as they were: "alt.txt" and "nur-lesen.txt" keep their
    // text, and neither "fehlt" nor "zu/neu.txt" has appeared.
    EXPECT_EQ(ReadBytes(folder / "alt.txt"), "ALT\r\n");
    EXPECT_EQ(ReadBytes(folder / "nur-lesen.txt"), "ALT\r\n");
    EXPECT_EQ(access((folder / "fehlt").c_str(), F_OK), -1);
    EXPECT_EQ(access((folder / "zu/neu.txt").c_str(), F_OK), -1);
}

// Status 1 stands for files, disks and keywords, and status 2 for a wrong call: an unknown option
// or command, or standard input asked for twice.
INSTANTIATE_TEST_SUITE_P(
    Rows, CliFailureTest,
    testing::Values(
        FailureRow{"a folder as input", {"verschluesseln", "@", "@/alt.txt"}, "ABC", 1, "„@“ ist ein Ordner."},
        FailureRow{"a folder as output", {"verschluesseln", "@/klar.txt", "@"}, "ABC", 1, "„@“ ist ein Ordner."},
        FailureRow{"a missing folder",
                   {"verschluesseln", "@/klar.txt", "@/fehlt/neu.txt"},
                   "ABC",
                   1,
                   "Ordner „@/fehlt“ nicht gefunden."},
        FailureRow{"a file where a folder should be",
                   {"verschluesseln", "@/alt.txt/klar.txt", "@/fehlt"},
                   "ABC",
                   1,
                   "„@/alt.txt“ ist kein Ordner."},
        FailureRow{"a missing input",
                   {"verschluesseln", "@/fehlt.txt", "@/alt.txt"},
                   "ABC",
                   1,
                   "Datei „@/fehlt.txt“ nicht gefunden."},
        FailureRow{"a missing keyword file",
                   {"--codewort-datei", "@/fehlt.txt", "entschluesseln", "@/klar.txt", "@/fehlt"},
                   "ABC",
                   1,
                   "Datei „@/fehlt.txt“ nicht gefunden."},
        FailureRow{"a full disk",
                   {"verschluesseln", "@/klar.txt", "/dev/full"},
                   "ABC",
                   1,
                   "Datenträger voll beim Schreiben von „/dev/full“."},
        FailureRow{"a file that nobody may write",
                   {"verschluesseln", "@/klar.txt", "@/nur-lesen.txt"},
                   "ABC",
                   1,
                   "Die Datei „@/nur-lesen.txt“ ist schreibgeschützt."},
        FailureRow{"no permission to read",
                   {"verschluesseln", "@/geheim.txt", "@/fehlt"},
                   "ABC",
                   1,
                   "Keine Berechtigung zum Lesen von „@/geheim.txt“.",
                   true},
        FailureRow{"no permission to write",
                   {"verschluesseln", "@/klar.txt", "@/zu/neu.txt"},
                   "ABC",
                   1,
                   "Keine Berechtigung zum Schreiben von „@/zu/neu.txt“.",
                   true},
        FailureRow{"no keyword anywhere",
                   {"verschluesseln", "@/klar.txt", "@/alt.txt"},
                   nullptr,
                   1,
                   "Kein Codewort: Es kommt aus --codewort-datei DATEI, aus der Umgebungsvariablen RIRIVAVUR_CODEWORT "
                   "oder vom Terminal, und hier gibt es keins davon."},
        FailureRow{"a keyword without letters",
                   {"verschluesseln", "@/klar.txt", "@/alt.txt"},
                   "123 \xC4\xD6",
                   1,
                   "Das Codewort enthält keinen Buchstaben A-Z."},
        FailureRow{"keyword and text both from standard input",
                   {"--codewort-datei", "-", "verschluesseln"},
                   "ABC",
                   2,
                   "Codewort und Text können nicht beide von der Standardeingabe kommen."},
        FailureRow{"the keyword as an argument",
                   {"--codewort", "GEHEIM", "verschluesseln", "@/klar.txt", "@/alt.txt"},
                   "ABC",
                   2,
                   "Unbekannte Option „--codewort“. Die Hilfe zeigt --help."},
        FailureRow{"an unknown command",
                   {"umschluesseln", "@/klar.txt", "@/alt.txt"},
                   "ABC",
                   2,
                   "Unbekannter Befehl „umschluesseln“. Die Hilfe zeigt --help."}),
    NameOfRow());

// A read-only file system, and a disk that fills up during the save (which
// keeps the old file), need file systems of their own.
TEST(CliFailures, OnFileSystemsOfTheirOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const TempFolder folder;
    const std::string small = folder / "klein", readOnly = folder / "nur-lesen";
    ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(readOnly.c_str(), 0700), 0);
    // Two tmpfs of 64 KiB each: one to fill up during the save, and one mounted read-only.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0 ||
        mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    WriteBytes(small + "/alt.txt", "ALT\r\n");
    // 256 KiB of text cannot fit into the 64 KiB file system.
    WriteRepeated(folder / "gross.txt", "EIN LANGER TEXT, DER NICHT AUF DIE KLEINE PLATTE PASST.\r\n", 256 * 1024);

    const CliResult full = RunCli({{"verschluesseln", folder / "gross.txt", small + "/alt.txt"}, "ABC"});
    const CliResult refused = RunCli({{"verschluesseln", folder / "gross.txt", readOnly + "/neu.txt"}, "ABC"});
    // Read before the unmount, which would otherwise show the empty folder beneath.
    const std::string kept = ReadBytes(small + "/alt.txt");
    // MNT_DETACH unmounts even while something still holds the file system.
    umount2(small.c_str(), MNT_DETACH);
    umount2(readOnly.c_str(), MNT_DETACH);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "ririvavur-cli: Datenträger voll beim Schreiben von „" + small + "/alt.txt“.\n");
    EXPECT_EQ(kept, "ALT\r\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "ririvavur-cli: Das Dateisystem von „" + readOnly + "/neu.txt“ ist schreibgeschützt.\n");
}

// The program on a terminal of its own (a pseudo-terminal), in a UTF-8
// locale, as a shell starts it: in a process group of its own in the
// terminal's foreground, so that Ctrl+Z can stop it. The shell here waits
// for it, says "[gestoppt]" on the terminal when it stops, and ends with its
// status (128 and the signal when a signal ended it).
class Terminal
{
public:
    // Standard output goes to outputFile when one is given, else to the terminal.
    explicit Terminal(const std::vector<std::string> &arguments, const std::string &outputFile = "")
    {
        // forkpty makes the child's standard input, output and error the terminal, and gives this
        // process terminal_ to read what it shows and to type into it.
        shell_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (shell_ == 0)
            RunShell(arguments, outputFile);
    }
    ~Terminal()
    {
        // Only when the shell has not been waited for and is still running. The program's group
        // goes first, so the program does not outlive the shell.
        if (shell_ > 0 && !ended_ && waitpid(shell_, nullptr, WNOHANG) == 0) {
            if (const pid_t group = ProgramGroup(); group > 0)
                kill(-group, SIGKILL);
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        close(terminal_);
    }

    // What the terminal showed until `until` appears, or until nothing more comes.
    const std::string &ShownUntil(const std::string &until, int milliseconds = 5000)
    {
        pollfd wait = {terminal_, POLLIN, 0};
        char buffer[256];
        // Reading stops when until has appeared, when milliseconds pass without output, or when
        // the read fails once the terminal is gone. shown_ collects across calls, so the result
        // includes what earlier calls read.
        while ((until.empty() || shown_.find(until) == std::string::npos) && poll(&wait, 1, milliseconds) == 1) {
            const ssize_t n = read(terminal_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown_.append(buffer, static_cast<std::size_t>(n));
        }
        return shown_;
    }
    // Written as if typed: control characters such as Ctrl+C go through the terminal's line
    // discipline and become signals.
    void Type(const std::string &text) { ASSERT_EQ(write(terminal_, text.data(), text.size()), ssize_t(text.size())); }
    bool Echoes() const
    {
        termios settings = {};
        tcgetattr(terminal_, &settings);
        // These are the settings the program changes while it asks for the keyword.
        return (settings.c_lflag & ECHO) != 0;
    }
    // To the program's process group, the terminal's foreground.
    void Signal(int signal) const
    {
        const pid_t group = ProgramGroup();
        ASSERT_GT(group, 0) << "the program has ended";
        // The negative number sends the signal to the whole process group.
        kill(-group, signal);
    }
    int ExitStatus()
    {
        int status = 0;
        waitpid(shell_, &status, 0);
        ended_ = true;
        // Status -1 when the shell itself did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // The terminal's foreground process group while the program runs in it;
    // 0 once it has gone (never this process's own group, nor "all").
    pid_t ProgramGroup() const
    {
        const pid_t group = tcgetpgrp(terminal_);
        // tcgetpgrp returns -1 on failure, and kill with -1 would reach every process, so any
        // value of 1 or below gives 0.
        return group > 1 && group != getpgrp() ? group : 0;
    }

    [[noreturn]] static void RunShell(const std::vector<std::string> &arguments, const std::string &outputFile)
    {
        const pid_t program = fork();
        if (program == 0) {
            // SIGTTOU is ignored only while the program takes the foreground, since tcsetpgrp from
            // a background group would stop it; afterwards the default comes back for the program.
            signal(SIGTTOU, SIG_IGN);
            // A group of its own, so Ctrl+C and Ctrl+Z from the terminal reach the program and not
            // the shell.
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            // Without the variable the keyword must come from the terminal; the UTF-8 locale
            // decides the terminal's character set.
            unsetenv("RIRIVAVUR_CODEWORT");
            setenv("LC_ALL", "C.UTF-8", 1);
            if (!outputFile.empty())
                dup2(open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            std::vector<char *> argv{const_cast<char *>(CliPath())};
            for (const std::string &argument : arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            execv(CliPath(), argv.data());
            // Runs only if execv failed; the shell then ends with 127.
            _exit(127);
        }
        for (;;) {
            int status = 0;
            // WUNTRACED reports stops as well as ends. The shell prints "[gestoppt]" and goes on
            // waiting, but does not resume the program; only a SIGCONT from the test does that.
            if (waitpid(program, &status, WUNTRACED) < 0)
                _exit(126);
            if (WIFSTOPPED(status)) {
                static const char stopped[] = "[gestoppt]";
                [[maybe_unused]] const auto shown = write(STDOUT_FILENO, stopped, sizeof stopped - 1);
                continue;
            }
            // A program ended by SIGINT, which is 2, gives 130.
            _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
    }

    int terminal_ = -1;
    pid_t shell_ = -1;
    bool ended_ = false;
    std::string shown_;
};

// Without the environment variable and a keyword file, the keyword is asked
// on the terminal, which does not echo it.
TEST(CliTerminal, AsksForTheKeywordWithoutEcho)
{
    const TempFolder folder;
    WriteBytes(folder / "klar.txt", kPlainFile);
    Terminal terminal({"verschluesseln", folder / "klar.txt", folder / "geheim.txt"});
    // ShownUntil("", 0) adds nothing more and only shows, on failure, what the terminal showed.
    ASSERT_NE(terminal.ShownUntil("Codewort: ").find("Codewort: "), std::string::npos) << terminal.ShownUntil("", 0);
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type("geheim\n");
    EXPECT_EQ(terminal.ExitStatus(), 0) << terminal.ShownUntil("", 200);
    // The typed keyword never appears on the terminal.
    EXPECT_EQ(terminal.ShownUntil("", 200).find("geheim"), std::string::npos);
    EXPECT_TRUE(terminal.Echoes());
    // Decrypting with GEHEIM gives the plain text back, so the keyword typed in small letters was
    // the one used.
    EXPECT_EQ(RunCli({{"entschluesseln", folder / "geheim.txt"}, "GEHEIM"}).out, kFoldedPlainFile);
}

// Ctrl+C, a hang-up or kill at the prompt end the program with the echo
// back on; Ctrl+Z gives it back while the program stands still, and after
// it goes on, the prompt is silent again.
TEST(CliTerminal, GetsItsEchoBackWhateverSignalComes)
{
    const TempFolder folder;
    WriteBytes(folder / "klar.txt", kPlainFile);
    // Ctrl+C is typed and becomes SIGINT through the terminal; the other two signals go straight
    // to the program's group.
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        Terminal terminal({"verschluesseln", folder / "klar.txt", folder / "geheim.txt"});
        terminal.ShownUntil("Codewort: ");
        ASSERT_FALSE(terminal.Echoes());
        if (signal == SIGINT)
            terminal.Type("\x03"); // Ctrl+C
        else
            terminal.Signal(signal);
        EXPECT_EQ(terminal.ExitStatus(), 128 + signal);
        EXPECT_TRUE(terminal.Echoes()) << signal;
    }

    Terminal terminal({"verschluesseln", folder / "klar.txt", folder / "geheim.txt"});
    terminal.ShownUntil("Codewort: ");
    // Ctrl+Z typed on the terminal stops the program with SIGTSTP.
    terminal.Type("\x1A"); // Ctrl+Z
    ASSERT_NE(terminal.ShownUntil("[gestoppt]").find("[gestoppt]"), std::string::npos) << terminal.ShownUntil("", 0);
    EXPECT_TRUE(terminal.Echoes());
    terminal.Signal(SIGCONT);
    // After SIGCONT the test polls for up to five seconds until the echo is off again.
    for (int waited = 0; terminal.Echoes() && waited < 5000; waited += 10)
        usleep(10000);
    EXPECT_FALSE(terminal.Echoes());
    terminal.Type("abc\n");
    EXPECT_EQ(terminal.ExitStatus(), 0);
    // The keyword typed after the stop still encrypts the file correctly.
    EXPECT_EQ(ReadBytes(folder / "geheim.txt"), kCipherFile);
}

// Text for a terminal is in the terminal's character set unless
// --zeichensatz says otherwise; text typed on one too, its lines ended by LF.
TEST(CliTerminal, SpeaksTheTerminalsCharacterSet)
{
    const TempFolder folder;
    // Keyword "A" changes no letter, so the decryption is just the file's text shown on the
    // terminal.
    WriteBytes(folder / "geheim.txt", "SCH\326NE GR\334\337E!\r\n");
    WriteBytes(folder / "wort.txt", "A");
    {
        Terminal terminal({"--codewort-datei", folder / "wort.txt", "entschluesseln", folder / "geheim.txt"});
        // Shown in the terminal's UTF-8.
        EXPECT_NE(terminal.ShownUntil("!").find("SCHÖNE GRÜßE!"), std::string::npos) << terminal.ShownUntil("", 0);
        EXPECT_EQ(terminal.ExitStatus(), 0);
    }
    {
        Terminal terminal({"--zeichensatz", "windows-1252", "--codewort-datei", folder / "wort.txt", "entschluesseln",
                           folder / "geheim.txt"});
        // With the character set given, the file's bytes reach the terminal unconverted.
        EXPECT_NE(terminal.ShownUntil("!").find("SCH\326NE GR\334\337E!"), std::string::npos)
            << terminal.ShownUntil("", 0);
        EXPECT_EQ(terminal.ExitStatus(), 0);
    }
    Terminal typing({"--codewort-datei", folder / "wort.txt", "verschluesseln"}, folder / "aus.txt");
    // The text is typed in UTF-8 and ended by Ctrl+D. It is saved in the window's character set
    // with CR LF, so the umlaut becomes a single byte.
    typing.Type("zü\n\x04");
    EXPECT_EQ(typing.ExitStatus(), 0);
    EXPECT_EQ(ReadBytes(folder / "aus.txt"), "Z\374\r\n");
}

// However large the file and however long its lines, the program holds
// only pieces of it: far less than the 128 MiB read here. A file saved over
// itself waits on disk meanwhile.
TEST(CliMemory, StaysSmallOnALargeFile)
{
    // 128 MiB of input against a limit of 100000 KiB of peak memory.
    constexpr std::size_t Size = std::size_t{128} << 20;
    constexpr long MostKb = 100 * 1000;
    const TempFolder folder;
    const std::string in = folder / "gross.txt";
    const struct
    {
        const char *unit;
        std::string out;
        const char *head;
        std::size_t size;
    } cases[] = {{"a", folder / "aus.txt", "BBBBBBBB", Size + 2},
                 {"ab\r\n", folder / "aus.txt", "BC\r\nBC\r\n", Size},
                 {"ab\r\n", in, "BC\r\nBC\r\n", Size}};
    // A single line of 128 MiB that gains CR LF at its end, then short lines, then short lines
    // saved over their own input. With keyword B, "a" becomes B and "b" becomes C.
    for (const auto &c : cases) {
        // Written again for each case, since the third case overwrites the input.
        WriteRepeated(in, c.unit, Size);
        const CliResult result = RunCli({{"verschluesseln", in, c.out}, "B"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_LT(result.peakMemoryKb, MostKb) << c.unit << " into " << c.out;
        struct stat written = {};
        ASSERT_EQ(stat(c.out.c_str(), &written), 0);
        EXPECT_EQ(static_cast<std::size_t>(written.st_size), c.size);
        std::ifstream out(c.out, std::ios::binary);
        std::string head(8, '\0');
        out.read(head.data(), 8);
        EXPECT_EQ(head, c.head);
        // Both files are removed, so the next case starts without them and the disk space is free
        // again.
        unlink(in.c_str());
        unlink((folder / "aus.txt").c_str());
    }
}

// The key recovery judges the beginning of a text; reading stops there,
// whatever follows: line breaks without end, or hundreds of MB.
TEST(CliMemory, KeywordRecoveryReadsOnlyWhatItJudges)
{
    constexpr long MostKb = 100 * 1000;
    const TempFolder folder;
    // 64 MiB of nothing but line breaks: no letters, so status 1, within the memory limit.
    for (const std::string unit : {"\r", "\r\n", "\n"}) {
        WriteRepeated(folder / "umbrueche.txt", unit, std::size_t{64} << 20);
        const CliResult result = RunCli({{"codewort", folder / "umbrueche.txt"}});
        EXPECT_EQ(result.status, 1);
        EXPECT_LT(result.peakMemoryKb, MostKb) << unit.size();
    }
    const int file = open((folder / "nul.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    // 256 MiB of NUL bytes, read through standard input.
    ASSERT_EQ(ftruncate(file, off_t{256} << 20), 0); // NUL characters, sparse
    close(file);
    CliRun endless{{"codewort"}};
    endless.inputFile = folder / "nul.txt";
    const CliResult result = RunCli(endless);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "ririvavur-cli: Der Anfang des Textes, so viel die Suche liest, enthält keinen Buchstaben A-Z.\n");
    EXPECT_LT(result.peakMemoryKb, MostKb);
}

// A keyword file of a gigabyte without a line end is read no further than
// a keyword could be long.
TEST(CliMemory, KeywordFileWithoutLineEndIsReadOnlyAsFarAsAKeyword)
{
    const TempFolder folder;
    const int file = open((folder / "riesig.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    // A gigabyte without one line end, which takes no real space on disk.
    ASSERT_EQ(ftruncate(file, off_t{1} << 30), 0); // a gigabyte of NUL, sparse
    close(file);
    const CliResult result =
        RunCli({{"--codewort-datei", folder / "riesig.txt", "verschluesseln", "-", "/dev/null"}, nullptr, kPlainFile});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ririvavur-cli: Die erste Zeile von „" + folder / "riesig.txt" +
                              "“ ist länger als 1 MiB; das ist kein Codewort.\n");
    EXPECT_LT(result.peakMemoryKb, 100 * 1000);
}

// About 500 characters of German, for the key recovery.
const std::string kGermanText = "Der kleine Hund lief jeden Morgen durch den Garten und suchte nach dem Ball,\r\n"
                                "den die Kinder am Abend zuvor unter die Hecke geworfen hatten. Meistens fand\r\n"
                                "er ihn schnell, doch an diesem Tag war der Ball verschwunden. Er schnupperte\r\n"
                                "an jedem Strauch, grub ein Loch neben den Rosen und bellte laut, bis die\r\n"
                                "Nachbarin aus dem Fenster sah. Sie lachte nur und warf ihm einen neuen Ball\r\n"
                                "\374ber den Zaun, den er stolz ins Haus trug. Seitdem spielen die beiden\r\n"
                                "fast jeden Tag zusammen, wenn die Sonne scheint und der Wind still ist.\r\n";

// Only a to z become capitals; every other byte, the umlaut included, stays as it is, which is
// what the program's output shows for such bytes.
std::string Folded(std::string text)
{
    for (char &byte : text)
        if (byte >= 'a' && byte <= 'z')
            byte = static_cast<char>(byte - 32);
    return text;
}

TEST(CliKeywordRecovery, PrintsTheKeywordCandidatesOrTheDecryptedText)
{
    const CliResult encrypted = RunCli({{"verschluesseln"}, "WOLKEN", kGermanText});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;

    // Without a keyword, the command reads the cipher text from standard input and prints only the
    // best keyword.
    const CliResult best = RunCli({{"codewort"}, nullptr, encrypted.out});
    EXPECT_EQ(best.status, 0) << best.err;
    EXPECT_EQ(best.out, "WOLKEN\n");

    const CliResult candidates = RunCli({{"codewort", "--kandidaten", "3", "-"}, nullptr, encrypted.out});
    EXPECT_EQ(candidates.status, 0) << candidates.err;
    // The best keyword first, then three candidate lines, each starting with its keyword and a
    // tab: four line breaks in all.
    EXPECT_EQ(candidates.out.rfind("WOLKEN\nWOLKEN\t", 0), 0u) << candidates.out;
    EXPECT_EQ(std::count(candidates.out.begin(), candidates.out.end(), '\n'), 4) << candidates.out;

    // Decryption stops at the Ctrl-Z, so the "x" after it does not appear, and the warning names
    // the Ctrl-Z.
    const CliResult decrypted = RunCli({{"codewort", "--entschluesseln"},
                                        nullptr,
                                        encrypted.out + "\x1A"
                                                        "x"});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, Folded(kGermanText));
    EXPECT_NE(decrypted.err.find("Strg+Z"), std::string::npos) << decrypted.err;

    const CliResult noLetters = RunCli({{"codewort"}, nullptr, "123 \xC4\r\n"});
    EXPECT_EQ(noLetters.status, 1);
    EXPECT_EQ(noLetters.err, "ririvavur-cli: Der Text enthält keinen Buchstaben A-Z.\n");
}

// The lines of a result, each split at its tabs.
std::vector<std::vector<std::string>> Fields(const std::string &out)
{
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    // A line without tabs gives one field, and an empty line gives one empty field.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields(1);
        for (std::size_t i = start; i < end; ++i) {
            if (out[i] == '\t')
                fields.emplace_back();
            else
                fields.back().push_back(out[i]);
        }
        lines.push_back(fields);
    }
    // Text after the last line break is in no line; this check reports it.
    EXPECT_EQ(start, out.size()) << "the last line ends without a line break";
    return lines;
}

TEST(CliKeywordRecovery, CandidatesCarryTheirConfidenceAndLanguage)
{
    const CliResult encrypted = RunCli({{"verschluesseln"}, "WOLKEN", kGermanText});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;

    const CliResult found = RunCli({{"codewort", "--kandidaten", "3", "-"}, nullptr, encrypted.out});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
    const auto lines = Fields(found.out);
    ASSERT_EQ(lines.size(), 4u) << found.out;
    // The first line holds the best keyword alone, without fields.
    EXPECT_EQ(lines[0], std::vector<std::string>{"WOLKEN"});
    EXPECT_EQ(lines[1][0], "WOLKEN");
    for (std::size_t n = 1; n < lines.size(); ++n) {
        ASSERT_EQ(lines[n].size(), 3u) << found.out;
        EXPECT_FALSE(lines[n][0].empty());
        EXPECT_EQ(lines[n][0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << found.out;
        const int confidence = std::stoi(lines[n][1]);
        EXPECT_EQ(std::to_string(confidence), lines[n][1]);
        EXPECT_TRUE(confidence >= 0 && confidence <= 100) << found.out;
        EXPECT_TRUE(lines[n][2] == "de" || lines[n][2] == "en") << found.out;
    }
    // The right keyword is sure and German, while the next candidate stays under 10 %.
    EXPECT_GE(std::stoi(lines[1][1]), 90) << found.out;
    EXPECT_EQ(lines[1][2], "de");
    EXPECT_LT(std::stoi(lines[2][1]), 10) << found.out;

    // Forced, every candidate is English.
    const CliResult english = RunCli({{"codewort", "--sprache", "en", "--kandidaten", "2"}, nullptr, encrypted.out});
    EXPECT_EQ(english.status, 0) << english.err;
    const auto englishLines = Fields(english.out);
    ASSERT_EQ(englishLines.size(), 3u) << english.out;
    EXPECT_EQ(englishLines[1].at(2), "en");
    EXPECT_EQ(englishLines[2].at(2), "en");
}

TEST(CliKeywordRecovery, WarnsUnsicherOnStandardErrorAndStillSucceeds)
{
    // Twenty characters under a keyword of ten letters.
    const CliResult encrypted = RunCli({{"verschluesseln"}, "HIMMELBLAU", "Der kleine Hund lief\r\n"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    for (const auto &arguments :
         {std::vector<std::string>{"codewort"}, std::vector<std::string>{"codewort", "--kandidaten", "2"},
          std::vector<std::string>{"codewort", "--entschluesseln"}}) {
        const CliResult result = RunCli({arguments, nullptr, encrypted.out});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(result.out.empty());
        EXPECT_EQ(result.err.rfind("ririvavur-cli: Das Codewort ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(" ist unsicher: Sicherheit "), std::string::npos) << result.err;
        // The message ends with the percent sign and a full stop after the confidence.
        EXPECT_EQ(result.err.substr(result.err.size() - 4), " %.\n") << result.err;
    }
}

TEST(CliKeywordRecovery, PrintsTheCoincidenceRatePerKeywordLength)
{
    const CliResult encrypted = RunCli({{"verschluesseln"}, "WOLKEN", kGermanText});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    const CliResult result = RunCli({{"codewort", "--laengen"}, nullptr, encrypted.out});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = Fields(result.out);
    // This text is charted for the lengths from 1 to 30, each rate given as "0." and four
    // decimals.
    ASSERT_EQ(lines.size(), 30u) << result.out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        ASSERT_EQ(lines[n].size(), 2u) << result.out;
        EXPECT_EQ(lines[n][0], std::to_string(n + 1));
        EXPECT_EQ(lines[n][1].rfind("0.", 0), 0u) << result.out;
        EXPECT_EQ(lines[n][1].size(), 6u) << result.out;
    }
    // The keyword's length and its multiples stand out.
    double lowestMultiple = 1, highestOther = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const double rate = std::stod(lines[n][1]);
        // WOLKEN has six letters, so lengths 6, 12, 18, 24 and 30 should have the highest rates.
        if ((n + 1) % 6 == 0)
            lowestMultiple = std::min(lowestMultiple, rate);
        else
            highestOther = std::max(highestOther, rate);
    }
    EXPECT_GT(lowestMultiple, highestOther) << result.out;

    // A short text charts the lengths it has two letters each for.
    const CliResult shortText = RunCli({{"codewort", "--laengen"}, nullptr, "ABCDEFG\r\n"});
    EXPECT_EQ(shortText.status, 0) << shortText.err;
    EXPECT_EQ(shortText.out, "1\t0.0000\n2\t0.0000\n3\t0.0000\n");
}

// The decrypted text is the whole text, also past what the search reads,
// and in UTF-8 every character takes its one position for the search too.
TEST(CliKeywordRecovery, DecryptsAllOfALongText)
{
    std::string book;
    // More than 300000 bytes: longer than the part of the text that the search reads.
    while (book.size() < 300000)
        book += kGermanText;
    std::string utf8Book;
    for (const char byte : book)
        utf8Book += byte == '\374' ? std::string("ü") : std::string(1, byte);
    for (const auto &[options, plain] : {std::pair{std::vector<std::string>{}, book},
                                         std::pair{std::vector<std::string>{"--zeichensatz", "utf-8"}, utf8Book}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back("verschluesseln");
        const CliResult encrypted = RunCli({arguments, "REGENBOGEN", plain});
        arguments.back() = "codewort";
        EXPECT_EQ(RunCli({arguments, nullptr, encrypted.out}).out, "REGENBOGEN\n") << options.size();
        arguments.push_back("--entschluesseln");
        const CliResult decrypted = RunCli({arguments, nullptr, encrypted.out});
        EXPECT_EQ(decrypted.status, 0) << decrypted.err;
        // EXPECT_TRUE rather than EXPECT_EQ, so a failure reports sizes instead of printing 300 KB
        // of text.
        EXPECT_TRUE(decrypted.out == Folded(plain)) << options.size() << ": " << decrypted.out.size() << " bytes";
    }
}

TEST(CliUsage, HelpAndVersion)
{
    const CliResult help = RunCli({{"--help"}});
    EXPECT_EQ(help.status, 0);
    for (const char *said :
         {"verschluesseln [EINGABE [AUSGABE]]", "--zeichensatz ZS", "--zeilenende ZE", "2 bei falschem Aufruf"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said;
    const CliResult version = RunCli({{"--version"}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("ririvavur-cli ", 0), 0u) << version.out;
    // Without any argument, the missing command is a wrong call, with status 2.
    const CliResult nothing = RunCli({{}});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_EQ(nothing.err,
              "ririvavur-cli: Befehl fehlt: verschluesseln, entschluesseln oder codewort. Die Hilfe zeigt --help.\n");
}

} // namespace

#include "CliRunner.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Three lines by the reading rules (a lone CR ends a line, Ctrl-Z ends the
// data) and an empty one; small letters, an umlaut and a digit.
const std::string kPlainFile = "Hallo Welt\r\n\r\nzug\r\3041\x1AIGNORED\r\n";
// ABC over H A L L O _ W E L T (positions 1-10), then Z U G (2, 3, 1), Ä 1.
const std::string kCipherFile = "HBNLP WFNT\r\n\r\nAWG\r\n\3041\r\n";
const std::string kFoldedPlainFile = "HALLO WELT\r\n\r\nZUG\r\n\3041\r\n";

TEST(CliCipher, EncryptsAndDecryptsFilesLineForLine)
{
    const TempFolder folder;
    WriteBytes(folder / "klar.txt", kPlainFile);

    const CliResult encrypted = RunCli({{"verschluesseln", folder / "klar.txt", folder / "geheim.txt"}, "abc"});
    EXPECT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, "");
    EXPECT_EQ(ReadBytes(folder / "geheim.txt"), kCipherFile);

    const CliResult decrypted = RunCli({{"entschluesseln", folder / "geheim.txt", folder / "zurueck.txt"}, "ABC"});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(ReadBytes(folder / "zurueck.txt"), kFoldedPlainFile);
}

TEST(CliCipher, MissingNamesAndDashAreStandardInputAndOutput)
{
    for (const auto &arguments :
         {std::vector<std::string>{"verschluesseln"}, std::vector<std::string>{"verschluesseln", "-"},
          std::vector<std::string>{"verschluesseln", "-", "-"}}) {
        const CliResult result = RunCli({arguments, "ABC", kPlainFile});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, kCipherFile) << arguments.size();
    }
}

TEST(CliCipher, KeywordFileGivesItsFirstLineNormalisedAndWinsOverTheEnvironment)
{
    const TempFolder folder;
    WriteBytes(folder / "wort.txt", "a-b 1c\xE4\r\nXYZ\r\n");
    const CliResult result = RunCli({{"--codewort-datei", folder / "wort.txt", "verschluesseln"}, "QQQ", kPlainFile});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kCipherFile);
}

TEST(CliCipher, EncryptsAFileIntoItself)
{
    const TempFolder folder;
    WriteBytes(folder / "text.txt", kPlainFile);
    const CliResult result = RunCli({{"verschluesseln", folder / "text.txt", folder / "text.txt"}, "ABC"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(folder / "text.txt"), kCipherFile);
}

// A failure says the window's German text after the program's name, ends
// with a non-zero status and leaves the output file as it was.
TEST(CliFailures, GiveGermanMessagesAndKeepTheOutput)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> arguments; // "@" is the test's folder
        const char *keyword;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"no keyword anywhere",
         {"verschluesseln", "@/klar.txt", "@/alt.txt"},
         nullptr,
         1,
         "ririvavur-cli: Kein Codewort: --codewort-datei DATEI, RIRIVAVUR_CODEWORT oder Eingabe am Terminal.\n"},
        {"keyword without letters",
         {"verschluesseln", "@/klar.txt", "@/alt.txt"},
         "123 \xC4\xD6",
         1,
         "ririvavur-cli: Das Codewort enthält keinen Buchstaben A-Z.\n"},
        {"missing input",
         {"verschluesseln", "@/fehlt.txt", "@/alt.txt"},
         "ABC",
         1,
         "ririvavur-cli: @/fehlt.txt: Datei nicht gefunden.\n"},
        {"missing keyword file",
         {"--codewort-datei", "@/fehlt.txt", "entschluesseln", "@/klar.txt", "@/alt.txt"},
         "ABC",
         1,
         "ririvavur-cli: @/fehlt.txt: Datei nicht gefunden.\n"},
        {"missing folder of the output",
         {"verschluesseln", "@/klar.txt", "@/fehlt/neu.txt"},
         "ABC",
         1,
         "ririvavur-cli: @/fehlt/neu.txt: Ungültiger Dateiname.\n"},
        {"keyword as an argument",
         {"--codewort", "GEHEIM", "verschluesseln", "@/klar.txt", "@/alt.txt"},
         "ABC",
         2,
         "ririvavur-cli: Unbekannte Option: --codewort.\n"},
        {"keyword as an argument with =",
         {"--codewort=GEHEIM", "verschluesseln", "@/klar.txt", "@/alt.txt"},
         "ABC",
         2,
         "ririvavur-cli: Unbekannte Option: --codewort.\n"},
        {"unknown command",
         {"umschluesseln", "@/klar.txt", "@/alt.txt"},
         "ABC",
         2,
         "ririvavur-cli: Unbekannter Befehl: umschluesseln.\n"},
        {"three names",
         {"verschluesseln", "@/klar.txt", "@/alt.txt", "@/alt.txt"},
         "ABC",
         2,
         "ririvavur-cli: Zu viele Dateinamen.\n"},
        {"unknown language",
         {"codewort", "--sprache", "fr", "@/klar.txt"},
         nullptr,
         2,
         "ririvavur-cli: Unbekannte Sprache für --sprache: fr; erlaubt sind de und en.\n"},
        {"key recovery option for a cipher command",
         {"verschluesseln", "--sprache=de", "@/klar.txt", "@/alt.txt"},
         "ABC",
         2,
         "ririvavur-cli: --kandidaten, --laengen, --sprache und --entschluesseln gelten nur für codewort.\n"},
        {"lengths and candidates at once",
         {"codewort", "--laengen", "--kandidaten", "2", "@/klar.txt"},
         nullptr,
         2,
         "ririvavur-cli: --kandidaten, --laengen und --entschluesseln schließen sich aus.\n"},
        {"too few letters for a keyword",
         {"codewort", "@/wenig.txt"},
         nullptr,
         1,
         "ririvavur-cli: Der Text enthält zu wenige Buchstaben A-Z, um ein Codewort zu ermitteln.\n"},
    };
    for (const Case &c : cases) {
        const TempFolder folder;
        const auto expand = [&](std::string text) {
            for (std::size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, folder.Path());
            return text;
        };
        WriteBytes(folder / "klar.txt", kPlainFile);
        WriteBytes(folder / "alt.txt", "ALT\r\n");
        WriteBytes(folder / "wenig.txt", "AB 12 CD\r\n");
        std::vector<std::string> arguments;
        for (const std::string &argument : c.arguments)
            arguments.push_back(expand(argument));

        const CliResult result = RunCli({arguments, c.keyword});
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, expand(c.message)) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(ReadBytes(folder / "alt.txt"), "ALT\r\n") << c.name;
        EXPECT_EQ(access((folder / "fehlt/neu.txt").c_str(), F_OK), -1) << c.name;
    }
}

TEST(CliFailures, FullDiskGivesTheWindowsMessageAndKeepsTheOldFile)
{
    const TempFolder folder;
    const std::string disk = folder / "disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const std::string target = disk + "/alt.txt";
    WriteBytes(target, "ALT\r\n");
    std::string big;
    while (big.size() < 256 * 1024)
        big += "EIN LANGER TEXT, DER NICHT AUF DIE KLEINE PLATTE PASST.\r\n";
    WriteBytes(folder / "gross.txt", big);

    const CliResult result = RunCli({{"verschluesseln", folder / "gross.txt", target}, "ABC"});
    const std::string kept = ReadBytes(target);
    umount(disk.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ririvavur-cli: " + target + ": E/A-Fehler 112.\n");
    EXPECT_EQ(kept, "ALT\r\n");
}

// Without the environment variable and a keyword file, the keyword is asked
// on the terminal, which does not echo it.
TEST(CliKeyword, IsAskedOnTheTerminalWithoutEcho)
{
    const TempFolder folder;
    WriteBytes(folder / "klar.txt", kPlainFile);
    unsetenv("RIRIVAVUR_CODEWORT");
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_NE(child, -1);
    if (child == 0) {
        execl(CliPath(), CliPath(), "verschluesseln", (folder / "klar.txt").c_str(), (folder / "geheim.txt").c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string shown;
    // What the terminal shows until `until` appears, or nothing more comes.
    const auto readUntil = [&](const std::string &until, int milliseconds) {
        pollfd wait = {terminal, POLLIN, 0};
        char buffer[256];
        while ((until.empty() || shown.find(until) == std::string::npos) && poll(&wait, 1, milliseconds) == 1) {
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
    };
    readUntil("Codewort: ", 5000);
    ASSERT_NE(shown.find("Codewort: "), std::string::npos) << shown;
    ASSERT_EQ(write(terminal, "geheim\n", 7), 7);
    int status = 0;
    waitpid(child, &status, 0);
    readUntil("", 200);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.find("geheim"), std::string::npos) << shown;
    const CliResult decrypted = RunCli({{"entschluesseln", folder / "geheim.txt"}, "GEHEIM"});
    EXPECT_EQ(decrypted.out, kFoldedPlainFile);
}

// About 500 characters of German, for the key recovery.
const std::string kGermanText = "Der kleine Hund lief jeden Morgen durch den Garten und suchte nach dem Ball,\r\n"
                                "den die Kinder am Abend zuvor unter die Hecke geworfen hatten. Meistens fand\r\n"
                                "er ihn schnell, doch an diesem Tag war der Ball verschwunden. Er schnupperte\r\n"
                                "an jedem Strauch, grub ein Loch neben den Rosen und bellte laut, bis die\r\n"
                                "Nachbarin aus dem Fenster sah. Sie lachte nur und warf ihm einen neuen Ball\r\n"
                                "\374ber den Zaun, den er stolz ins Haus trug. Seitdem spielen die beiden\r\n"
                                "fast jeden Tag zusammen, wenn die Sonne scheint und der Wind still ist.\r\n";

TEST(CliKeywordRecovery, PrintsTheKeywordCandidatesOrTheDecryptedText)
{
    const CliResult encrypted = RunCli({{"verschluesseln"}, "WOLKEN", kGermanText});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;

    const CliResult best = RunCli({{"codewort"}, nullptr, encrypted.out});
    EXPECT_EQ(best.status, 0) << best.err;
    EXPECT_EQ(best.out, "WOLKEN\n");
    EXPECT_EQ(best.err, "");

    const CliResult decrypted = RunCli({{"codewort", "--entschluesseln"}, nullptr, encrypted.out});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    std::string folded = kGermanText;
    for (char &byte : folded)
        if (byte >= 'a' && byte <= 'z')
            byte = static_cast<char>(byte - 32);
    EXPECT_EQ(decrypted.out, folded);

    const CliResult noLetters = RunCli({{"codewort"}, nullptr, "123 \xC4\r\n"});
    EXPECT_EQ(noLetters.status, 1);
    EXPECT_EQ(noLetters.err, "ririvavur-cli: Der Text enthält keinen Buchstaben A-Z.\n");
}

// The lines of a result, each split at its tabs.
std::vector<std::vector<std::string>> Fields(const std::string &out)
{
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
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

TEST(CliUsage, HelpAndVersion)
{
    const CliResult help = RunCli({{"--help"}});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("verschluesseln [EINGABE [AUSGABE]]"), std::string::npos) << help.out;
    const CliResult version = RunCli({{"--version"}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("ririvavur-cli ", 0), 0u) << version.out;
    const CliResult nothing = RunCli({{}});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.err.find("Befehl fehlt"), std::string::npos) << nothing.err;
}

} // namespace

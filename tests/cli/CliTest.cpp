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

    const CliResult candidates = RunCli({{"codewort", "--kandidaten", "3", "-"}, nullptr, encrypted.out});
    EXPECT_EQ(candidates.status, 0) << candidates.err;
    EXPECT_EQ(candidates.out.rfind("WOLKEN\nWOLKEN\t", 0), 0u) << candidates.out;
    EXPECT_EQ(std::count(candidates.out.begin(), candidates.out.end(), '\n'), 4) << candidates.out;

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

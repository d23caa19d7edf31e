// The words in which the command line says why a file step failed.

#include "FailureText.h"
#include "TestFiles.h"
#include "linefile/InOutError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/stat.h>

namespace {

// One case: the failure's code and error number, the path and the direction of access, and the
// German text expected. Name is streamed after a failing comparison, so the report says which case
// broke.
struct FailureRow
{
    const char *Name;
    // The rows give AccessDenied with four different errors and paths and expect four different
    // texts, so the wording depends on error and on the path's state as well as on this code.
    int code;
    int error;        // 0: the failure carried none, and the file system is asked
    const char *file; // "@" is the test's folder
    FileAccess access;
    // Uses the same "@" as file and is expanded the same way, so each expected text names the real
    // temporary path.
    const char *expected;
};

// The folder holds a file (datei.txt) and a file nobody may write (nur-lesen.txt).
TEST(CliFailureText, SaysWhatTheMatterIsAndNamesTheFile)
{
    // The folder is made new for the test, so a path exists only if the test writes it here. This
    // matters for the rows with error 0, whose text depends on what the file system then says
    // about the path.
    const TempFolder folder;
    WriteBytes(folder / "datei.txt", "x");
    WriteBytes(folder / "nur-lesen.txt", "x");
    // Mode 0444 leaves only read bits. So for AccessDenied with no error, nur-lesen.txt expects
    // the read-only text, while datei.txt, still writable, expects the plain permission text.
    ASSERT_EQ(chmod((folder / "nur-lesen.txt").c_str(), 0444), 0);
    using InOutCode::AccessDenied, InOutCode::PathNotFound;
    constexpr FileAccess Reading = FileAccess::Reading, Writing = FileAccess::Writing;
    // "-" stands for standard input or output, and access picks which of the two the text names.
    const FailureRow rows[] = {
        {"a folder read as a file", AccessDenied, 0, "@", Reading, "„@“ ist ein Ordner."},
        {"a folder written, named with a slash", PathNotFound, 0, "@/", Writing, "„@/“ ist ein Ordner."},
        {"a folder, as the system says", AccessDenied, EISDIR, "@/neu", Writing, "„@/neu“ ist ein Ordner."},
        {"a missing file", InOutCode::FileNotFound, 0, "@/fehlt.txt", Reading, "Datei „@/fehlt.txt“ nicht gefunden."},
        {"the first missing folder", PathNotFound, 0, "@/a/b/c.txt", Writing, "Ordner „@/a“ nicht gefunden."},
        {"a file on the way", PathNotFound, 0, "@/datei.txt/x", Writing, "„@/datei.txt“ ist kein Ordner."},
        {"a file on the way, as the system says", PathNotFound, ENOTDIR, "@/datei.txt/x/y", Reading,
         "„@/datei.txt“ ist kein Ordner."},
        {"a full disk", InOutCode::DiskFull, 0, "@/neu", Writing, "Datenträger voll beim Schreiben von „@/neu“."},
        {"a full disk under standard output", InOutCode::DiskFull, ENOSPC, "-", Writing,
         "Datenträger voll beim Schreiben der Standardausgabe."},
        {"a read-only file system", AccessDenied, EROFS, "@/neu", Writing,
         "Das Dateisystem von „@/neu“ ist schreibgeschützt."},
        {"no permission to read", AccessDenied, EACCES, "@/datei.txt", Reading,
         "Keine Berechtigung zum Lesen von „@/datei.txt“."},
        {"no permission to write, found out", AccessDenied, 0, "@/datei.txt", Writing,
         "Keine Berechtigung zum Schreiben von „@/datei.txt“."},
        {"a file that nobody may write", AccessDenied, 0, "@/nur-lesen.txt", Writing,
         "Die Datei „@/nur-lesen.txt“ ist schreibgeschützt."},
        {"a file that another program has open", InOutCode::SharingViolation, 0, "@/datei.txt", Reading,
         "Die Datei „@/datei.txt“ ist gerade von einem anderen Programm geöffnet."},
        {"too many open files", InOutCode::TooManyOpenFiles, EMFILE, "@/datei.txt", Reading,
         "Zu viele geöffnete Dateien beim Öffnen von „@/datei.txt“."},
        {"a pipe without a reader", InOutCode::PipeNotConnected, ENXIO, "@/fifo", Writing,
         "„@/fifo“ hat kein Programm, das liest."},
        {"any other failure, with its code", InOutCode::DeviceError, EIO, "@/datei.txt", Reading,
         "Fehler beim Lesen von „@/datei.txt“ (E/A-Fehler 1117)."},
        {"any other failure of standard input", InOutCode::DeviceError, EIO, "-", Reading,
         "Fehler beim Lesen der Standardeingabe (E/A-Fehler 1117)."},
    };
    // Replaces each "@" in turn with the folder's path. For example, "@/a" with the folder /tmp/x
    // becomes "/tmp/x/a", and an expected text without "@" comes back unchanged.
    const auto expand = [&](std::string text) {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, folder.Path());
        return text;
    };
    // EXPECT rather than ASSERT lets every row run even after one fails.
    for (const FailureRow &row : rows)
        EXPECT_EQ(FileFailureText(row.code, row.error, expand(row.file), row.access), expand(row.expected)) << row.Name;
}

} // namespace

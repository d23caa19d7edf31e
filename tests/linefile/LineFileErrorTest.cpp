// How failing steps are reported: the codes, the German messages, the real
// failures of the system, sharing and misuse.
#include "FileTestSupport.h"
#include "NamedRows.h"

#include "Exception.h"
#include "linefile/LineFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Codes with a text of their own give a fixed German message, and the other codes give
// "E/A-Fehler" and the number. Message() and what() agree, and the caught Exception is an
// EInOutError carrying its code.
TEST(InOutErrorTest, CarriesItsCodeAndGermanMessage)
{
    struct Case
    {
        int code;
        const char *message;
    };
    for (const Case &c : {Case{2, "Datei nicht gefunden"}, Case{3, "Ungültiger Dateiname"},
                          Case{4, "Zu viele geöffnete Dateien"}, Case{5, "Dateizugriff verweigert"},
                          Case{100, "Versuch hinter dem Dateiende zu lesen"}, Case{101, "Zu wenig Speicherplatz"},
                          Case{106, "Ungültige numerische Eingabe"}, Case{1, "E/A-Fehler 1"}, Case{32, "E/A-Fehler 32"},
                          Case{103, "E/A-Fehler 103"}, Case{112, "E/A-Fehler 112"}, Case{1117, "E/A-Fehler 1117"}}) {
        try {
            // The error is thrown and caught as its base Exception, so the message is read through
            // the base type.
            throw EInOutError(c.code);
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
            EXPECT_STREQ(error.what(), c.message);
            // dynamic_cast to a reference throws std::bad_cast on a mismatch, so this also checks
            // the thrown type.
            EXPECT_EQ(dynamic_cast<const EInOutError &>(error).Code(), c.code);
        }
    }
}

TEST(InOutErrorTest, SystemErrorsMapToWindowsCodes)
{
    struct Case
    {
        int error;
        int code;
    };
    // Several errno values share one code. For example, ENOSPC and EDQUOT both give 112, ENOTDIR,
    // ENAMETOOLONG and ELOOP all give 3, and EINTR and ECANCELED both give 995.
    for (const Case &c :
         {Case{ENOENT, 2},      Case{ENOTDIR, 3},  Case{ENAMETOOLONG, 3}, Case{ELOOP, 3},   Case{EMFILE, 4},
          Case{ENFILE, 4},      Case{EACCES, 5},   Case{EPERM, 5},        Case{EROFS, 5},   Case{EISDIR, 5},
          Case{EBADF, 6},       Case{ENOMEM, 8},   Case{ETXTBSY, 32},     Case{EEXIST, 80}, Case{EINVAL, 87},
          Case{ENOSPC, 112},    Case{EDQUOT, 112}, Case{EFBIG, 223},      Case{EPIPE, 232}, Case{ENXIO, 233},
          Case{ETIMEDOUT, 121}, Case{EINTR, 995},  Case{ECANCELED, 995},  Case{EIO, 1117},  Case{EBUSY, 31}}) {
        EXPECT_EQ(InOutCodeFromErrno(c.error), c.code) << "errno " << c.error;
    }
}

// A failure matches an errno only where a system call failed with it; the
// file layer's own reasons match none, not even 0, and each has its code.
TEST(InOutErrorTest, OnlyASystemFailureMatchesItsErrno)
{
    struct Case
    {
        const char *what;
        FileResult<> result;
        bool missing; // FailedWith(ENOENT)
        int code;     // 0 for success
    };
    // A FileError or a Reason converts to a failed FileResult, so each row is built from the cause
    // alone.
    const Case cases[] = {
        {"success", FileResult<>(), false, 0},
        {"ENOENT", FileError::System(ENOENT), true, 2},
        {"EIO", FileError::System(EIO), false, 1117},
        {"no such path", FileError::Reason::NoSuchPath, false, 3},
        {"in use", FileError::Reason::InUse, false, 32},
        {"not open", FileError::Reason::NotOpen, false, 103},
        {"not open for input", FileError::Reason::NotOpenForInput, false, 104},
        {"not open for output", FileError::Reason::NotOpenForOutput, false, 105},
        {"short write", FileError::Reason::ShortWrite, false, 29},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.Ok(), c.code == 0);
        EXPECT_EQ(c.result.FailedWith(ENOENT), c.missing);
        // No result matches errno 0: success carries no errno, and neither does a reason of the
        // file layer's own.
        EXPECT_FALSE(c.result.FailedWith(0));
        // Only failures have an error to map, so the success row skips this check.
        if (!c.result) {
            EXPECT_EQ(InOutCodeOf(c.result.Error()), c.code);
        }
    }
    // A value travels with success only.
    const FileResult<std::string> text = std::string("x");
    const FileResult<std::string> failed = FileError::System(EIO);
    ASSERT_TRUE(text.Ok());
    EXPECT_EQ(text.Value(), "x");
    EXPECT_FALSE(failed.Ok());
    // The failed result matches the errno it was built from.
    EXPECT_TRUE(failed.FailedWith(EIO));
}

class LineFileErrorTest : public ::testing::Test
{
protected:
    // Outcome gives "ok", or the code and message of the error thrown, as in "2 Datei nicht
    // gefunden".
    std::string Open(LineFile &file, bool forWriting)
    {
        return Outcome([&] { forWriting ? file.OpenForWriting() : file.OpenForReading(); });
    }

    // Each test gets its own folder, and FolderEntries on it shows whether a step left anything
    // behind.
    TempFolder folder;
};

// A failure is reported by the step that met it, once: the next step of the
// same variable starts clean, and so does another variable's.
TEST_F(LineFileErrorTest, AFailureIsReportedByItsStepAlone)
{
    const std::string present = folder / "present.txt";
    WriteBytes(present, "line\r\n");
    LineFile file;
    LineFile other;
    file.AssignName(folder / "missing.txt");
    other.AssignName(present);
    // Opening the missing file fails for file only: other opens at once, and file opens after a
    // new AssignName.
    EXPECT_EQ(Open(file, false), "2 Datei nicht gefunden");
    EXPECT_EQ(Open(other, false), "ok");
    file.AssignName(present);
    EXPECT_EQ(Open(file, false), "ok");
    // The inner EXPECT checks the line read, and Outcome checks that the read threw nothing.
    EXPECT_EQ(Outcome([&] { EXPECT_EQ(file.ReadLine(), "line"); }), "ok");
    EXPECT_EQ(Outcome([&] { file.CloseFile(); }), "ok");
}

struct OpenCase
{
    const char *Name;
    std::string name; // under the test's folder; "@" stands for the folder itself
    bool forWriting;
    std::string outcome;
};

class OpenFailureTest : public LineFileErrorTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenFailureTest, FailsWithTheCodeForTheCause)
{
    const std::string before = "plain\r\n";
    WriteBytes(folder / "plain.txt", before);
    // A subfolder exists so that cases can name a real folder, or a missing folder under a real
    // one.
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);

    const OpenCase &c = GetParam();
    LineFile file;
    std::string name = c.name;
    // A leading "@" is replaced by the folder's path, so "@/sub" becomes the subfolder's full
    // path.
    if (name.rfind("@", 0) == 0)
        name = folder.Path() + name.substr(1);
    file.AssignName(name);
    EXPECT_EQ(Open(file, c.forWriting), c.outcome);
    // Every failed open leaves the variable closed.
    EXPECT_EQ(file.GetState(), LineFile::State::Closed);
    // The failed open touched nothing.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"plain.txt", "sub"}));
    EXPECT_EQ(FolderEntries(folder / "sub"), std::vector<std::string>{});
    // The existing file keeps its bytes, and the subfolder stays empty.
    EXPECT_EQ(ReadBytes(folder / "plain.txt"), before);
}

using namespace std::string_literals;

// An empty name, a trailing slash, a missing folder or a file used as a folder all give 3. Only an
// existing folder named as the file gives 5. A name with a NUL in it is refused with 3, even where
// the part before the NUL, plain.txt, exists.
INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailureTest,
    ::testing::Values(OpenCase{"missing file", "@/missing.txt", false, "2 Datei nicht gefunden"},
                      OpenCase{"missing folder", "@/nowhere/x.txt", false, "3 Ungültiger Dateiname"},
                      OpenCase{"missing folder, writing", "@/nowhere/x.txt", true, "3 Ungültiger Dateiname"},
                      OpenCase{"missing folder under one that exists", "@/sub/nowhere/x.txt", true,
                               "3 Ungültiger Dateiname"},
                      OpenCase{"a file used as folder", "@/plain.txt/x.txt", false, "3 Ungültiger Dateiname"},
                      OpenCase{"a file used as folder, writing", "@/plain.txt/x.txt", true, "3 Ungültiger Dateiname"},
                      OpenCase{"empty name", "", false, "3 Ungültiger Dateiname"},
                      OpenCase{"empty name, writing", "", true, "3 Ungültiger Dateiname"},
                      OpenCase{"name ending in a slash", "@/sub/", false, "3 Ungültiger Dateiname"},
                      OpenCase{"name ending in a slash, writing", "@/sub/", true, "3 Ungültiger Dateiname"},
                      OpenCase{"a folder, reading", "@/sub", false, "5 Dateizugriff verweigert"},
                      OpenCase{"a folder, writing", "@/sub", true, "5 Dateizugriff verweigert"},
                      OpenCase{"a NUL in the name", "@/plain.txt\0x"s, false, "3 Ungültiger Dateiname"},
                      OpenCase{"a NUL in the name, writing", "@/missing\0x"s, true, "3 Ungültiger Dateiname"}),
    NameOfRow());

TEST_F(LineFileErrorTest, TooManyOpenFiles)
{
    WriteBytes(folder / "in.txt", "x\r\n");
    // The descriptor limit and the used-up descriptors stay in the child, away from the rest of
    // the tests.
    const std::string result = InChild([&] {
        LineFile reader;
        reader.AssignName(folder / "in.txt");
        LineFile writer;
        writer.AssignName(folder / "out.txt");
        // Both opens and a failure once while descriptors are left: UBSan's
        // first check of a polymorphic object needs descriptors of its own.
        LineFile missing;
        missing.AssignName(folder / "missing.txt");
        if (Open(reader, false) + Open(writer, true) + Open(missing, false) != "okok2 Datei nicht gefunden")
            return std::string("could not open the files at all");
        reader.AssignName(folder / "in.txt");
        writer.AssignName(folder / "out.txt");

        // The soft and hard limits are both 16. /dev/null is then opened until open fails, and
        // only EMFILE shows that the descriptors really ran out.
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("setrlimit failed");
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        if (errno != EMFILE)
            return std::string("could not use up the descriptors");
        // Both the open for reading and the open for writing now fail at the open itself, with
        // code 4.
        return Open(reader, false) + " / " + Open(writer, true);
    });
    EXPECT_EQ(result, "4 Zu viele geöffnete Dateien / 4 Zu viele geöffnete Dateien");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"in.txt"});
}

// Run as nobody, as root passes every permission check.
TEST_F(LineFileErrorTest, AReadOnlyFileCannotBeOpenedForWriting)
{
    const std::string path = folder / "readonly.txt";
    WriteBytes(path, "keep me\r\n");
    // 0444 makes the file read-only for all, and 0755 lets others search and read the folder.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);

    const std::string result = InChild([&] {
        if (!BecomeNobodyIfRoot())
            return std::string("could not become nobody");
        // The file can be reached and read, so only the write access is refused.
        LineFile reader;
        reader.AssignName(path);
        const std::string read = Open(reader, false);
        // The reader is closed first, so the refusal below cannot come from the reader holding the
        // file.
        reader.CloseFile();
        LineFile writer;
        writer.AssignName(path);
        return read + " / " + Open(writer, true);
    });
    EXPECT_EQ(result, "ok / 5 Dateizugriff verweigert");
    // The refused open neither changed the file nor left another file beside it.
    EXPECT_EQ(ReadBytes(path), "keep me\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"readonly.txt"});
}

TEST_F(LineFileErrorTest, AFullDeviceFailsWithTheDiskFullCode)
{
    LineFile file;
    file.AssignName("/dev/full");
    // Opening /dev/full for writing succeeds, so the test fails if it throws. Only the write
    // fails, and the failure closes the file.
    file.OpenForWriting();
    EXPECT_EQ(Outcome([&] { file.WriteLine("AB"); }), "112 E/A-Fehler 112");
    EXPECT_EQ(file.GetState(), LineFile::State::Closed);
}

struct SharingCase
{
    bool firstWrites;
    bool secondWrites;
    std::string outcome;
};

class SharingTest : public LineFileErrorTest, public ::testing::WithParamInterface<SharingCase>
{
};

// Two readers may share the file. A writer excludes every other opener with 32, whether the writer
// opened first or second.
TEST_P(SharingTest, ReadersShareAndWritersShareWithNoOne)
{
    const std::string path = folder / "shared.txt";
    WriteBytes(path, "shared\r\n");
    LineFile first;
    first.AssignName(path);
    ASSERT_EQ(Open(first, GetParam().firstWrites), "ok");

    LineFile second;
    second.AssignName(path);
    EXPECT_EQ(Open(second, GetParam().secondWrites), GetParam().outcome);
    // Another process is held to the same terms.
    EXPECT_EQ(InChild([&] {
                  LineFile other;
                  other.AssignName(path);
                  return Open(other, GetParam().secondWrites);
              }),
              GetParam().outcome);

    // With two readers the second open succeeded, so it is closed only if it is open.
    if (second.GetState() != LineFile::State::Closed)
        second.CloseFile();
    first.CloseFile();
    // Once the first is closed, the second gets in.
    EXPECT_EQ(Open(second, GetParam().secondWrites), "ok");
    second.CloseFile();
    // An open for writing that is closed without a line empties the file, so only two readers
    // leave it as it was.
    EXPECT_EQ(ReadBytes(path), GetParam().firstWrites || GetParam().secondWrites ? "" : "shared\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"shared.txt"});
}

INSTANTIATE_TEST_SUITE_P(Opens, SharingTest,
                         ::testing::Values(SharingCase{false, false, "ok"},
                                           SharingCase{false, true, "32 E/A-Fehler 32"},
                                           SharingCase{true, false, "32 E/A-Fehler 32"},
                                           SharingCase{true, true, "32 E/A-Fehler 32"}),
                         [](const auto &info) {
                             // Names each row after its two opens, for example
                             // "ReadingThenWriting".
                             return std::string(info.param.firstWrites ? "Writing" : "Reading") + "Then" +
                                    (info.param.secondWrites ? "Writing" : "Reading");
                         });

TEST_F(LineFileErrorTest, ASaveBlockedByAReaderLeavesTheFileAsItWas)
{
    const std::string path = folder / "shared.txt";
    WriteBytes(path, "old\r\n");
    LineFile reader;
    reader.AssignName(path);
    reader.OpenForReading();
    LineFile writer;
    writer.AssignName(path);
    // The open reader keeps the writer out with 32 and can still read the old line afterwards.
    EXPECT_EQ(Open(writer, true), "32 E/A-Fehler 32");
    EXPECT_EQ(reader.ReadLine(), "old");
    reader.CloseFile();
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"shared.txt"});
}

TEST_F(LineFileErrorTest, MisuseHasCodesOfItsOwn)
{
    const std::string path = folder / "file.txt";
    WriteBytes(path, "line\r\n");
    enum class Start { Closed, Reading, Writing };
    struct Case
    {
        Start start;
        std::function<void(LineFile &)> step;
        std::string outcome;
    };
    // Reading a line or asking for the end without an open for reading gives 104. Writing without
    // an open for writing gives 105, and closing a closed file gives 103.
    const std::vector<Case> cases = {
        {Start::Closed, [](LineFile &f) { f.ReadLine(); }, "104 E/A-Fehler 104"},
        {Start::Closed, [](LineFile &f) { f.AtEnd(); }, "104 E/A-Fehler 104"},
        {Start::Closed, [](LineFile &f) { f.WriteLine("x"); }, "105 E/A-Fehler 105"},
        {Start::Closed, [](LineFile &f) { f.CloseFile(); }, "103 E/A-Fehler 103"},
        {Start::Writing, [](LineFile &f) { f.ReadLine(); }, "104 E/A-Fehler 104"},
        {Start::Writing, [](LineFile &f) { f.AtEnd(); }, "104 E/A-Fehler 104"},
        {Start::Reading, [](LineFile &f) { f.WriteLine("x"); }, "105 E/A-Fehler 105"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        LineFile file;
        file.AssignName(path);
        if (c.start == Start::Reading)
            file.OpenForReading();
        if (c.start == Start::Writing) {
            file.OpenForWriting();
            // A line is written first, so the failing step has an unfinished save to drop.
            file.WriteLine("never saved");
        }
        EXPECT_EQ(Outcome([&] { c.step(file); }), c.outcome);
        // The step failed, so nothing is left open and an unfinished save is dropped.
        EXPECT_EQ(file.GetState(), LineFile::State::Closed);
        // The file still holds its original line, so "never saved" did not reach it.
        EXPECT_EQ(ReadBytes(path), "line\r\n");
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"file.txt"});
        LineFile other;
        other.AssignName(path);
        // A fresh writer gets in, which shows that the failed step released the file.
        EXPECT_EQ(Open(other, true), "ok");
        other.AssignName(path);
    }
}

TEST_F(LineFileErrorTest, OnlyStreamsOfTextCanBeWritten)
{
    WriteBytes(folder / "device", "old\r\n");
    for (const mode_t type : {S_IFBLK, S_IFSOCK}) {
        SCOPED_TRACE(type);
        // Descriptors are counted before and after, to show that the refused open closed whatever
        // it had opened.
        const int descriptors = OpenDescriptorCount();
        FaultyFileSystem system;
        system.PretendFileType(type);
        // LineFile takes the file system it works through, here one told by PretendFileType to
        // report a block device or a socket.
        LineFile file(system);
        file.AssignName(folder / "device");
        // The file is refused for writing with 105 and left closed.
        EXPECT_EQ(Open(file, true), "105 E/A-Fehler 105");
        EXPECT_EQ(file.GetState(), LineFile::State::Closed);
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        // The refused open left the real file's bytes, and the folder's entries, as they were.
        EXPECT_EQ(ReadBytes(folder / "device"), "old\r\n");
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"device"});
    }
}
} // namespace

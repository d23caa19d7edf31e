// A save replaces the file only when it has been written whole: a failure
// leaves the old file as it was and nothing behind. (The save's own rules
// here; SafeSaveTest has kills, races, leftovers and special files.)
#include "FileTestSupport.h"
#include "NamedRows.h"

#include "linefile/LineFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Call = FaultyFileSystem::Call;
using Names = std::vector<std::string>;

// Two short lines, so a successful save visibly changes the file.
const std::string OldContent = "the old file\r\nwith two lines\r\n";
// Longer than what a save writes, to show that a file written in place is emptied first.
const std::string LongOldContent = std::string(1000, 'o') + "\r\n";

// 3 lines of 98 bytes: two whole buffers go out while writing, 44 bytes at the close.
void WriteThreeLines(LineFile &file)
{
    for (char c : {'a', 'b', 'c'})
        file.WriteLine(std::string(98, c));
}

// The exact bytes WriteThreeLines produces: three times 98 bytes plus CR LF, 300 in all.
std::string ThreeLines()
{
    std::string bytes;
    for (char c : {'a', 'b', 'c'})
        bytes += std::string(98, c) + "\r\n";
    return bytes;
}

struct FailureCase
{
    const char *what;
    Call call;
    int nth; // counted from the open
    int error;
    std::string outcome;
};

// Each failure runs once over an existing file and once with no target, twelve cases in all.
class FailedSaveTest : public ::testing::TestWithParam<std::tuple<FailureCase, bool>>
{
protected:
    TempFolder folder;
};

TEST_P(FailedSaveTest, LeavesTheTargetAsItWasAndNothingBehind)
{
    const auto &[c, targetExists] = GetParam();
    const std::string path = folder / "target.txt";
    if (targetExists)
        WriteBytes(path, OldContent);
    // Counted before the LineFile opens anything, so the count after the failure must match it.
    const int descriptors = OpenDescriptorCount();

    FaultyFileSystem system;
    LineFile file(system);
    file.AssignName(path);
    file.OpenForWriting();
    // A Write row with error 0 means a short write, set up through ShortenWrite instead of an
    // errno; it is reported as 29.
    if (c.call == Call::Write && c.error == 0)
        system.ShortenWrite(c.nth);
    else
        system.FailOn(c.call, c.nth, c.error);
    // Writing and closing form one step here, because the failure may come from a WriteLine (the
    // second buffer) or from the close (the 44-byte rest, fsync, close or rename).
    EXPECT_EQ(Outcome([&] {
                  WriteThreeLines(file);
                  file.CloseFile();
              }),
              c.outcome);

    EXPECT_EQ(file.GetState(), LineFile::State::Closed);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // The old content and the lone entry show that whatever the save had made was removed; with no
    // target, the folder must stay empty.
    if (targetExists) {
        EXPECT_EQ(ReadBytes(path), OldContent);
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
    } else {
        EXPECT_EQ(FolderEntries(folder.Path()), Names{});
    }
    // Nothing stays locked: the next save goes through.
    file.OpenForWriting();
    file.WriteLine("next");
    file.CloseFile();
    EXPECT_EQ(ReadBytes(path), "next\r\n");
}

// ENOSPC and EDQUOT both report 112, and EIO reports 1117, whether it comes from a write, the
// close or the rename.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedSaveTest,
    ::testing::Combine(
        ::testing::Values(FailureCase{"disk full while writing", Call::Write, 2, ENOSPC, "112 E/A-Fehler 112"},
                          FailureCase{"device error at the close", Call::Write, 3, EIO, "1117 E/A-Fehler 1117"},
                          FailureCase{"short write", Call::Write, 1, 0, "29 E/A-Fehler 29"},
                          FailureCase{"late error at fsync", Call::Sync, 1, EDQUOT, "112 E/A-Fehler 112"},
                          FailureCase{"close fails", Call::Close, 1, EIO, "1117 E/A-Fehler 1117"},
                          FailureCase{"rename fails", Call::Rename, 1, EIO, "1117 E/A-Fehler 1117"}),
        ::testing::Bool()),
    [](const auto &info) {
        // Each name joins the row's text with the target case, so every combination has its own
        // test name.
        return TestName(std::get<0>(info.param).what) + (std::get<1>(info.param) ? "_OverAFile" : "_NewFile");
    });

// A real failure, not an injected one: the file size limit stops the writes.
TEST(FailedSaveTest, RealWriteFailureLeavesTheTargetAsItWas)
{
    TempFolder folder;
    const std::string path = folder / "target.txt";
    const std::string old = OldContent + std::string(5000, 'o');
    WriteBytes(path, old);
    // InChild keeps the lowered limit and the ignored signal out of the test process.
    const std::string result = InChild([&] {
        // With SIGXFSZ ignored, a write past the size limit fails instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes is less than the 2000 bytes of twenty 100-byte lines, so the writes must fail
        // partway.
        const rlimit limit{1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        LineFile file;
        file.AssignName(path);
        file.OpenForWriting();
        return Outcome([&] {
            for (int i = 0; i < 20; ++i)
                file.WriteLine(std::string(98, 'n'));
            file.CloseFile();
        });
    });
    // The old file, over 5000 bytes and so already past the limit, is left exactly as it was.
    EXPECT_EQ(result, "223 E/A-Fehler 223");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
}

class SaveTest : public ::testing::Test
{
protected:
    // Uses the real file system by default; tests pass a FaultyFileSystem only where they inject a
    // failure.
    static void Save(const std::string &path, FileSystem &system = DefaultFileSystem())
    {
        LineFile file(system);
        file.AssignName(path);
        file.OpenForWriting();
        WriteThreeLines(file);
        file.CloseFile();
    }

    TempFolder folder;
};

TEST_F(SaveTest, KeepsThePermissionBits)
{
    const std::string path = folder / "target.txt";
    // 0666 and 0604 hold bits that a umask such as 022 would clear, so the saved file's mode must
    // be copied from the old file.
    for (const mode_t mode : {0640, 0600, 0666, 0604}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, OldContent);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        Save(path);
        EXPECT_EQ(ReadBytes(path), ThreeLines());
        EXPECT_EQ(StatusOf(path).st_mode & 07777, mode);
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
    }
}

TEST_F(SaveTest, ReplacesTheFileThatALinkNames)
{
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    const std::string target = folder / "real/target.txt";
    WriteBytes(target, OldContent);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The link text is relative, so it is compared exactly as written.
    ASSERT_EQ(::symlink("real/target.txt", (folder / "link.txt").c_str()), 0);

    Save(folder / "link.txt");

    // The save wrote through the link: it is still a link with the same text, the file in real
    // holds the new lines with its 0640 mode, and neither folder gained an entry.
    EXPECT_TRUE(S_ISLNK(StatusOf(folder / "link.txt").st_mode));
    // readlink adds no NUL, so the buffer starts zeroed and one byte is held back.
    char linkText[64] = {};
    ASSERT_GT(::readlink((folder / "link.txt").c_str(), linkText, sizeof linkText - 1), 0);
    EXPECT_STREQ(linkText, "real/target.txt");
    EXPECT_EQ(ReadBytes(target), ThreeLines());
    EXPECT_EQ(StatusOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"link.txt", "real"}));
    EXPECT_EQ(FolderEntries(folder / "real"), Names{"target.txt"});
}

TEST_F(SaveTest, AFileWithOtherHardLinksIsWrittenInPlace)
{
    const std::string path = folder / "a.txt";
    WriteBytes(path, LongOldContent);
    // b.txt becomes a second name for the same inode.
    ASSERT_EQ(::link(path.c_str(), (folder / "b.txt").c_str()), 0);

    Save(path);

    // b.txt shows the new lines and both names still share one inode, so the file was written in
    // place; the 1000-byte old content did not survive past the new 300 bytes.
    EXPECT_EQ(ReadBytes(folder / "b.txt"), ThreeLines());
    EXPECT_EQ(StatusOf(path).st_ino, StatusOf(folder / "b.txt").st_ino);
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"a.txt", "b.txt"}));
}

TEST_F(SaveTest, KeepsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const std::string path = folder / "target.txt";
    WriteBytes(path, OldContent);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);

    Save(path);
    EXPECT_EQ(ReadBytes(path), ThreeLines());
    EXPECT_EQ(StatusOf(path).st_uid, 65534u);
    EXPECT_EQ(StatusOf(path).st_gid, 65534u);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});

    // Where the owner cannot be carried over, the file is written in place
    // and so keeps its owner too.
    FaultyFileSystem system;
    // EPERM from the owner change makes the save write in place; the unchanged inode and owner
    // show it.
    system.FailOn(Call::ChangeOwner, 1, EPERM);
    const ino_t inode = StatusOf(path).st_ino;
    WriteBytes(path, LongOldContent);
    Save(path, system);
    EXPECT_EQ(system.Count(Call::ChangeOwner), 1);
    EXPECT_EQ(ReadBytes(path), ThreeLines());
    EXPECT_EQ(StatusOf(path).st_ino, inode);
    EXPECT_EQ(StatusOf(path).st_uid, 65534u);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
}

TEST_F(SaveTest, WherePermissionsCannotBeCarriedOverTheFileIsWrittenInPlace)
{
    const std::string path = folder / "target.txt";
    WriteBytes(path, LongOldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    const ino_t inode = StatusOf(path).st_ino;
    FaultyFileSystem system;
    // EPERM from the mode change likewise makes the save write in place, keeping inode and mode.
    system.FailOn(Call::ChangeMode, 1, EPERM);

    Save(path, system);
    EXPECT_EQ(system.Count(Call::ChangeMode), 1);
    EXPECT_EQ(ReadBytes(path), ThreeLines());
    EXPECT_EQ(StatusOf(path).st_ino, inode);
    EXPECT_EQ(StatusOf(path).st_mode & 07777, 0604u);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
}

TEST_F(SaveTest, AFileSystemThatCannotSyncStillSaves)
{
    const std::string path = folder / "target.txt";
    // EINVAL, ENOSYS and EOPNOTSUPP from fsync do not fail the save, unlike EDQUOT in the failure
    // table.
    for (const int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        WriteBytes(path, OldContent);
        FaultyFileSystem system;
        system.FailOn(Call::Sync, 1, error);
        system.FailOn(Call::Sync, 2, error);
        Save(path, system);
        EXPECT_EQ(system.Count(Call::Sync), 2); // the new file's, then its folder's
        EXPECT_EQ(ReadBytes(path), ThreeLines());
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
    }
}

// Run as nobody, as root may create files anywhere.
TEST_F(SaveTest, AFolderThatTakesNoNewFileIsWrittenInPlace)
{
    const std::string path = folder / "target.txt";
    WriteBytes(path, LongOldContent);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // 0555 forbids new entries in the folder, while the target itself stays writable at 0666.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);

    const std::string result = InChild([&] {
        // The child gives up root rights first, since root is not bound by the folder's mode.
        if (!BecomeNobodyIfRoot())
            return std::string("could not become nobody");
        Save(path);
        LineFile newFile;
        newFile.AssignName(folder / "new.txt");
        // Creating a new file in that folder fails with 5, so the save above could not have made
        // one either.
        return "saved / " + Outcome([&] { newFile.OpenForWriting(); });
    });
    EXPECT_EQ(result, "saved / 5 Dateizugriff verweigert");
    EXPECT_EQ(ReadBytes(path), ThreeLines());
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
}

TEST_F(SaveTest, TheTargetStaysLockedUntilTheSaveIsDone)
{
    const std::string path = folder / "target.txt";
    WriteBytes(path, OldContent);
    LineFile writer;
    writer.AssignName(path);
    writer.OpenForWriting();
    WriteThreeLines(writer);

    LineFile reader;
    reader.AssignName(path);
    // While the save is unfinished, opening the target for reading fails with 32.
    EXPECT_EQ(Outcome([&] { reader.OpenForReading(); }), "32 E/A-Fehler 32");
    writer.CloseFile();
    reader.OpenForReading();
    // After the close, the reader gets the new content.
    EXPECT_EQ(reader.ReadLine(), std::string(98, 'a'));
    reader.CloseFile();
}

TEST_F(SaveTest, AnUnfinishedSaveIsDroppedWhenTheNameChanges)
{
    const std::string path = folder / "target.txt";
    WriteBytes(path, OldContent);
    const int descriptors = OpenDescriptorCount();
    {
        LineFile file;
        file.AssignName(path);
        file.OpenForWriting();
        WriteThreeLines(file);
        // A new name drops the unfinished save: descriptors come back, the target keeps its old
        // content, and nothing is left in the folder.
        file.AssignName(folder / "other.txt");
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        EXPECT_EQ(ReadBytes(path), OldContent);
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});

        file.AssignName(path);
        file.OpenForWriting();
        // This save is still open when the block ends, so destroying the variable must drop it the
        // same way.
        WriteThreeLines(file);
    }
    // ... and when the variable goes.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadBytes(path), OldContent);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
}
// The name OpenedName stands for a descriptor opened by someone else, as
// standard output is by the shell.
class OpenedFileSystem : public PosixFileSystem
{
public:
    // Compared as a plain string against the path given to Open.
    static constexpr const char *OpenedName = "opened";

    explicit OpenedFileSystem(int fd) : fd_(fd) {}

    FileResult<int> Open(const std::string &path, int flags, mode_t mode) override
    {
        if (path != OpenedName)
            return PosixFileSystem::Open(path, flags, mode);
        // The duplicate shares its file offset with fd_, so the LineFile writes where the test's
        // descriptor stands and moves it; closing the duplicate leaves fd_ open.
        const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return FileError::System(errno);
        return fd;
    }

private:
    int fd_;
};

struct StreamCase
{
    const char *what;
    int flags;
    off_t start;
    std::string expected;
    off_t end; // where the descriptor stands after the save
};

// A stream goes where the descriptor stands: the old bytes before and after
// what it writes stay, the file stays the same file, open to readers, and
// nothing else appears in its folder.
TEST_F(SaveTest, AStreamIsWrittenWhereItsDescriptorStands)
{
    const std::string old = std::string(200, 'o') + std::string(200, 'p');
    // old is 400 bytes and ThreeLines is 300. Appended gives 700. From the start, 300 bytes are
    // overwritten, the last 100 old bytes stay, and the offset ends at 300. From 50, the result is
    // 50 old bytes, 300 new and the last 50 old, ending at 350. Nothing is cut off.
    const std::vector<StreamCase> cases = {
        {"appended", O_WRONLY | O_APPEND, 0, old + ThreeLines(), 700},
        {"from the start, over a longer old text", O_WRONLY, 0, ThreeLines() + old.substr(300), 300},
        {"in the middle", O_WRONLY, 50, old.substr(0, 50) + ThreeLines() + old.substr(350), 350},
    };
    const std::string path = folder / "target.txt";
    for (const StreamCase &row : cases) {
        SCOPED_TRACE(row.what);
        WriteBytes(path, old);
        const ino_t inode = StatusOf(path).st_ino;
        const int fd = ::open(path.c_str(), row.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, row.start, SEEK_SET), row.start);
        OpenedFileSystem system(fd);

        LineFile file(system);
        file.AssignName(OpenedFileSystem::OpenedName);
        // SaveMode::Stream writes straight to the opened descriptor instead of making and renaming
        // a new file.
        file.OpenForWriting(SaveMode::Stream);
        WriteThreeLines(file);
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
        LineFile reader;
        reader.AssignName(path);
        // Unlike a save, a stream leaves the file open to readers while it writes.
        EXPECT_EQ(Outcome([&] { reader.OpenForReading(); }), "ok");
        reader.CloseFile();
        file.CloseFile();

        EXPECT_EQ(ReadBytes(path), row.expected);
        EXPECT_EQ(StatusOf(path).st_ino, inode);
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), row.end);
        ::close(fd);
    }
}

// A stream writes to a file that is there; it never makes one.
TEST_F(SaveTest, AStreamToAMissingFileFailsAndMakesNothing)
{
    LineFile file;
    file.AssignName(folder / "missing.txt");
    // A stream opens only an existing file: the missing one fails with 2 and nothing is created.
    EXPECT_EQ(Outcome([&] { file.OpenForWriting(SaveMode::Stream); }), "2 Datei nicht gefunden");
    EXPECT_EQ(file.GetState(), LineFile::State::Closed);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{});
}
} // namespace

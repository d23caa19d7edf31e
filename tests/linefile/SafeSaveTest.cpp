// How a save ends when things go wrong on the real machine or around it:
// full disks, kills, failures at every call, races with other programs,
// leftovers, files that cannot be replaced, special files. (LineFileSaveTest
// has the save's own rules: what it keeps, where it writes in place.)
#include "FileTestSupport.h"
#include "NamedRows.h"

#include "linefile/Checksum.h"
#include "linefile/LineFile.h"
#include "linefile/Termination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
using Call = FaultyFileSystem::Call;
using Names = std::vector<std::string>;

// Two lines, each ended by "\r\n"; tests compare the file byte for byte against it, so any change
// to its content or line ends shows.
const std::string OldContent = "the old file\r\nwith two lines\r\n";

// Runs a whole save of one line (open, write and close) through the given file system and returns
// Outcome's text, "ok" or the error text. A FaultyFileSystem lets a test fail or interrupt a
// chosen call, and the default is the real one. Tests expect the line back followed by "\r\n".
std::string Save(const std::string &path, const std::string &line, FileSystem &system = DefaultFileSystem())
{
    LineFile file(system);
    file.AssignName(path);
    // All three steps run inside one Outcome, so the returned text covers the whole save and not
    // just the open.
    return Outcome([&] {
        file.OpenForWriting();
        file.WriteLine(line);
        file.CloseFile();
    });
}

// The README's recipe after a kill: a backup whose name does not carry the
// checksum of what the file holds is copied back into the file; then it goes.
void FollowRecipe(const std::string &folder, const std::string &file)
{
    for (const std::string &name : FolderEntries(folder)) {
        // Only names ending in ".bak" are backups; leftover ".tmp" files are not touched here and
        // stay for the next save.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bak") != 0)
            continue;
        const std::string backup = folder + "/" + name;
        // For a made-up name ".a.txt.x.123.bak" the stem is ".a.txt.x.123", and the checksum after
        // its last dot is "123".
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string checksum = stem.substr(stem.rfind('.') + 1);
        // The file's current bytes are checksummed and compared as decimal text. On a match the
        // file is left as it is; otherwise it gets the backup's bytes.
        if (std::to_string(PosixChecksum(ReadBytes(file))) != checksum)
            WriteBytes(file, ReadBytes(backup));
        // The backup goes in both cases; an ASSERT here ends only this helper, not the calling
        // test.
        ASSERT_EQ(::unlink(backup.c_str()), 0);
    }
}

// Makes the file look as if nothing had written it for two minutes.
void Age(const std::string &path)
{
    // Both entries get the same time, now minus 120 seconds: the first is the access time, the
    // second the modification time. The leftover test shows why the age matters: a save keeps
    // recent temporary files and removes old ones.
    timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 120;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates a symbolic link itself rather than its target.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The names in the folder that are neither of these.
Names OtherEntries(const std::string &folder, const Names &known)
{
    // Keeps FolderEntries' order, so results can be compared against lists directly.
    Names others;
    for (const std::string &name : FolderEntries(folder)) {
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

// Each test gets its own TempFolder, and `folder / name` builds paths inside it.
class SafeSaveTest : public ::testing::Test
{
protected:
    TempFolder folder;
};

// A folder on a small file system of its own, which the test can fill.
class SmallDiskTest : public SafeSaveTest
{
protected:
    // Skips unless running as root and the mount works. `mounted` is set only after a successful
    // mount, so TearDown never unmounts what this test did not mount.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        disk = folder / "disk";
        ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
        // A 512 KiB tmpfs is small enough to fill in about a hundred 4 KiB writes.
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        // MNT_DETACH unmounts even if something still holds a file open there.
        if (mounted)
            ::umount2(disk.c_str(), MNT_DETACH);
    }

    // Takes the space that is left, but for `spare` bytes.
    void FillDisk(std::size_t spare)
    {
        // Writes 4 KiB blocks until a write comes back short or fails, which on this disk means it
        // is full, then shortens the filler to free `spare` bytes.
        const std::string filler = disk + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        }
        ::close(fd);
        // Space is freed by truncation: with spare 16384 the filler loses its last 16 KiB, which
        // the save may then use.
        ASSERT_EQ(::truncate(filler.c_str(), StatusOf(filler).st_size - static_cast<off_t>(spare)), 0);
    }

    std::string disk;
    bool mounted = false;
};

// The hard link forces the save to write in place, and with 16 KiB free, 200 KiB of new text
// cannot fit over 64 KiB of old. Both cases must end with the same error text, both names holding
// the old bytes and nothing left beside them. Only the modification time tells whether the old
// content was written over and put back.
TEST_F(SmallDiskTest, AFullDiskDuringAnInPlaceSaveLeavesBothLinksOld)
{
    struct Case
    {
        const char *what;
        int reserveError; // 0: the space is reserved as usual
        bool touched;     // the old content was overwritten, then put back
    };
    for (const Case &c : {Case{"space reserved first", 0, false},
                          Case{"no reservation: the backup puts the old content back", EOPNOTSUPP, true}}) {
        SCOPED_TRACE(c.what);
        // Each case builds its files from scratch and removes all of them at the end, filler
        // included, so the second case finds the disk as empty as the first.
        const std::string old(64 * 1024, 'o');
        const std::string a = disk + "/a.txt";
        const std::string b = disk + "/b.txt";
        WriteBytes(a, old);
        ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
        FillDisk(16 * 1024);

        // The 10 ms pause makes any rewrite give a modification time different from this one.
        const timespec modified = StatusOf(a).st_mtim;
        ::usleep(10000);

        FaultyFileSystem system;
        // With the reservation refused as unsupported, the test expects the save to go ahead
        // without it and run into the full disk while writing.
        if (c.reserveError != 0)
            system.FailOn(Call::Reserve, 1, c.reserveError);
        EXPECT_EQ(Save(a, std::string(200 * 1024, 'n'), system), "112 E/A-Fehler 112");
        const timespec after = StatusOf(a).st_mtim;
        // Compares seconds and nanoseconds: a changed time means the old bytes were overwritten
        // and then restored.
        EXPECT_EQ(after.tv_sec != modified.tv_sec || after.tv_nsec != modified.tv_nsec, c.touched);
        EXPECT_EQ(ReadBytes(a), old);
        EXPECT_EQ(ReadBytes(b), old);
        // No backup or temporary file may remain beside the two names.
        EXPECT_EQ(FolderEntries(disk), (Names{"a.txt", "b.txt", "filler"}));
        for (const std::string &name : FolderEntries(disk))
            ASSERT_EQ(::unlink((disk + "/" + name).c_str()), 0);
    }
}

// Where a save of 300 KiB over 200 KiB is interrupted, and what the file
// holds after the README's recipe.
struct KillCase
{
    const char *Name;
    bool hardLinked; // written in place, else through a new file
    int signal;
    // The save is interrupted just before the nth call of this kind, as BeforeCall sets it up on
    // the FaultyFileSystem.
    Call when;
    int nth;
    // Whether the file holds the new text once the recipe has run; false means the old text.
    bool leavesNew;
};

class KilledSaveTest : public SafeSaveTest, public ::testing::WithParamInterface<KillCase>
{
protected:
    // Runs the save in a child process and returns its wait status, with `ready` hooked before the
    // chosen call so that is where the save is interrupted. HoldTerminationDuringSaves runs first,
    // so the held signals wait for the save to end.
    int StatusOfInterruptedSave(const std::string &path, const std::string &line)
    {
        return ChildStatusAfter(GetParam().signal, [&](const std::function<void()> &ready) {
            HoldTerminationDuringSaves();
            FaultyFileSystem system;
            system.BeforeCall(GetParam().when, GetParam().nth, ready);
            Save(path, line, system);
        });
    }
};

TEST_P(KilledSaveTest, LeavesOldOrNewTextWholeAndNothingAfterTheNextSave)
{
    const KillCase &c = GetParam();
    // 300 KiB of new text over 200 KiB of old.
    const std::string old(200 * 1024, 'o');
    const std::string line(300 * 1024, 'n');
    const std::string path = folder / "a.txt";
    WriteBytes(path, old);
    Names known = {"a.txt"};
    // A second hard link makes the save write in place; without it the save goes through a new
    // file.
    if (c.hardLinked) {
        ASSERT_EQ(::link(path.c_str(), (folder / "b.txt").c_str()), 0);
        known.push_back("b.txt");
    }

    const int status = StatusOfInterruptedSave(path, line);
    // Even a held signal must end the child, and by that very signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    // A signal that waits for the save lets it end cleanly: the old text in
    // place and nothing beside it, with no recipe needed.
    if (c.signal != SIGKILL) {
        EXPECT_EQ(OtherEntries(folder.Path(), known), Names{});
        EXPECT_EQ(ReadBytes(path), old);
    }

    // Whatever is visible beside the file is either a complete backup or a
    // temporary file that the next save removes.
    for (const std::string &name : OtherEntries(folder.Path(), known)) {
        // Each extra name must start with ".a.txt." and end in ".bak" or ".tmp". A backup must
        // hold the whole old text, and a temporary file is aged so the next save counts it as a
        // stale leftover and removes it.
        SCOPED_TRACE(name);
        // rfind with start 0 is a prefix test.
        EXPECT_EQ(name.rfind(".a.txt.", 0), 0u);
        const bool backup = name.substr(name.size() - 4) == ".bak";
        EXPECT_TRUE(backup || name.substr(name.size() - 4) == ".tmp");
        if (backup)
            EXPECT_EQ(ReadBytes(folder / name), old);
        else
            Age(folder / name);
    }
    // After the recipe, the file (and the hard link where there is one) holds either the whole old
    // or the whole new text, never a mix.
    FollowRecipe(folder.Path(), path);
    // New text is written with "\r\n" after the line.
    const std::string expected = c.leavesNew ? line + "\r\n" : old;
    EXPECT_EQ(ReadBytes(path), expected);
    if (c.hardLinked) {
        EXPECT_EQ(ReadBytes(folder / "b.txt"), expected);
    }

    // A normal save afterwards succeeds and clears every leftover.
    EXPECT_EQ(Save(path, "next"), "ok");
    EXPECT_EQ(OtherEntries(folder.Path(), known), Names{});
}

// The cases follow save order. On the in-place path, the 2nd WriteAt falls within the backup copy,
// the 1st Sync is the backup's, the 6th WriteAt falls within the new text, and the 1st Remove
// comes once the new text is in place. On the new-file path the kills fall mid-write, before the
// rename and after it. Only kills after the new text is in place leave it there.
INSTANTIATE_TEST_SUITE_P(
    Kills, KilledSaveTest,
    ::testing::Values(
        // In place: four writes copy the old content to the backup, five more write the new one.
        KillCase{"SIGKILL_InPlaceWhileTheBackupIsCopied", true, SIGKILL, Call::WriteAt, 2, false},
        KillCase{"SIGKILL_InPlaceBeforeTheBackupIsSynced", true, SIGKILL, Call::Sync, 1, false},
        KillCase{"SIGKILL_InPlaceWhileTheNewTextIsWritten", true, SIGKILL, Call::WriteAt, 6, false},
        KillCase{"SIGKILL_InPlaceBeforeTheBackupIsRemoved", true, SIGKILL, Call::Remove, 1, true},
        KillCase{"SIGKILL_ThroughANewFileWhileItIsWritten", false, SIGKILL, Call::Write, 1200, false},
        KillCase{"SIGKILL_ThroughANewFileBeforeTheRename", false, SIGKILL, Call::Rename, 1, false},
        KillCase{"SIGKILL_ThroughANewFileBeforeTheOldIsRemoved", false, SIGKILL, Call::Remove, 1, true},
        KillCase{"SIGTERM_ThroughANewFile", false, SIGTERM, Call::Write, 1200, false},
        KillCase{"SIGTERM_InPlace", true, SIGTERM, Call::WriteAt, 6, false},
        KillCase{"SIGHUP_InPlace", true, SIGHUP, Call::WriteAt, 6, false},
        KillCase{"SIGINT_InPlace", true, SIGINT, Call::WriteAt, 6, false}),
    NameOfRow());

// Any one call that fails: the save reports success with the new text in
// place, or failure with the old one (or, where even putting it back failed,
// a backup that the recipe puts back). What stays beside it is at most a
// temporary file that could not be removed, for the next save to remove.
TEST_F(SafeSaveTest, EveryFailureEitherSavesOrKeepsTheOldText)
{
    // 150 KiB of new text over 100 KiB of old.
    const std::string old(100 * 1024, 'o');
    const std::string line(150 * 1024, 'n');
    const std::string path = folder / "a.txt";
    // Empties the folder and writes the old file again, with a hard link for the in-place path.
    const auto prepare = [&](bool hardLinked) {
        for (const std::string &name : FolderEntries(folder.Path()))
            ASSERT_EQ(::unlink((folder / name).c_str()), 0);
        WriteBytes(path, old);
        if (hardLinked) {
            ASSERT_EQ(::link(path.c_str(), (folder / "b.txt").c_str()), 0);
        }
    };
    const Call calls[] = {Call::Open, Call::Write,   Call::WriteAt, Call::Close,
                          Call::Sync, Call::Reserve, Call::Rename,  Call::Remove};
    for (const bool hardLinked : {false, true}) {
        const Names known = hardLinked ? Names{"a.txt", "b.txt"} : Names{"a.txt"};
        // A first run without failures counts how often the save makes each call, so failure
        // points are chosen from real counts.
        FaultyFileSystem counting;
        prepare(hardLinked);
        ASSERT_EQ(Save(path, line, counting), "ok");
        for (const Call call : calls) {
            // The first calls, the middle one and the last ones: the one
            // writing buffer after another are all alike.
            const int count = counting.Count(call);
            std::vector<int> chosen;
            // Candidates are the first three calls, the middle one and the last two; duplicates
            // and values below 1 are dropped. For count 1 the list 1,2,3,0,0,1 gives {1,2,3}. A
            // failure set past the last call never fires, and that save simply succeeds.
            for (const int nth : {1, 2, 3, count / 2, count - 1, count}) {
                if (nth >= 1 && std::find(chosen.begin(), chosen.end(), nth) == chosen.end())
                    chosen.push_back(nth);
            }
            for (const int nth : chosen) {
                for (const int error : {EIO, ENOSPC}) {
                    SCOPED_TRACE(std::string(hardLinked ? "in place" : "through a new file") + ", call " +
                                 std::to_string(static_cast<int>(call)) + " #" + std::to_string(nth) + ", errno " +
                                 std::to_string(error));
                    prepare(hardLinked);
                    FaultyFileSystem system;
                    system.FailOn(call, nth, error);
                    const std::string outcome = Save(path, line, system);
                    // The recipe runs before the check, so a failure that left the old text only
                    // in a backup still counts as keeping it.
                    FollowRecipe(folder.Path(), path);
                    // The outcome alone decides which text must be there.
                    EXPECT_EQ(ReadBytes(path), outcome == "ok" ? line + "\r\n" : old) << outcome;
                    for (const std::string &name : OtherEntries(folder.Path(), known)) {
                        // Only a failed Remove may leave something behind, and then only a ".tmp"
                        // file.
                        EXPECT_EQ(call, Call::Remove) << name;
                        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
                    }
                }
            }
        }
    }
}

TEST_F(SafeSaveTest, TerminationOutsideASaveEndsTheProgramAtOnce)
{
    // SIGTERM raised outside a save must kill the child. `_exit(0)` is reached only if the signal
    // had no effect, which the status check then catches.
    const int status = ChildStatusAfter(0, [](const std::function<void()> &) {
        HoldTerminationDuringSaves();
        std::raise(SIGTERM);
        ::_exit(0);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(SafeSaveTest, ASignalIgnoredFromTheStartStaysIgnored)
{
    // SIGHUP is ignored before HoldTerminationDuringSaves runs, and it must stay ignored: the
    // raise does nothing and the child exits with 0.
    const int status = ChildStatusAfter(0, [](const std::function<void()> &) {
        std::signal(SIGHUP, SIG_IGN); // as nohup starts a program
        HoldTerminationDuringSaves();
        std::raise(SIGHUP);
        ::_exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SafeSaveTest, AFileThatNobodyMayWriteIsNeverSavedOver)
{
    const std::string path = folder / "readonly.txt";
    // None of these modes has a write bit set.
    for (const mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, OldContent);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // Also as root, who could write it.
        EXPECT_EQ(Save(path, "new"), "5 Dateizugriff verweigert");
        EXPECT_EQ(ReadBytes(path), OldContent);
        // The save must not change the mode either.
        EXPECT_EQ(StatusOf(path).st_mode & 07777, mode);
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"readonly.txt"});
        // The read-only file is removed each round, so the next WriteBytes does not have to write
        // over it.
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// An access ACL (the system.posix_acl_access format) that gives the user
// nobody read access beside the owner, group and others of mode.
std::string AccessAclWithNobody(mode_t mode)
{
    // `put` writes the low byte first, so values go out in little-endian order.
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // Each entry is 8 bytes: a 2-byte tag, 2 bytes of permissions (only the low three bits of that
    // part of the mode) and a 4-byte id. With the version and five entries, the ACL is 4 + 5 × 8 =
    // 44 bytes.
    const auto entry = [&put](std::uint16_t tag, mode_t permissions, std::uint32_t id) {
        put(tag, 2);
        put(permissions & 7, 2);
        put(id, 4);
    };
    const std::uint32_t none = 0xFFFFFFFF;
    put(2, 4);                    // version
    // For mode 02640 the owner gets 6, the group and mask 4, and others 0. A mask of 4 lets
    // nobody's read through.
    entry(0x01, mode >> 6, none); // owner
    entry(0x02, 4, 65534);        // the user nobody
    entry(0x04, mode >> 3, none); // group
    entry(0x10, mode >> 3, none); // mask
    entry(0x20, mode, none);      // others
    return acl;
}

std::string AttributeOf(const std::string &path, const char *name)
{
    // A value longer than 256 bytes makes getxattr fail and so reads as "none", as does a missing
    // attribute; the 44-byte ACL fits.
    char value[256] = {};
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "none" : std::string(value, static_cast<std::size_t>(size));
}

TEST_F(SafeSaveTest, KeepsExtendedAttributesAndTheSetgidAndStickyBits)
{
    const std::string path = folder / "target.txt";
    struct Case
    {
        const char *what;
        mode_t mode;
        int copyError; // when the attributes cannot be carried over, the file is written in place
    };
    // Normally the save replaces the file with a new one carrying the old mode and attributes.
    // When copying attributes is refused it writes in place instead. Either way, mode, user
    // attribute and ACL must survive and nothing may be left beside the file.
    for (const Case &c :
         {Case{"setgid", 02640, 0}, Case{"sticky", 01644, 0}, Case{"attributes refused", 02640, EPERM}}) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, OldContent);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        // A GTEST_SKIP inside the loop ends the whole test when the file system lacks the feature.
        if (::setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0)
            GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
        const std::string acl = AccessAclWithNobody(c.mode);
        if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
        // Compared against what the system reports after setting it, not against the built bytes.
        const std::string aclSet = AttributeOf(path, "system.posix_acl_access");
        const ino_t inode = StatusOf(path).st_ino;

        FaultyFileSystem system;
        if (c.copyError != 0)
            system.FailOn(Call::CopyAttributes, 1, c.copyError);
        EXPECT_EQ(Save(path, "new", system), "ok");
        EXPECT_EQ(ReadBytes(path), "new\r\n");
        EXPECT_EQ(StatusOf(path).st_mode & 07777, c.mode);
        EXPECT_EQ(AttributeOf(path, "user.origin"), "kept");
        EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), aclSet);
        // A new inode shows the file was replaced; the same inode shows it was written in place.
        EXPECT_EQ(StatusOf(path).st_ino != inode, c.copyError == 0) << "replaced by a new file";
        EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
    }
}

TEST_F(SafeSaveTest, AFileThatCannotBeRenamedOverIsWrittenInPlace)
{
    const std::string path = folder / "target.txt";
    WriteBytes(path, OldContent);
    const ino_t inode = StatusOf(path).st_ino;
    FaultyFileSystem system;
    // The first rename fails with EBUSY. The save must not try again but fall back to writing in
    // place, keeping the inode and leaving nothing beside it.
    system.FailOn(Call::Rename, 1, EBUSY);
    EXPECT_EQ(Save(path, "new", system), "ok");
    EXPECT_EQ(system.Count(Call::Rename), 1);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(StatusOf(path).st_ino, inode);
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"target.txt"});
}

TEST_F(SafeSaveTest, AFileBindMountedOnItsOwnIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    // target.txt becomes a mount point for source.txt, so the name cannot be replaced by a rename,
    // and the new text has to reach the source file through it.
    const std::string source = folder / "source.txt";
    const std::string target = folder / "target.txt";
    WriteBytes(source, OldContent);
    WriteBytes(target, "");
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    // Unmounted right after the save and before any check, so the mount never outlives the test.
    const std::string outcome = Save(target, "new");
    ::umount2(target.c_str(), MNT_DETACH);
    EXPECT_EQ(outcome, "ok");
    EXPECT_EQ(ReadBytes(source), "new\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"source.txt", "target.txt"}));
}

// Another program swaps the name for a link to another file after the save opened it.
TEST_F(SafeSaveTest, ANameSwappedDuringTheSaveFailsAndChangesNothing)
{
    struct Case
    {
        const char *what;
        Call when;
        std::string outcome; // of the open, then of the rest
    };
    for (const Case &c : {Case{"between the open and the lock", Call::Lock, "32 E/A-Fehler 32 / -"},
                          Case{"before the new file is synced", Call::Sync, "ok / 32 E/A-Fehler 32"},
                          Case{"just before the new file takes its place", Call::Rename, "ok / 32 E/A-Fehler 32"}}) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "target.txt";
        WriteBytes(path, OldContent);
        WriteBytes(folder / "other.txt", "other\r\n");
        FaultyFileSystem system;
        // Before the first call of the chosen kind, the old file moves to moved.txt and target.txt
        // becomes a link to other.txt.
        system.BeforeCall(c.when, 1, [&] {
            ASSERT_EQ(::rename(path.c_str(), (folder / "moved.txt").c_str()), 0);
            ASSERT_EQ(::symlink("other.txt", path.c_str()), 0);
        });
        LineFile file(system);
        file.AssignName(path);
        // The open's outcome is kept apart; a failed open leaves "-" for the rest, which is
        // skipped.
        const std::string opened = Outcome([&] { file.OpenForWriting(); });
        const std::string closed = opened != "ok" ? "-" : Outcome([&] {
            file.WriteLine("new");
            file.CloseFile();
        });
        // A swap before the lock fails the open; a later one lets the open succeed and fails the
        // close. In every case the old text is intact under its new name and other.txt is
        // unchanged.
        EXPECT_EQ(opened + " / " + closed, c.outcome);
        EXPECT_EQ(ReadBytes(folder / "moved.txt"), OldContent);
        EXPECT_EQ(ReadBytes(folder / "other.txt"), "other\r\n");
        // target.txt here is the symbolic link the hook made; no backup or temporary file remains.
        EXPECT_EQ(FolderEntries(folder.Path()), (Names{"moved.txt", "other.txt", "target.txt"}));
        for (const char *name : {"moved.txt", "other.txt", "target.txt"})
            ASSERT_EQ(::unlink((folder / name).c_str()), 0);
    }
}

// The same on the paths that write in place or make a new file: another
// program's file under the name is never written over.
TEST_F(SafeSaveTest, AFileThatTookTheNameDuringTheSaveIsNeverWrittenOver)
{
    struct Case
    {
        const char *what;
        bool exists; // else the save makes the file
        Call when;   // in place: the syncs are the backup's, its folder's, the file's
        int nth;
        bool withLink; // the other program leaves a symbolic link, else a file
    };
    // The in-place cases keep a hard link b.txt. Even with the third Sync, after the new text is
    // synced, moved.txt and b.txt must end with the old text, so the save puts it back once the
    // name leads elsewhere.
    const Case cases[] = {
        {"in place, before the file is touched", true, Call::Reserve, 1, true},
        {"in place, after the new text is synced", true, Call::Sync, 3, false},
        {"a new file, just before it takes the name", false, Call::Rename, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "target.txt";
        Names expected = {"other.txt", "target.txt"};
        if (c.exists) {
            WriteBytes(path, OldContent);
            ASSERT_EQ(::link(path.c_str(), (folder / "b.txt").c_str()), 0);
            // moved.txt and b.txt go in front, which keeps the expected list in alphabetical
            // order.
            expected.insert(expected.begin(), {"b.txt", "moved.txt"});
        }
        WriteBytes(folder / "other.txt", "other\r\n");
        FaultyFileSystem system;
        // The old file moves aside where there is one, and the name is taken either by a link to
        // other.txt or by a new file holding "theirs\r\n".
        system.BeforeCall(c.when, c.nth, [&] {
            if (c.exists) {
                ASSERT_EQ(::rename(path.c_str(), (folder / "moved.txt").c_str()), 0);
            }
            if (c.withLink) {
                ASSERT_EQ(::symlink("other.txt", path.c_str()), 0);
            } else {
                WriteBytes(path, "theirs\r\n");
            }
        });
        // Every case fails with the same error text and leaves the other program's file under the
        // name.
        EXPECT_EQ(Save(path, "new", system), "32 E/A-Fehler 32");
        EXPECT_EQ(ReadBytes(path), c.withLink ? "other\r\n" : "theirs\r\n");
        EXPECT_EQ(ReadBytes(folder / "other.txt"), "other\r\n");
        if (c.exists) {
            EXPECT_EQ(ReadBytes(folder / "moved.txt"), OldContent);
            EXPECT_EQ(ReadBytes(folder / "b.txt"), OldContent);
        }
        EXPECT_EQ(FolderEntries(folder.Path()), expected);
        // All entries go, so the next case starts with an empty folder.
        for (const std::string &name : FolderEntries(folder.Path()))
            ASSERT_EQ(::unlink((folder / name).c_str()), 0);
    }
}

// Should the names not go back, the other program's file keeps the
// temporary name instead of going with it.
TEST_F(SafeSaveTest, AnotherFileThatCannotGetItsNameBackIsKept)
{
    const std::string path = folder / "target.txt";
    WriteBytes(path, OldContent);
    FaultyFileSystem system;
    // Without a hard link the save goes through a new file. Before its first rename, the old file
    // moves aside and a file with "theirs\r\n" takes the name; the second rename then fails with
    // EIO.
    system.BeforeCall(Call::Rename, 1, [&] {
        ASSERT_EQ(::rename(path.c_str(), (folder / "moved.txt").c_str()), 0);
        WriteBytes(path, "theirs\r\n");
    });
    system.FailOn(Call::Rename, 2, EIO);
    EXPECT_EQ(Save(path, "new", system), "32 E/A-Fehler 32");
    EXPECT_EQ(ReadBytes(folder / "moved.txt"), OldContent);
    const Names others = OtherEntries(folder.Path(), {"moved.txt", "target.txt"});
    // Exactly one name besides moved.txt and target.txt remains, and it holds the other program's
    // text, so that file was not deleted.
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(ReadBytes(folder / others[0]), "theirs\r\n");
}

// Only what a killed save to this very name left, and nothing that another
// program or a running save might still use.
TEST_F(SafeSaveTest, ASaveRemovesTheLeftoversOfKilledSavesToTheSameName)
{
    struct Leftover
    {
        const char *name;
        bool aged;
        bool removed;
    };
    // Only the first entry is expected to go: aged, with one link, owned by the test, and named
    // for t.txt. The others differ by being recent, by a second link, by owner, by capital
    // letters, by seven or nine characters in the middle part, by another file's name, by a
    // missing leading dot, or by being a backup.
    const Leftover leftovers[] = {
        {".t.txt.abc0efgh.tmp", true, true},
        {".t.txt.abcdefgi.tmp", false, false}, // recent: perhaps a running save's
        {".t.txt.abcdefgj.tmp", true, false},  // has another link
        {".t.txt.abcdefgk.tmp", true, false},  // someone else's (as root only)
        {".t.txt.ABCDEFGH.tmp", true, false},
        {".t.txt.abcdefg.tmp", true, false},
        {".t.txt.abcdefghi.tmp", true, false},
        {".other.txt.abcdefgh.tmp", true, false},
        {"t.txt.abcdefgh.tmp", true, false},
        {".t.txt.abcdefgh.1220704766.bak", true, false}, // a backup is the user's
    };
    // Checked once for a save that makes t.txt and once for a save over an existing t.txt.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "over a file" : "a new file");
        for (const std::string &name : FolderEntries(folder.Path()))
            ASSERT_EQ(::unlink((folder / name).c_str()), 0);
        if (exists)
            WriteBytes(folder / "t.txt", OldContent);
        for (const Leftover &l : leftovers) {
            WriteBytes(folder / l.name, "left over");
            if (l.aged)
                Age(folder / l.name);
        }
        // A second name for that leftover raises its link count to 2.
        ASSERT_EQ(::link((folder / ".t.txt.abcdefgj.tmp").c_str(), (folder / "link").c_str()), 0);
        // Giving a leftover to uid 65534 works only as root. Where chown was not done or failed,
        // that file is the test's own and is expected to go like the first.
        const bool foreign = ::geteuid() == 0 && ::chown((folder / ".t.txt.abcdefgk.tmp").c_str(), 65534, 65534) == 0;

        EXPECT_EQ(Save(folder / "t.txt", "new"), "ok");
        EXPECT_EQ(ReadBytes(folder / "t.txt"), "new\r\n");
        for (const Leftover &l : leftovers) {
            const bool removed = l.removed || (std::string(l.name) == ".t.txt.abcdefgk.tmp" && !foreign);
            EXPECT_EQ(::access((folder / l.name).c_str(), F_OK) != 0, removed) << l.name;
        }
    }
}

TEST_F(SafeSaveTest, ADanglingLinkGetsItsFileOnlyFromASaveThatSucceeds)
{
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real/new.txt", (folder / "link.txt").c_str()), 0);

    FaultyFileSystem system;
    // The first write fails with ENOSPC, so the first save must not leave a file behind the link.
    system.FailOn(Call::Write, 1, ENOSPC);
    EXPECT_EQ(Save(folder / "link.txt", "new", system), "112 E/A-Fehler 112");
    // Nothing may appear in real/, not even an empty file.
    EXPECT_EQ(FolderEntries(folder / "real"), Names{});

    // A save that succeeds creates the target through the link and keeps link.txt a symbolic link.
    EXPECT_EQ(Save(folder / "link.txt", "new"), "ok");
    EXPECT_EQ(ReadBytes(folder / "real/new.txt"), "new\r\n");
    EXPECT_TRUE(S_ISLNK(StatusOf(folder / "link.txt").st_mode));
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"link.txt", "real"}));
}

TEST_F(SafeSaveTest, NamesThatLeadToNoFileAreInvalid)
{
    // A link into a missing folder, a directory with a trailing slash, and a trailing slash after
    // a name that does not exist must all be refused with the same text and create nothing.
    ASSERT_EQ(::symlink("missing/new.txt", (folder / "dangling.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    for (const std::string &name : {folder / "dangling.txt", folder / "sub/", folder / "new.txt/"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Save(name, "new"), "3 Ungültiger Dateiname");
    }
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"dangling.txt", "sub"}));
    EXPECT_EQ(FolderEntries(folder / "sub"), Names{});
}

// Opens of special files never wait for a partner.
class SpecialFileTest : public SafeSaveTest
{
protected:
    // Creates the FIFO at folder/fifo; EXPECT is used rather than ASSERT because the function
    // returns a value.
    std::string Fifo()
    {
        const std::string path = folder / "fifo";
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
        return path;
    }

    // Binds an AF_UNIX stream socket at folder/socket and keeps its descriptor until the
    // destructor closes it.
    std::string Socket()
    {
        const std::string path = folder / "socket";
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // At most sun_path minus one bytes are copied, and the zeroed address keeps the path
        // terminated.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        return path;
    }

    ~SpecialFileTest() override
    {
        if (socket_ >= 0)
            ::close(socket_);
    }

    // Reads lines with a LineFile on the real file system until AtEnd, and outcome receives
    // Outcome's text. The do-while always reads once, so an empty source gives one empty line,
    // {""}.
    static std::vector<std::string> Load(const std::string &path, std::string &outcome)
    {
        std::vector<std::string> lines;
        LineFile file;
        file.AssignName(path);
        outcome = Outcome([&] {
            file.OpenForReading();
            do
                lines.push_back(file.ReadLine());
            while (!file.AtEnd());
            file.CloseFile();
        });
        return lines;
    }

private:
    int socket_ = -1;
};

TEST_F(SpecialFileTest, AFifoWithoutAReaderFailsToSaveAtOnce)
{
    // Descriptors are counted before and after to show the failed open leaves none open.
    const int descriptors = OpenDescriptorCount();
    // Without a reader the open returns at once with this error rather than blocking.
    EXPECT_EQ(Save(Fifo(), "new"), "233 E/A-Fehler 233");
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(SpecialFileTest, AFifoWithoutAWriterLoadsAsEmpty)
{
    std::string outcome;
    // With no writer the load does not wait and yields one empty line.
    EXPECT_EQ(Load(Fifo(), outcome), Names{""});
    EXPECT_EQ(outcome, "ok");
}

TEST_F(SpecialFileTest, AFifoWithAReaderIsWrittenAsAStream)
{
    const std::string fifo = Fifo();
    // The reader opens first and non-blocking, so neither open waits.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Save(fifo, "new"), "ok");
    char got[16] = {};
    // 5 bytes: "new" and "\r\n".
    EXPECT_EQ(::read(reader, got, sizeof got - 1), 5);
    EXPECT_STREQ(got, "new\r\n");
    ::close(reader);
}

// A FIFO's partner that holds its end open and does nothing fails a load or
// a save with a wait limit once the limit has passed, and nothing stays open.
TEST_F(SpecialFileTest, AnIdlePartnerFailsTheFifoAfterTheWaitLimit)
{
    using Clock = std::chrono::steady_clock;
    // In milliseconds, as the elapsed time is measured.
    constexpr int limit = 300;
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "save of 3 MB" : "load");
        const std::string fifo = folder / (saving ? "to" : "from");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        // Reader and writer at once, without waiting: the other end is taken and idle.
        const int partner = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(partner, 0);
        // Counted after the partner is open, so the later check covers only what the LineFile
        // opened.
        const int descriptors = OpenDescriptorCount();
        LineFile file;
        file.SetStreamWaitLimit(limit);
        file.AssignName(fifo);
        const Clock::time_point start = Clock::now();
        const std::string outcome = Outcome([&] {
            if (saving) {
                file.OpenForWriting();
                // 3 MiB (3 << 20 bytes) is far more than a pipe holds, so with nobody reading the
                // write stalls; for the load, nothing ever arrives.
                file.WriteLine(std::string(3 << 20, 'x'));
                file.CloseFile();
            } else {
                file.OpenForReading();
                file.ReadLine();
            }
        });
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(outcome, "121 E/A-Fehler 121");
        // The failure must come no earlier than the limit and within two seconds after it.
        EXPECT_GE(waited, limit);
        EXPECT_LT(waited, limit + 2000);
        // After the failure the file must be closed.
        EXPECT_EQ(file.GetState(), LineFile::State::Closed);
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        ::close(partner);
    }
}

// A partner that is slow but never idle as long as the limit gets every byte
// across, in either direction.
TEST_F(SpecialFileTest, ASlowPartnerWithinTheWaitLimitGetsEverything)
{
    constexpr int limit = 1000;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    std::string lines;
    // 20000 lines of "zeile N\r\n" make 160000 bytes of fixed text plus 88890 digits, 248890 bytes
    // in all, so the writer sends four chunks of at most 64 KiB.
    for (int i = 0; i < 20000; ++i)
        lines += "zeile " + std::to_string(i) + "\r\n";

    const std::string from = folder / "from";
    ASSERT_EQ(::mkfifo(from.c_str(), 0644), 0);
    // Opened read-write so this open does not wait for a reader.
    int writer = ::open(from.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    std::thread writing([&] {
        // Each chunk follows a 100 ms pause, well within the 1000 ms limit.
        for (std::size_t at = 0; at < lines.size(); at += 64 * 1024) {
            pause();
            const std::size_t size = std::min<std::size_t>(64 * 1024, lines.size() - at);
            EXPECT_EQ(::write(writer, lines.data() + at, size), static_cast<ssize_t>(size));
        }
        pause();
        ::close(writer); // the load's end of the file
    });
    std::string loaded;
    LineFile input;
    input.SetStreamWaitLimit(limit);
    input.AssignName(from);
    EXPECT_EQ(Outcome([&] {
                  input.OpenForReading();
                  do
                      loaded += input.ReadLine() + "\r\n";
                  while (!input.AtEnd());
                  input.CloseFile();
              }),
              "ok");
    writing.join();
    // Each line gets "\r\n" back, so the loaded text must equal the written text exactly.
    EXPECT_EQ(loaded, lines);

    const std::string to = folder / "to";
    ASSERT_EQ(::mkfifo(to.c_str(), 0644), 0);
    // Read-write and non-blocking: this open does not wait, and reads that find nothing return at
    // once.
    const int reader = ::open(to.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string line(1 << 20, 'x');
    std::string received;
    std::thread reading([&] {
        char chunk[64 * 1024];
        // Stops once the 1 MiB line and its "\r\n" have arrived, or after 100 empty reads in a
        // row, about ten seconds.
        for (int idle = 0; received.size() < line.size() + 2 && idle < 100;) {
            pause();
            // One read every 100 ms, each up to 64 KiB, keeps the saving side from waiting
            // anywhere near the limit.
            const ssize_t got = ::read(reader, chunk, sizeof chunk);
            if (got > 0)
                received.append(chunk, static_cast<std::size_t>(got));
            idle = got > 0 ? 0 : idle + 1;
        }
    });
    LineFile output;
    output.SetStreamWaitLimit(limit);
    output.AssignName(to);
    EXPECT_EQ(Outcome([&] {
                  output.OpenForWriting();
                  output.WriteLine(line);
                  output.CloseFile();
              }),
              "ok");
    reading.join();
    ::close(reader);
    EXPECT_EQ(received, line + "\r\n");
}

TEST_F(SpecialFileTest, ATerminalLoadsWhatItHasWithoutWaiting)
{
    // A new pseudo-terminal; its other end, named by ptsname, is what the load opens, with nothing
    // typed into it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    std::string outcome;
    // The load returns one empty line at once instead of waiting for input.
    EXPECT_EQ(Load(terminal, outcome), Names{""});
    EXPECT_EQ(outcome, "ok");
    ::close(master);
}

TEST_F(SpecialFileTest, ASocketCanBeNeitherSavedNorLoaded)
{
    const std::string socket = Socket();
    // Both directions fail with the same error text.
    EXPECT_EQ(Save(socket, "new"), "233 E/A-Fehler 233");
    std::string outcome;
    Load(socket, outcome);
    EXPECT_EQ(outcome, "233 E/A-Fehler 233");
}

TEST_F(SafeSaveTest, ALoadStopsAtTheLimitAndClosesTheFile)
{
    struct Case
    {
        const char *what;
        std::string path;
        off_t size; // of a file made for the case
        std::string outcome;
    };
    // The two files are made at exactly ReadLimit and one byte more; /dev/zero has no end and
    // needs no file.
    const Case cases[] = {
        {"exactly the limit", folder / "limit.txt", static_cast<off_t>(LineFile::ReadLimit), "ok"},
        {"one byte more", folder / "more.txt", static_cast<off_t>(LineFile::ReadLimit) + 1, "223 E/A-Fehler 223"},
        {"an endless source", "/dev/zero", 0, "223 E/A-Fehler 223"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.size > 0) {
            // Sparse: the limit in zeros, no disk space taken.
            const int fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT, 0644);
            // ftruncate sets the size without writing any bytes.
            ASSERT_EQ(::ftruncate(fd, c.size), 0);
            ::close(fd);
        }
        const int descriptors = OpenDescriptorCount();
        LineFile file;
        file.AssignName(c.path);
        EXPECT_EQ(Outcome([&] {
                      file.OpenForReading();
                      // Where ReadLine returns, the line holds exactly ReadLimit bytes.
                      EXPECT_EQ(file.ReadLine().size(), LineFile::ReadLimit);
                      file.CloseFile();
                  }),
                  c.outcome);
        // Whatever the outcome, the file ends closed and no descriptor stays open.
        EXPECT_EQ(file.GetState(), LineFile::State::Closed);
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
}
} // namespace

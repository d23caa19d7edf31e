/*
 * Makes the short-lived files of a save next to its target and clears up those that a killed save
 * left. Create prefers an unnamed O_TMPFILE file and otherwise picks a free random name ending in
 * UnfinishedSuffix. GiveName then links or renames that file to a fresh name, and whether the name
 * left by Create is empty decides which. RemoveLeftovers finds files of the unfinished pattern
 * with MadeAs. The sync helpers count a missing sync as success.
 */
#include "linefile/FilesBeside.h"

#include "linefile/FileDescriptor.h"
#include "linefile/TargetPath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
// A file's name keeps a readable part of the target's name but stays well
// under the 255 bytes a name may have.
constexpr std::size_t NameStemMax = 64;
// How many random names are tried while they collide (EEXIST) before giving up.
constexpr int NameAttempts = 100;
constexpr std::size_t SuffixLength = 8;
// An unfinished file that has not been written to for this long belongs to a
// save that was killed: a running one writes, links and renames its file
// within moments of each other.
constexpr std::time_t LeftoverAge = 60;

// Eight characters from the 36 letters and digits. The generator is seeded once per thread from
// the time, the process id and random_device.
std::string RandomSuffix()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator = [] {
        std::seed_seq seed{static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned long long>(::getpid()),
                           static_cast<unsigned long long>(std::random_device{}())};
        return std::mt19937_64(seed);
    }();
    std::string suffix(SuffixLength, '0');
    for (char &c : suffix)
        c = digits[generator() % (sizeof digits - 1)];
    return suffix;
}

// At most max bytes of name, not cutting a UTF-8 character in two.
std::string Shortened(const std::string &name, std::size_t max)
{
    if (name.size() <= max)
        return name;
    std::size_t cut = max;
    // Backs up over UTF-8 continuation bytes (10xxxxxx) so that the cut falls before the first
    // byte of a character. Example: max 64 with a two-byte character at 63 and 64 cuts at 63.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// The file system makes no file without a name.
bool NoUnnamedFiles(const FileError &error)
{
    // These errors from the O_TMPFILE open are taken to mean unnamed files are unsupported; any
    // other error of that open goes back to the caller.
    return error.Errno() == EOPNOTSUPP || error.Errno() == EISDIR || error.Errno() == EINVAL;
}

// name is prefix, stem, ".", a random suffix and suffix, as NameIn makes them.
bool MadeAs(const std::string &name, const std::string &prefix, const std::string &stem, const char *suffix)
{
    const std::string end = suffix;
    // Example: prefix ".", stem notes and suffix .tmp give a length of 1 + 5 + 1 + 8 + 4 = 19.
    const std::size_t length = prefix.size() + stem.size() + 1 + SuffixLength + end.size();
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size(), stem.size(), stem) != 0 || name[prefix.size() + stem.size()] != '.' ||
        name.compare(length - end.size(), end.size(), end) != 0)
        return false;
    const std::string random = name.substr(prefix.size() + stem.size() + 1, SuffixLength);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}
} // namespace

FilesBeside::FilesBeside(FileSystem &system, const std::string &target)
    : system_(system), target_(target), stem_(Shortened(BaseOf(target), NameStemMax))
{}

std::string FilesBeside::NameIn(const std::string &folder, const char *prefix, const std::string &suffix) const
{
    return folder + "/" + prefix + stem_ + "." + RandomSuffix() + suffix;
}

FileResult<int> FilesBeside::Create(const std::string &folder, const char *prefix, mode_t mode, std::string &name) const
{
    name.clear();
    // O_TMPFILE on the folder gives a file with no name, so name stays empty.
    FileResult<int> fd = system_.Open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd || !NoUnnamedFiles(fd.Error()))
        return fd;
    std::string path;
    // Seeded with EEXIST so that the loop runs at least once and then only while names collide.
    fd = FileError::System(EEXIST);
    for (int attempt = 0; attempt < NameAttempts && fd.FailedWith(EEXIST); ++attempt) {
        path = NameIn(folder, prefix, UnfinishedSuffix);
        fd = system_.Open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    }
    if (fd)
        name = path;
    return fd;
}

FileResult<> FilesBeside::GiveName(int fd, std::string &name, const std::string &folder, const char *prefix,
                                   const std::string &suffix) const
{
    FileResult<> result = FileError::System(EEXIST);
    std::string path;
    for (int attempt = 0; attempt < NameAttempts && result.FailedWith(EEXIST); ++attempt) {
        path = NameIn(folder, prefix, suffix);
        // An unnamed file is linked and a named one renamed with NoReplace. Both fail with EEXIST
        // on a taken name, which starts another attempt, so no existing file is overwritten.
        result =
            name.empty() ? system_.LinkOpenFile(fd, path) : system_.Rename(name, path, FileSystem::Renaming::NoReplace);
    }
    if (result)
        name = path;
    return result;
}

void FilesBeside::RemoveLeftovers() const
{
    const std::string folder = FolderOf(target_);
    const FileResult<std::vector<std::string>> names = system_.FolderNames(folder);
    if (!names)
        return;
    const std::time_t now = std::time(nullptr);
    for (const std::string &name : names.Value()) {
        if (!MadeAs(name, ".", stem_, UnfinishedSuffix))
            continue;
        const std::string path = folder + "/" + name;
        // LinkStatus follows no link, so a symbolic link is not regular and is kept. A file with a
        // second link, another owner, or a write within LeftoverAge seconds is kept too. A failed
        // removal is ignored.
        const FileResult<struct stat> status = system_.LinkStatus(path);
        if (status && S_ISREG(status.Value().st_mode) && status.Value().st_nlink == 1 &&
            status.Value().st_uid == ::geteuid() && now - status.Value().st_mtime > LeftoverAge)
            system_.Remove(path);
    }
}

void SyncFolder(FileSystem &system, const std::string &folder)
{
    const FileResult<int> fd = system.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (!fd)
        return;
    // Closes the folder's descriptor when the function returns; the result of the sync is not
    // checked.
    FileDescriptor opened(system, fd.Value());
    system.Sync(fd.Value());
}

bool NotProvided(const FileError &error)
{
    return error.Errno() == EOPNOTSUPP || error.Errno() == ENOSYS || error.Errno() == EINVAL;
}

FileResult<> Synced(FileSystem &system, int fd)
{
    const FileResult<> result = system.Sync(fd);
    // Only the errors that NotProvided accepts become success; any other failure of the sync is
    // passed on.
    return result || NotProvided(result.Error()) ? FileResult<>() : result;
}

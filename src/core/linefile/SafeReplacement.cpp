#include "linefile/SafeReplacement.h"

#include "linefile/Checksum.h"
#include "linefile/InOutError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
// A temporary file's name keeps a readable part of the target's name but
// stays well under the 255 bytes a name may have.
constexpr std::size_t NameStemMax = 64;
constexpr int NameAttempts = 100;
constexpr int MaxLinkHops = 40; // as the system's own limit
constexpr std::size_t CopyChunk = 64 * 1024;
constexpr std::size_t SuffixLength = 8;
// A temporary file of a save that has not been written to for this long
// belongs to a save that was killed: a running one writes, links and renames
// its file within moments of each other.
constexpr std::time_t LeftoverAge = 60;
constexpr const char *TemporarySuffix = ".tmp";
// Not a code, which is positive: the name cannot be replaced at all.
constexpr int NameNotReplaceable = -EBUSY;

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
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// 0 for success, else the code for the negated errno.
int CodeOf(long result)
{
    return result < 0 ? InOutCodeFromErrno(static_cast<int>(-result)) : 0;
}

// A folder that takes no new file from this user, or has no room for one.
bool FolderRefuses(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG || error == ENOSPC ||
           error == EDQUOT;
}

// The file system makes no file without a name.
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The file system has no such call; that is no failure of the save.
bool NotProvided(int error)
{
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// name is prefix, stem, ".", a random suffix and suffix, as NameBeside makes them.
bool MadeAs(const std::string &name, const std::string &prefix, const std::string &stem, const char *suffix)
{
    const std::string end = suffix;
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

int SafeReplacement::Start(const std::string &name, SaveMode mode)
{
    Abandon();
    const int code = Begin(name, mode);
    if (code != 0)
        Abandon();
    else
        running_.emplace();
    return code;
}

int SafeReplacement::Begin(const std::string &name, SaveMode mode)
{
    // The system would see the name only up to a NUL, which is another file;
    // a name ending in "/" names a folder, never a file.
    if (name.empty() || name.back() == '/' || name.find('\0') != std::string::npos)
        return InOutCode::PathNotFound;
    // Without O_NONBLOCK the open of a FIFO would wait for a reader.
    const int fd = system_.Open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd == -ENOENT && mode == SaveMode::Replace)
        return BeginNewFile(name);
    if (fd < 0)
        return CodeOf(fd);
    target_ = FileDescriptor(system_, fd);
    struct stat status = {};
    if (const int result = system_.FileStatus(fd, status); result < 0)
        return CodeOf(result);

    const bool stream = S_ISFIFO(status.st_mode) || (mode == SaveMode::Stream && S_ISREG(status.st_mode));
    if (S_ISCHR(status.st_mode) || stream) {
        kind_ = S_ISCHR(status.st_mode) ? Kind::Device : Kind::Stream;
        if (streamWait_ != NoStreamWaitLimit)
            return 0; // stays non-blocking: Write waits in Await, for a limited time
        const int result = system_.SetBlocking(fd);
        return result < 0 ? CodeOf(result) : 0;
    }
    if (!S_ISREG(status.st_mode))
        return InOutCode::NotOpenForOutput; // a block device or anything else that is no stream of text

    // Any other failure of the lock means that the file system keeps no locks.
    if (const int result = system_.Lock(fd, true); result == -EAGAIN || result == -EACCES)
        return InOutCode::SharingViolation;
    if ((status.st_mode & 0222) == 0)
        return InOutCode::AccessDenied;
    if (const int code = ResolveTarget(name); code != 0)
        return code;
    // The name may have been made to point elsewhere since the open.
    if (!TargetStillNamed())
        return InOutCode::SharingViolation;

    RemoveLeftovers();
    kind_ = Kind::InPlace;
    if (status.st_nlink > 1)
        return 0; // the other links would keep the old content
    if (const int result = CreateTemporary(0600); result < 0)
        return FolderRefuses(-result) ? 0 : CodeOf(result);
    if (!MadeLikeTarget(status)) {
        temporary_.Close();
        if (!temporaryName_.empty())
            system_.Remove(temporaryName_);
        temporaryName_.clear();
        return 0;
    }
    kind_ = Kind::Replace;
    return 0;
}

// What killed saves to this name left in its folder: files of the exact
// pattern of our temporary files (incomplete backups among them), ours, with
// no other link, and not written to for a while. Failures change nothing.
void SafeReplacement::RemoveLeftovers()
{
    const std::string folder = FolderOf(finalPath_);
    std::vector<std::string> names;
    if (system_.FolderNames(folder, names) < 0)
        return;
    const std::string stem = Shortened(BaseOf(finalPath_), NameStemMax);
    const std::time_t now = std::time(nullptr);
    for (const std::string &name : names) {
        if (!MadeAs(name, ".", stem, TemporarySuffix))
            continue;
        const std::string path = folder + "/" + name;
        struct stat status = {};
        if (system_.LinkStatus(path, status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
            status.st_uid == ::geteuid() && now - status.st_mtime > LeftoverAge)
            system_.Remove(path);
    }
}

// A missing file, or a symbolic link to one: made at the end of the save.
int SafeReplacement::BeginNewFile(const std::string &name)
{
    if (const int code = ResolveTarget(name); code != 0)
        return code;
    RemoveLeftovers();
    if (const int result = CreateTemporary(0666); result < 0)
        return CodeOf(result);
    kind_ = Kind::Replace;
    return 0;
}

// finalPath_: the file that name stands for, through any symbolic links,
// also where the last one leads to a missing file.
int SafeReplacement::ResolveTarget(const std::string &name)
{
    std::string path = name;
    for (int hops = 0;; ++hops) {
        struct stat status = {};
        const int result = system_.LinkStatus(path, status);
        if (result == -ENOENT)
            break;
        if (result < 0)
            return CodeOf(result);
        if (!S_ISLNK(status.st_mode))
            break;
        if (hops == MaxLinkHops)
            return InOutCode::PathNotFound;
        std::string text;
        if (const int read = system_.ReadLink(path, text); read < 0)
            return CodeOf(read);
        path = !text.empty() && text.front() == '/' ? text : FolderOf(path) + "/" + text;
    }
    const std::string base = BaseOf(path);
    if (base.empty() || base == "." || base == "..")
        return InOutCode::PathNotFound;
    std::string folder;
    if (const int result = system_.ResolvePath(FolderOf(path), folder); result < 0)
        return result == -ENOENT ? InOutCode::PathNotFound : CodeOf(result);
    finalPath_ = (folder == "/" ? "" : folder) + "/" + base;
    return 0;
}

std::string SafeReplacement::NameBeside(const std::string &folder, const char *prefix, const char *suffix) const
{
    return folder + "/" + prefix + Shortened(BaseOf(finalPath_), NameStemMax) + "." + RandomSuffix() + suffix;
}

// The file that will take the target's place, in the target's folder.
int SafeReplacement::CreateTemporary(mode_t mode)
{
    const int fd = CreateIn(FolderOf(finalPath_), ".", mode, temporaryName_);
    if (fd >= 0)
        temporary_ = FileDescriptor(system_, fd);
    return fd;
}

// A new file in folder: without a name where the file system allows it, else
// named as a temporary file, which says that it is not finished.
int SafeReplacement::CreateIn(const std::string &folder, const char *prefix, mode_t mode, std::string &name)
{
    name.clear();
    int fd = system_.Open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0 || !NoUnnamedFiles(-fd))
        return fd;
    std::string path;
    fd = -EEXIST;
    for (int attempt = 0; attempt < NameAttempts && fd == -EEXIST; ++attempt) {
        path = NameBeside(folder, prefix, TemporarySuffix);
        fd = system_.Open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    }
    if (fd >= 0)
        name = path;
    return fd;
}

// Gives the file made by CreateIn a name in folder that no other file has;
// name is then that name.
int SafeReplacement::GiveName(int fd, std::string &name, const std::string &folder, const char *prefix,
                              const std::string &suffix)
{
    int result = -EEXIST;
    std::string path;
    for (int attempt = 0; attempt < NameAttempts && result == -EEXIST; ++attempt) {
        path = NameBeside(folder, prefix, suffix.c_str());
        result =
            name.empty() ? system_.LinkOpenFile(fd, path) : system_.Rename(name, path, FileSystem::Renaming::NoReplace);
    }
    if (result == 0)
        name = path;
    return result;
}

// A new name in the folder lasts only as long as the folder's own entry
// says so; failures are no failure of the save, which is done by then.
void SafeReplacement::SyncFolder(const std::string &folder)
{
    const int fd = system_.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    FileDescriptor opened(system_, fd);
    system_.Sync(fd);
}

// Owner and group first, as a change of them clears the setgid bit.
bool SafeReplacement::MadeLikeTarget(const struct stat &target)
{
    const int fd = temporary_.Get();
    struct stat made = {};
    if (system_.FileStatus(fd, made) < 0)
        return false;
    if ((made.st_uid != target.st_uid || made.st_gid != target.st_gid) &&
        system_.ChangeOwner(fd, target.st_uid, target.st_gid) < 0)
        return false;
    if (system_.CopyAttributes(target_.Get(), fd) < 0 || system_.ChangeMode(fd, target.st_mode & 07777) < 0)
        return false;
    // The system may drop what it does not allow (setgid for a foreign group) without failing.
    return system_.FileStatus(fd, made) == 0 && made.st_uid == target.st_uid && made.st_gid == target.st_gid &&
           (made.st_mode & 07777) == (target.st_mode & 07777);
}

bool SafeReplacement::TargetStillNamed()
{
    struct stat open = {};
    struct stat named = {};
    return system_.FileStatus(target_.Get(), open) == 0 && system_.LinkStatus(finalPath_, named) == 0 &&
           SameFile(open, named);
}

long SafeReplacement::Write(const char *data, std::size_t size)
{
    if (TerminationPending())
        return -ECANCELED;
    switch (kind_) {
    case Kind::InPlace:
        staged_.append(data, size);
        return static_cast<long>(size);
    case Kind::Replace:
        return system_.Write(temporary_.Get(), data, size);
    case Kind::Stream:
    case Kind::Device:
        return WriteStream(data, size);
    default:
        return system_.Write(target_.Get(), data, size);
    }
}

// All of it, waiting at most the wait limit each time the partner takes
// nothing; once the partner has let that pass, the rest of the save fails at once.
long SafeReplacement::WriteStream(const char *data, std::size_t size)
{
    if (partnerIdle_)
        return -ETIMEDOUT;
    std::size_t done = 0;
    while (done < size) {
        const long written = system_.Write(target_.Get(), data + done, size - done);
        if (written < 0 && written != -EAGAIN)
            return written;
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (streamWait_ == NoStreamWaitLimit)
            break; // a blocking write that took nothing: the caller sees the short count
        if (done < size) {
            const int ready = system_.Await(target_.Get(), true, streamWait_);
            partnerIdle_ = ready == -ETIMEDOUT;
            if (ready < 0)
                return ready;
        }
    }
    return static_cast<long>(done);
}

int SafeReplacement::Commit()
{
    int code = 0;
    switch (kind_) {
    case Kind::None:
        code = InOutCode::FileNotOpen;
        break;
    case Kind::Stream:
    case Kind::Device:
        code = CodeOf(target_.Close());
        break;
    case Kind::Replace:
        code = CommitReplacement();
        break;
    case Kind::InPlace:
        code = CommitInPlace();
        break;
    }
    Abandon(); // what is left after success is nothing to undo
    return code;
}

int SafeReplacement::CommitReplacement()
{
    const int fd = temporary_.Get();
    if (const int code = Synced(fd); code != 0)
        return code;
    // A name in the folder for the moment of the rename.
    if (temporaryName_.empty()) {
        if (const int result = GiveName(fd, temporaryName_, FolderOf(finalPath_), ".", TemporarySuffix); result < 0)
            return CodeOf(result);
    }
    // A save whose file did not close cleanly is not trusted to replace the target.
    if (const int result = temporary_.Close(); result < 0)
        return CodeOf(result);
    if (TerminationPending())
        return InOutCode::OperationAborted;
    if (target_ && !TargetStillNamed())
        return InOutCode::SharingViolation;
    const int code = target_ ? ExchangeWithTarget() : NameNewFile();
    if (code == NameNotReplaceable) {
        // The name cannot be replaced (a file bind-mounted on its own): the
        // content goes into the file itself.
        const int read = ReadBack(temporaryName_);
        system_.Remove(temporaryName_);
        temporaryName_.clear();
        return read != 0 ? read : CommitInPlace();
    }
    if (code != 0)
        return code;
    // Saved: the new content was synced before it took the name, and the
    // old file's descriptor has nothing more to report.
    SyncFolder(FolderOf(finalPath_));
    target_.Close();
    return 0;
}

// The new file and the target swap names, so that whatever another program
// may have put under the name meanwhile comes out instead of the target and
// goes back. 0, a code, or NameNotReplaceable.
int SafeReplacement::ExchangeWithTarget()
{
    const int exchanged = system_.Rename(temporaryName_, finalPath_, FileSystem::Renaming::Exchange);
    if (exchanged == NameNotReplaceable)
        return NameNotReplaceable;
    if (NotProvided(-exchanged)) {
        // No exchange on this file system: between the last check and the
        // rename another program's file could still be replaced.
        const int renamed = system_.Rename(temporaryName_, finalPath_, FileSystem::Renaming::Replace);
        if (renamed == NameNotReplaceable)
            return NameNotReplaceable;
        if (renamed == 0)
            temporaryName_.clear();
        return CodeOf(renamed);
    }
    if (exchanged < 0)
        return CodeOf(exchanged);
    // temporaryName_ now names what stood under the target's name.
    struct stat open = {};
    struct stat out = {};
    if (system_.FileStatus(target_.Get(), open) < 0 || system_.LinkStatus(temporaryName_, out) < 0 ||
        !SameFile(open, out)) {
        // Should the swap back fail, the other file keeps the temporary name
        // and must not be removed with it.
        if (system_.Rename(temporaryName_, finalPath_, FileSystem::Renaming::Exchange) < 0)
            temporaryName_.clear();
        return InOutCode::SharingViolation;
    }
    system_.Remove(temporaryName_);
    temporaryName_.clear();
    return 0;
}

// A file that did not exist takes the name only while nobody else has made one.
int SafeReplacement::NameNewFile()
{
    int renamed = system_.Rename(temporaryName_, finalPath_, FileSystem::Renaming::NoReplace);
    if (renamed == -EEXIST)
        return InOutCode::SharingViolation;
    if (NotProvided(-renamed))
        renamed = system_.Rename(temporaryName_, finalPath_, FileSystem::Renaming::Replace);
    if (renamed == 0)
        temporaryName_.clear();
    return CodeOf(renamed);
}

int SafeReplacement::ReadBack(const std::string &path)
{
    const int fd = system_.Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return CodeOf(fd);
    FileDescriptor file(system_, fd);
    std::vector<char> chunk(CopyChunk);
    for (;;) {
        const long got = system_.Read(fd, chunk.data(), chunk.size());
        if (got < 0)
            return CodeOf(got);
        if (got == 0)
            return 0;
        staged_.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

int SafeReplacement::CommitInPlace()
{
    const int fd = target_.Get();
    struct stat old = {};
    if (const int result = system_.FileStatus(fd, old); result < 0)
        return CodeOf(result);
    if (!TargetStillNamed())
        return InOutCode::SharingViolation;
    // The old content, read through a descriptor of its own on the same file.
    const int reader = system_.Open("/proc/self/fd/" + std::to_string(fd), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (reader < 0)
        return CodeOf(reader);
    FileDescriptor oldContent(system_, reader);
    FileDescriptor backup;
    std::string backupPath;
    if (const int code = MakeBackup(reader, backup, backupPath); code != 0)
        return code;
    // A full disk is to stop the save before the old content is touched.
    const int reserved = system_.Reserve(fd, static_cast<off_t>(staged_.size()));
    int code = NotProvided(-reserved) ? 0 : CodeOf(reserved);
    const bool touched = code == 0;
    if (touched)
        code = WriteInPlace(fd, staged_);
    // The name may have been given to another file while this one was written.
    if (code == 0 && !TargetStillNamed())
        code = InOutCode::SharingViolation;
    // A backup that could not be put back stays where it is, for the user.
    if (code == 0 || !touched || Restore(fd, backup.Get(), old.st_size) == 0)
        system_.Remove(backupPath);
    // Saved once the new content is synced: the close has nothing more to report.
    target_.Close();
    return code;
}

// A copy of the old content beside the file where its folder takes one,
// else in the user's runtime folder or the temporary folder. It gets its
// name only once it is complete and synced; the name carries the checksum
// of the new content, so that a file that has it shows a finished save.
int SafeReplacement::MakeBackup(int oldContent, FileDescriptor &backup, std::string &path)
{
    const std::string suffix = "." + std::to_string(PosixChecksum(staged_)) + ".bak";
    std::vector<std::pair<std::string, const char *>> places = {{FolderOf(finalPath_), "."}};
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *folder = std::getenv(variable);
        if (folder != nullptr && *folder == '/')
            places.emplace_back(folder, "");
    }
    places.emplace_back("/tmp", "");

    int code = InOutCode::AccessDenied;
    for (const auto &[folder, prefix] : places) {
        const int fd = CreateIn(folder, prefix, 0600, path);
        if (fd < 0) {
            code = CodeOf(fd);
            continue;
        }
        backup = FileDescriptor(system_, fd);
        code = Copy(oldContent, fd);
        if (code == 0)
            code = Synced(fd);
        if (code == 0)
            code = CodeOf(GiveName(fd, path, folder, prefix, suffix));
        if (code == 0) {
            SyncFolder(folder);
            return 0;
        }
        backup.Close();
        if (!path.empty())
            system_.Remove(path);
    }
    path.clear();
    return code;
}

int SafeReplacement::Copy(int from, int to)
{
    std::vector<char> chunk(CopyChunk);
    for (off_t offset = 0;;) {
        const long got = system_.ReadAt(from, chunk.data(), chunk.size(), offset);
        if (got < 0)
            return CodeOf(got);
        if (got == 0)
            return 0;
        const long written = system_.WriteAt(to, chunk.data(), static_cast<std::size_t>(got), offset);
        if (written < 0)
            return CodeOf(written);
        if (written != got)
            return InOutCode::WriteFault;
        offset += got;
    }
}

int SafeReplacement::WriteInPlace(int fd, const std::string &bytes)
{
    for (std::size_t offset = 0; offset < bytes.size(); offset += CopyChunk) {
        if (TerminationPending())
            return InOutCode::OperationAborted;
        const std::size_t size = std::min(CopyChunk, bytes.size() - offset);
        const long written = system_.WriteAt(fd, bytes.data() + offset, size, static_cast<off_t>(offset));
        if (written < 0)
            return CodeOf(written);
        if (static_cast<std::size_t>(written) != size)
            return InOutCode::WriteFault;
    }
    if (const int result = system_.Truncate(fd, static_cast<off_t>(bytes.size())); result < 0)
        return CodeOf(result);
    return Synced(fd);
}

int SafeReplacement::Restore(int fd, int backup, off_t size)
{
    if (const int code = Copy(backup, fd); code != 0)
        return code;
    if (const int result = system_.Truncate(fd, size); result < 0)
        return CodeOf(result);
    return Synced(fd);
}

// Some file systems cannot sync at all; that is no failure of the save.
int SafeReplacement::Synced(int fd)
{
    const int result = system_.Sync(fd);
    return result < 0 && !NotProvided(-result) ? CodeOf(result) : 0;
}

void SafeReplacement::Abandon()
{
    temporary_.Close();
    if (!temporaryName_.empty())
        system_.Remove(temporaryName_);
    temporaryName_.clear();
    target_.Close();
    finalPath_.clear();
    std::string().swap(staged_);
    kind_ = Kind::None;
    partnerIdle_ = false;
    running_.reset(); // last: it may end the program
}

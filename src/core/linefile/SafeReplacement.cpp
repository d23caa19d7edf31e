#include "linefile/SafeReplacement.h"

#include "linefile/InOutError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

std::string RandomSuffix()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator = [] {
        std::seed_seq seed{static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned long long>(::getpid()),
                           static_cast<unsigned long long>(std::random_device{}())};
        return std::mt19937_64(seed);
    }();
    std::string suffix(8, '0');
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
} // namespace

int SafeReplacement::Start(const std::string &name)
{
    Abandon();
    const int code = Begin(name);
    if (code != 0)
        Abandon();
    else
        running_.emplace();
    return code;
}

int SafeReplacement::Begin(const std::string &name)
{
    // The system would see the name only up to a NUL, which is another file;
    // a name ending in "/" names a folder, never a file.
    if (name.empty() || name.back() == '/' || name.find('\0') != std::string::npos)
        return InOutCode::PathNotFound;
    // Without O_NONBLOCK the open of a FIFO would wait for a reader.
    const int fd = system_.Open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd == -ENOENT)
        return BeginNewFile(name);
    if (fd < 0)
        return CodeOf(fd);
    target_ = FileDescriptor(system_, fd);
    struct stat status = {};
    if (const int result = system_.FileStatus(fd, status); result < 0)
        return CodeOf(result);

    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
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

// A missing file, or a symbolic link to one: made at the end of the save.
int SafeReplacement::BeginNewFile(const std::string &name)
{
    if (const int code = ResolveTarget(name); code != 0)
        return code;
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
    const std::string folder = FolderOf(finalPath_);
    int fd = system_.Open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0 && NoUnnamedFiles(-fd)) {
        std::string name;
        fd = -EEXIST;
        for (int attempt = 0; attempt < NameAttempts && fd == -EEXIST; ++attempt) {
            name = NameBeside(folder, ".", ".tmp");
            fd = system_.Open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        }
        if (fd >= 0)
            temporaryName_ = name;
    }
    if (fd >= 0)
        temporary_ = FileDescriptor(system_, fd);
    return fd;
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
    if (temporaryName_.empty()) {
        // A name in the folder for the moment of the rename.
        int result = -EEXIST;
        std::string name;
        for (int attempt = 0; attempt < NameAttempts && result == -EEXIST; ++attempt) {
            name = NameBeside(FolderOf(finalPath_), ".", ".tmp");
            result = system_.LinkOpenFile(fd, name);
        }
        if (result < 0)
            return CodeOf(result);
        temporaryName_ = name;
    }
    // A save whose file did not close cleanly is not trusted to replace the target.
    if (const int result = temporary_.Close(); result < 0)
        return CodeOf(result);
    if (TerminationPending())
        return InOutCode::OperationAborted;
    if (target_ && !TargetStillNamed())
        return InOutCode::SharingViolation;
    const int renamed = system_.Rename(temporaryName_, finalPath_);
    if (renamed == -EBUSY && target_) {
        // The name cannot be replaced (a file bind-mounted on its own): the
        // content goes into the file itself.
        const int code = ReadBack(temporaryName_);
        system_.Remove(temporaryName_);
        temporaryName_.clear();
        return code != 0 ? code : CommitInPlace();
    }
    if (renamed < 0)
        return CodeOf(renamed);
    temporaryName_.clear(); // saved: from here on nothing is to be undone
    return CodeOf(target_.Close());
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
    // A backup that could not be put back stays where it is, for the user.
    if (code == 0 || !touched || Restore(fd, backup.Get(), old.st_size) == 0)
        system_.Remove(backupPath);
    if (code == 0)
        code = CodeOf(target_.Close());
    return code;
}

// A copy of the old content beside the file where its folder takes one,
// else in the user's runtime folder or the temporary folder.
int SafeReplacement::MakeBackup(int oldContent, FileDescriptor &backup, std::string &path)
{
    std::vector<std::pair<std::string, const char *>> places = {{FolderOf(finalPath_), "."}};
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *folder = std::getenv(variable);
        if (folder != nullptr && *folder == '/')
            places.emplace_back(folder, "");
    }
    places.emplace_back("/tmp", "");

    int code = InOutCode::AccessDenied;
    for (const auto &[folder, prefix] : places) {
        int fd = -EEXIST;
        for (int attempt = 0; attempt < NameAttempts && fd == -EEXIST; ++attempt) {
            path = NameBeside(folder, prefix, ".bak");
            fd = system_.Open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        }
        if (fd < 0) {
            code = CodeOf(fd);
            continue;
        }
        backup = FileDescriptor(system_, fd);
        code = Copy(oldContent, fd);
        if (code == 0)
            code = Synced(fd);
        if (code == 0)
            return 0;
        backup.Close();
        system_.Remove(path);
    }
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

#include "core/textfile/LineFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = 26;
constexpr int End = CtrlZ; // the end of the file looks like a Ctrl-Z

// The temporary file's name keeps a readable part of the target's name but
// stays well under the 255 bytes a name may have.
constexpr std::size_t TempNameStemMax = 64;
constexpr int TempNameAttempts = 100;

std::string RandomSuffix()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator = [] {
        std::seed_seq seed{static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()),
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
} // namespace

LineFile::LineFile() : LineFile(DefaultFileSystem()) {}

LineFile::LineFile(FileSystem &system) : system_(system) {}

LineFile::~LineFile()
{
    Abandon();
}

void LineFile::AssignName(std::string name)
{
    Abandon();
    name_ = std::move(name);
}

void LineFile::OpenForReading()
{
    StartReading();
    EndStep();
}

void LineFile::OpenForWriting()
{
    StartWriting();
    EndStep();
}

std::string LineFile::ReadLine()
{
    std::string line = NextLine();
    EndStep();
    return line;
}

bool LineFile::AtEnd()
{
    const bool end = NextIsEnd();
    EndStep();
    return end;
}

void LineFile::WriteLine(std::string_view line)
{
    AppendLine(line);
    EndStep();
}

void LineFile::CloseFile()
{
    Finish();
    EndStep();
}

// Nothing stays open or half-saved after a failed step: otherwise its lock
// would keep the file from being opened again until the program ends.
void LineFile::EndStep()
{
    if (PendingInOutCode() != 0)
        Abandon();
    RaisePendingInOutError();
}

void LineFile::Fail(int code)
{
    RecordInOutFailure(code);
}

// Closes whatever is open without completing it: a save that has not reached
// its end leaves the target as it was. Errors are of no interest here.
void LineFile::Abandon()
{
    if (fd_ >= 0)
        system_.Close(fd_);
    if (!tempPath_.empty())
        system_.Remove(tempPath_);
    if (createdTarget_)
        system_.Remove(name_);
    if (lockedTargetFd_ >= 0)
        system_.Close(lockedTargetFd_);
    Reset();
}

void LineFile::Reset()
{
    state_ = State::Closed;
    fd_ = -1;
    lockedTargetFd_ = -1;
    tempPath_.clear();
    targetPath_.clear();
    createdTarget_ = false;
    syncAtClose_ = false;
    writeOutPerLine_ = false;
    endReached_ = false;
    position_ = 0;
    fill_ = 0;
}

int LineFile::OpenFailureCode(int error) const
{
    if (error != ENOENT)
        return InOutCodeFromErrno(error);
    // A missing file in an existing folder, or a path that leads nowhere.
    if (name_.empty() || name_.back() == '/')
        return InOutCode::PathNotFound;
    const std::size_t slash = name_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name_.substr(0, slash);
    struct stat status = {};
    if (system_.PathStatus(folder, status) == 0 && S_ISDIR(status.st_mode))
        return InOutCode::FileNotFound;
    return InOutCode::PathNotFound;
}

// Opens the name for reading or writing and finds out what it is; false,
// with the failure recorded, if that fails.
bool LineFile::OpenName(bool forWriting, struct stat &status)
{
    Abandon();
    // The system would see the name only up to a NUL, which is another file.
    if (name_.find('\0') != std::string::npos) {
        Fail(InOutCode::PathNotFound);
        return false;
    }
    const int fd = forWriting ? OpenTargetForWriting() : system_.Open(name_, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        Fail(OpenFailureCode(-fd));
        return false;
    }
    fd_ = fd;
    if (const int result = system_.FileStatus(fd, status); result < 0) {
        Fail(InOutCodeFromErrno(-result));
        return false;
    }
    return true;
}

// False, with the sharing violation recorded, when another open of the file
// forbids this one. Any other error means that the file system keeps no
// locks, and the file is used without.
bool LineFile::TakeLock(bool exclusive)
{
    const int result = system_.Lock(fd_, exclusive);
    if (result == -EAGAIN || result == -EACCES) {
        Fail(InOutCode::SharingViolation);
        return false;
    }
    return true;
}

void LineFile::StartReading()
{
    struct stat status = {};
    if (!OpenName(false, status))
        return;
    if (S_ISDIR(status.st_mode)) {
        Fail(InOutCode::AccessDenied);
        return;
    }
    if (S_ISREG(status.st_mode) && !TakeLock(false))
        return;
    state_ = State::Reading;
}

// Opens the target without truncating it, so that a failed save loses
// nothing; a missing target is created, and noted so that a failed save can
// remove it again.
int LineFile::OpenTargetForWriting()
{
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    int fd = system_.Open(name_, flags, 0);
    if (fd != -ENOENT)
        return fd;
    fd = system_.Open(name_, flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        createdTarget_ = true;
        return fd;
    }
    if (fd != -EEXIST)
        return fd;
    // Another process created it meanwhile, or the name is a symbolic link to
    // a missing file: the file is someone else's, so a failure leaves it.
    return system_.Open(name_, flags | O_CREAT, 0666);
}

void LineFile::StartWriting()
{
    struct stat status = {};
    if (!OpenName(true, status))
        return;
    if (S_ISCHR(status.st_mode)) {
        writeOutPerLine_ = true;
    } else if (S_ISREG(status.st_mode)) {
        if (!TakeLock(true))
            return;
        syncAtClose_ = true;
        switch (StartReplacement(status)) {
        case Replacement::Started:
            break;
        case Replacement::Failed:
            return;
        case Replacement::InPlace:
            if (const int truncated = system_.TruncateToEmpty(fd_); truncated < 0) {
                Fail(InOutCodeFromErrno(-truncated));
                return;
            }
            break;
        }
    } else if (!S_ISFIFO(status.st_mode)) {
        // A block device or anything else that is no stream of text.
        Fail(InOutCode::NotOpenForOutput);
        return;
    }
    state_ = State::Writing;
}

// Creates the temporary file that will take the target's place, made like
// the target; on success it becomes fd_ and the target is held open for its
// lock alone.
LineFile::Replacement LineFile::StartReplacement(const struct stat &target)
{
    // Other hard links would keep the old content.
    if (target.st_nlink > 1)
        return Replacement::InPlace;
    std::string resolved;
    if (system_.ResolvePath(name_, resolved) < 0)
        return Replacement::InPlace;
    const std::size_t slash = resolved.rfind('/');
    const std::string folder = resolved.substr(0, slash + 1);
    const std::string stem = "." + Shortened(resolved.substr(slash + 1), TempNameStemMax) + ".";

    std::string tempPath;
    int tempFd = -EEXIST;
    for (int attempt = 0; attempt < TempNameAttempts && tempFd == -EEXIST; ++attempt) {
        tempPath = folder + stem + RandomSuffix() + ".tmp";
        tempFd = system_.Open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    }
    if (tempFd == -EACCES || tempFd == -EPERM || tempFd == -EROFS || tempFd == -ENAMETOOLONG)
        return Replacement::InPlace;
    if (tempFd < 0) {
        Fail(InOutCodeFromErrno(-tempFd));
        return Replacement::Failed;
    }

    // A replacement that cannot be made like the target would change the
    // file's owner or permissions: the target is written in place instead.
    struct stat temp = {};
    const bool alike = system_.FileStatus(tempFd, temp) == 0 &&
                       ((temp.st_uid == target.st_uid && temp.st_gid == target.st_gid) ||
                        system_.ChangeOwner(tempFd, target.st_uid, target.st_gid) == 0) &&
                       system_.ChangeMode(tempFd, target.st_mode & 0777) == 0;
    if (!alike) {
        system_.Close(tempFd);
        system_.Remove(tempPath);
        return Replacement::InPlace;
    }

    lockedTargetFd_ = fd_;
    fd_ = tempFd;
    tempPath_ = tempPath;
    targetPath_ = resolved;
    return Replacement::Started;
}

void LineFile::Finish()
{
    if (state_ == State::Closed) {
        Fail(InOutCode::FileNotOpen);
        return;
    }
    if (state_ == State::Writing) {
        WriteOut();
        if (PendingInOutCode() != 0)
            return;
        if (syncAtClose_) {
            // Some file systems cannot sync at all; that is no failure of the save.
            const int result = system_.Sync(fd_);
            if (result < 0 && result != -EINVAL && result != -ENOSYS && result != -EOPNOTSUPP) {
                Fail(InOutCodeFromErrno(-result));
                return;
            }
        }
    }
    const int closed = system_.Close(fd_);
    fd_ = -1;
    if (closed < 0) {
        // A save whose file did not close cleanly is not trusted to replace the target.
        Fail(InOutCodeFromErrno(-closed));
        if (!tempPath_.empty())
            return;
    }
    if (!tempPath_.empty()) {
        if (const int result = system_.Rename(tempPath_, targetPath_); result < 0) {
            Fail(InOutCodeFromErrno(-result));
            return;
        }
        // Saved: from here on nothing is to be undone.
        tempPath_.clear();
        if (const int result = system_.Close(lockedTargetFd_); result < 0)
            Fail(InOutCodeFromErrno(-result));
    }
    Reset();
}

bool LineFile::Refill()
{
    position_ = 0;
    fill_ = 0;
    if (endReached_)
        return false;
    const long count = system_.Read(fd_, buffer_.data(), buffer_.size());
    if (count <= 0) {
        // A failed read ends the reading, too: the step fails and the file is dropped.
        if (count < 0)
            Fail(InOutCodeFromErrno(static_cast<int>(-count)));
        endReached_ = true;
        return false;
    }
    fill_ = static_cast<std::size_t>(count);
    return true;
}

int LineFile::PeekByte()
{
    if (position_ == fill_ && !Refill())
        return End;
    return static_cast<unsigned char>(buffer_[position_]);
}

std::string LineFile::NextLine()
{
    std::string line;
    if (state_ != State::Reading) {
        Fail(InOutCode::NotOpenForInput);
        return line;
    }
    for (;;) {
        if (position_ == fill_ && !Refill())
            return line;
        const char *begin = buffer_.data() + position_;
        const char *end = buffer_.data() + fill_;
        const char *stop = std::find_if(begin, end, [](char c) { return c == CarriageReturn || c == CtrlZ; });
        line.append(begin, stop);
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop != end)
            break;
    }
    if (buffer_[position_] == CtrlZ)
        return line;
    ++position_;
    if (PeekByte() == LineFeed)
        ++position_;
    return line;
}

bool LineFile::NextIsEnd()
{
    if (state_ != State::Reading) {
        Fail(InOutCode::NotOpenForInput);
        return true;
    }
    return PeekByte() == End;
}

void LineFile::AppendLine(std::string_view line)
{
    if (state_ != State::Writing) {
        Fail(InOutCode::NotOpenForOutput);
        return;
    }
    Put(line.data(), line.size());
    Put("\r\n", 2);
    if (writeOutPerLine_)
        WriteOut();
}

void LineFile::Put(const char *data, std::size_t size)
{
    while (size > 0) {
        const std::size_t part = std::min(size, buffer_.size() - position_);
        std::memcpy(buffer_.data() + position_, data, part);
        position_ += part;
        data += part;
        size -= part;
        if (position_ == buffer_.size())
            WriteOut();
    }
}

// The waiting bytes go in one call; if it fails they are lost and the step
// goes on, so that the last failure is the one reported.
void LineFile::WriteOut()
{
    if (position_ == 0)
        return;
    const std::size_t count = position_;
    position_ = 0;
    const long written = system_.Write(fd_, buffer_.data(), count);
    if (written < 0)
        Fail(InOutCodeFromErrno(static_cast<int>(-written)));
    else if (static_cast<std::size_t>(written) != count)
        Fail(InOutCode::WriteFault);
}

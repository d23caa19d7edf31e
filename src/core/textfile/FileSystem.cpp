/*
 * Implements the FileSystem calls on POSIX: each wrapper turns a -1 with errno into the negated
 * errno, and the calls that go through Retried are repeated after EINTR, while stat, rename,
 * unlink and realpath are called once. InOutCodeFromErrno then maps a positive errno to the
 * InOutCode of the error that a LineFile raises.
 */
#include "core/textfile/FileSystem.h"

#include "core/textfile/InOutError.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Runs a call that reports failure as -1 with errno, again while it is interrupted.
template <typename Call>
auto Retried(Call call) -> decltype(call())
{
    // A result that is not negative is returned as it is; its type follows the wrapped call, so
    // read and write keep their byte counts.
    for (;;) {
        const auto result = call();
        if (result >= 0)
            return result;
        if (errno != EINTR)
            return -errno;
    }
}
} // namespace

int PosixFileSystem::Open(const std::string &path, int flags, mode_t mode)
{
    return Retried([&] { return ::open(path.c_str(), flags, mode); });
}

long PosixFileSystem::Read(int fd, char *buffer, std::size_t size)
{
    return Retried([&] { return ::read(fd, buffer, size); });
}

long PosixFileSystem::Write(int fd, const char *data, std::size_t size)
{
    // Keeps writing the rest after a short write: 10 bytes taken as 6 and then 4 return 10. A zero
    // count stops with the short total, and an error returns the negated errno, dropping the bytes
    // already counted.
    std::size_t done = 0;
    while (done < size) {
        const long written = Retried([&] { return ::write(fd, data + done, size - done); });
        if (written < 0)
            return written;
        if (written == 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return static_cast<long>(done);
}

int PosixFileSystem::Close(int fd)
{
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) == 0 || errno == EINTR)
        return 0;
    return -errno;
}

int PosixFileSystem::FileStatus(int fd, struct stat &status)
{
    return ::fstat(fd, &status) == 0 ? 0 : -errno;
}

int PosixFileSystem::PathStatus(const std::string &path, struct stat &status)
{
    return ::stat(path.c_str(), &status) == 0 ? 0 : -errno;
}

int PosixFileSystem::Lock(int fd, bool exclusive)
{
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    // F_OFD_SETLK never waits, so a conflict comes back at once; the lock belongs to the open file
    // description, not the process, and goes when the last descriptor for it closes.
    return Retried([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
}

int PosixFileSystem::TruncateToEmpty(int fd)
{
    return Retried([&] { return ::ftruncate(fd, 0); });
}

int PosixFileSystem::Sync(int fd)
{
    return Retried([&] { return ::fsync(fd); });
}

int PosixFileSystem::ChangeMode(int fd, mode_t mode)
{
    return Retried([&] { return ::fchmod(fd, mode); });
}

int PosixFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group)
{
    return Retried([&] { return ::fchown(fd, owner, group); });
}

int PosixFileSystem::Rename(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

int PosixFileSystem::Remove(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -errno;
}

int PosixFileSystem::ResolvePath(const std::string &path, std::string &resolved)
{
    // With a null buffer realpath allocates the result with malloc, hence the free after it is
    // copied.
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return -errno;
    resolved = real;
    std::free(real);
    return 0;
}

FileSystem &DefaultFileSystem()
{
    // A function-local static: built on the first call and shared by every later one.
    static PosixFileSystem system;
    return system;
}

// Takes errno as a positive number; callers pass the negated result of a wrapper.
int InOutCodeFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return InOutCode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return InOutCode::PathNotFound;
    case EMFILE:
    case ENFILE:
        return InOutCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // Windows, too, refuses a folder as a file with "access denied"
        return InOutCode::AccessDenied;
    case EBADF:
        return InOutCode::InvalidHandle;
    case ENOMEM:
        return InOutCode::NotEnoughMemory;
    case ETXTBSY:
        return InOutCode::SharingViolation;
    case EEXIST:
        return InOutCode::FileExists;
    case EINVAL:
        return InOutCode::InvalidParameter;
    case ENOSPC:
    case EDQUOT:
        return InOutCode::DiskFull;
    case EFBIG:
        return InOutCode::FileTooLarge;
    case EPIPE:
        return InOutCode::PipeClosing;
    case EIO:
        return InOutCode::DeviceError;
    default:
        return InOutCode::GeneralFailure;
    }
}

#include "linefile/FileSystem.h"

#include "linefile/Termination.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Runs a call that reports failure as -1 with errno, again while it is
// interrupted, unless the interruption asks the program to end.
template <typename Call>
auto Retried(Call call) -> decltype(call())
{
    for (;;) {
        const auto result = call();
        if (result >= 0)
            return result;
        if (errno != EINTR || TerminationPending())
            return -errno;
    }
}

template <typename Call>
long WrittenWhole(std::size_t size, Call writePart)
{
    std::size_t done = 0;
    while (done < size) {
        const long written = Retried([&] { return writePart(done); });
        if (written == -EAGAIN && done > 0)
            break; // a stream that takes no more now: what went is reported
        if (written < 0)
            return written;
        if (written == 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return static_cast<long>(done);
}

// The names of a file's extended attributes; none where the file system keeps none.
int AttributeNames(int fd, std::vector<std::string> &names)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? 0 : -errno;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return -errno;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += names.emplace_back(&list[at]).size() + 1) {
        }
        return 0;
    }
}

int AttributeValue(int fd, const std::string &name, std::vector<char> &value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return -errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return -errno;
        value.resize(static_cast<std::size_t>(got));
        return 0;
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

long PosixFileSystem::ReadAt(int fd, char *buffer, std::size_t size, off_t offset)
{
    return Retried([&] { return ::pread(fd, buffer, size, offset); });
}

long PosixFileSystem::Write(int fd, const char *data, std::size_t size)
{
    return WrittenWhole(size, [&](std::size_t done) { return ::write(fd, data + done, size - done); });
}

long PosixFileSystem::WriteAt(int fd, const char *data, std::size_t size, off_t offset)
{
    return WrittenWhole(size, [&](std::size_t done) {
        return ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    });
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

int PosixFileSystem::LinkStatus(const std::string &path, struct stat &status)
{
    return ::lstat(path.c_str(), &status) == 0 ? 0 : -errno;
}

int PosixFileSystem::ReadLink(const std::string &path, std::string &text)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return -errno;
        if (static_cast<std::size_t>(got) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(got));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int PosixFileSystem::Lock(int fd, bool exclusive)
{
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    return Retried([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
}

int PosixFileSystem::SetBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -errno;
    return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? 0 : -errno;
}

int PosixFileSystem::Await(int fd, bool writing, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    pollfd wanted = {fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        // An error or a hang-up counts as ready: the read or write that follows reports it.
        if (ready > 0)
            return 0;
        if (ready < 0 && (errno != EINTR || TerminationPending()))
            return -errno;
        if (ready == 0 && left <= 0)
            return -ETIMEDOUT;
    }
}

int PosixFileSystem::Truncate(int fd, off_t size)
{
    return Retried([&] { return ::ftruncate(fd, size); });
}

int PosixFileSystem::Reserve(int fd, off_t size)
{
    if (size == 0)
        return 0;
    return Retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); });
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

int PosixFileSystem::CopyAttributes(int from, int to)
{
    std::vector<std::string> wanted, present;
    if (const int result = AttributeNames(from, wanted); result < 0)
        return result;
    if (const int result = AttributeNames(to, present); result < 0)
        return result;
    // What the new file got from its folder (a default ACL, say) but the old one lacks.
    for (const std::string &name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(to, name.c_str()) != 0)
            return -errno;
    }
    std::vector<char> value;
    for (const std::string &name : wanted) {
        if (const int result = AttributeValue(from, name, value); result < 0)
            return result;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return -errno;
    }
    return 0;
}

int PosixFileSystem::LinkOpenFile(int fd, const std::string &path)
{
    // Through /proc, as linking by descriptor alone (AT_EMPTY_PATH) needs privileges.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : -errno;
}

int PosixFileSystem::Rename(const std::string &from, const std::string &to, Renaming how)
{
    if (how == Renaming::Replace)
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
    const unsigned flags = how == Renaming::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : -errno;
}

int PosixFileSystem::FolderNames(const std::string &folder, std::vector<std::string> &names)
{
    names.clear();
    DIR *listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return -errno;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    return -error;
}

int PosixFileSystem::Remove(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -errno;
}

int PosixFileSystem::ResolvePath(const std::string &path, std::string &resolved)
{
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return -errno;
    resolved = real;
    std::free(real);
    return 0;
}

FileSystem &DefaultFileSystem()
{
    static PosixFileSystem system;
    return system;
}

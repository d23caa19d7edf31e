/*
 * Implements FileSystem with the Linux system calls. Each method makes one call, or a short loop
 * of them, and turns -1 and errno into a FileError. Helpers repeat calls interrupted by a signal
 * unless TerminationPending says the program is to end. Other helpers continue partial writes, and
 * buffers grow for attribute lists, attribute values and link texts that may not fit.
 * DefaultFileSystem hands out one shared instance.
 */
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
// interrupted, unless the interruption asks the program to end: what it
// returned, or its errno.
template <typename T, typename Call>
FileResult<T> Retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0)
            return static_cast<T>(result);
        if (errno != EINTR || TerminationPending())
            return FileError::System(errno);
    }
}

// As Retried, for a call whose success has no value.
template <typename Call>
FileResult<> RetriedCall(Call call)
{
    // Only the sign of the returned value matters here; a non-negative one becomes plain success.
    const FileResult<int> result = Retried<int>(call);
    return result ? FileResult<>() : result.Error();
}

// Success where a call returned 0, else its errno.
FileResult<> Checked(int returned)
{
    // errno is read only when returned is not 0, so it is the errno of the call just made.
    return returned == 0 ? FileResult<>() : FileError::System(errno);
}

// Calls writePart with the count already written until size bytes have gone, retrying each part on
// EINTR. A part that writes 0 ends the loop. EAGAIN after some bytes returns the shorter count,
// but EAGAIN before any byte is an error. Example: size 10, a part of 4, then EAGAIN gives 4,
// which the caller sees as less than size.
template <typename Call>
FileResult<std::size_t> WrittenWhole(std::size_t size, Call writePart)
{
    std::size_t done = 0;
    while (done < size) {
        const FileResult<std::size_t> written = Retried<std::size_t>([&] { return writePart(done); });
        if (written.FailedWith(EAGAIN) && done > 0)
            break; // a stream that takes no more now: what went is reported
        if (!written)
            return written;
        if (written.Value() == 0)
            break;
        done += written.Value();
    }
    return done;
}

// The names of a file's extended attributes; none where the file system keeps none.
FileResult<std::vector<std::string>> AttributeNames(int fd)
{
    std::vector<std::string> names;
    for (;;) {
        // A first call with no buffer asks only for the size of the NUL-separated list; ENOTSUP
        // means the file system keeps no attributes, so the list is empty.
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0 && errno == ENOTSUP)
            return names;
        if (size < 0)
            return FileError::System(errno);
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        // ERANGE means the list grew between the two calls, so the size is asked for again.
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return FileError::System(errno);
        // Each name ends in a NUL: emplace_back reads up to it, and at steps past it. Example: a
        // list a, NUL, b, c, NUL with got 5 yields a at 0 and bc at 2, and then at reaches 5.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += names.emplace_back(&list[at]).size() + 1) {
        }
        return names;
    }
}

// The value of one extended attribute, sized by a first call without a buffer and read again if it
// grew meanwhile.
FileResult<std::vector<char>> AttributeValue(int fd, const std::string &name)
{
    std::vector<char> value;
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return FileError::System(errno);
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return FileError::System(errno);
        // Keeps only the bytes read, as the value may have shrunk since its size was asked for.
        value.resize(static_cast<std::size_t>(got));
        return value;
    }
}
} // namespace

FileResult<int> PosixFileSystem::Open(const std::string &path, int flags, mode_t mode)
{
    return Retried<int>([&] { return ::open(path.c_str(), flags, mode); });
}

FileResult<std::size_t> PosixFileSystem::Read(int fd, char *buffer, std::size_t size)
{
    return Retried<std::size_t>([&] { return ::read(fd, buffer, size); });
}

FileResult<std::size_t> PosixFileSystem::ReadAt(int fd, char *buffer, std::size_t size, off_t offset)
{
    return Retried<std::size_t>([&] { return ::pread(fd, buffer, size, offset); });
}

FileResult<std::size_t> PosixFileSystem::Write(int fd, const char *data, std::size_t size)
{
    // The lambda writes from data + done, so each further part continues after the bytes already
    // taken.
    return WrittenWhole(size, [&](std::size_t done) { return ::write(fd, data + done, size - done); });
}

FileResult<std::size_t> PosixFileSystem::WriteAt(int fd, const char *data, std::size_t size, off_t offset)
{
    return WrittenWhole(size, [&](std::size_t done) {
        // The offset moves with done, so parts never overwrite each other, and the file position
        // stays where it was.
        return ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    });
}

// Close is never repeated, because the descriptor is already released and its number may have been
// given to another open.
FileResult<> PosixFileSystem::Close(int fd)
{
    // On Linux the descriptor is gone even when close reports EINTR.
    if (::close(fd) == 0 || errno == EINTR)
        return {};
    return FileError::System(errno);
}

FileResult<struct stat> PosixFileSystem::FileStatus(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return FileError::System(errno);
    return status;
}

FileResult<struct stat> PosixFileSystem::PathStatus(const std::string &path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return FileError::System(errno);
    return status;
}

FileResult<struct stat> PosixFileSystem::LinkStatus(const std::string &path)
{
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return FileError::System(errno);
    return status;
}

FileResult<std::string> PosixFileSystem::ReadLink(const std::string &path)
{
    // readlink adds no NUL and silently cuts a longer text, so a result that fills the buffer may
    // be cut. The buffer then doubles (256, 512, ...) until the text fits with room left over.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return FileError::System(errno);
        if (static_cast<std::size_t>(got) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        buffer.resize(buffer.size() * 2);
    }
}

FileResult<> PosixFileSystem::Lock(int fd, bool exclusive)
{
    // The lock belongs to the open file description, not the process, so another open of the same
    // file in this process conflicts with it.
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    return RetriedCall([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
}

FileResult<> PosixFileSystem::SetBlocking(int fd)
{
    // The flags are read first so that only O_NONBLOCK is cleared and every other flag stays.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return FileError::System(errno);
    return Checked(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
}

FileResult<> PosixFileSystem::Await(int fd, bool writing, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // The end is fixed, so a poll after an interruption waits only for what is left: with 100 ms
    // and an interruption after 40 ms, the next poll waits 60.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    pollfd wanted = {fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    for (;;) {
        // Rounded up, so a remainder under a millisecond still waits 1 and not 0, and clamped at 0
        // once the end has passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        // An error or a hang-up counts as ready: the read or write that follows reports it.
        if (ready > 0)
            return {};
        if (ready < 0 && (errno != EINTR || TerminationPending()))
            return FileError::System(errno);
        // A poll that returns 0 while time was still left loops once more; only a poll that had no
        // time left counts as a timeout.
        if (ready == 0 && left <= 0)
            return FileError::System(ETIMEDOUT);
    }
}

FileResult<> PosixFileSystem::Truncate(int fd, off_t size)
{
    return RetriedCall([&] { return ::ftruncate(fd, size); });
}

FileResult<> PosixFileSystem::Reserve(int fd, off_t size)
{
    // fallocate refuses a length of 0 with EINVAL, so when there is nothing to reserve the result
    // is success at once.
    if (size == 0)
        return {};
    return RetriedCall([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); });
}

FileResult<> PosixFileSystem::Sync(int fd)
{
    return RetriedCall([&] { return ::fsync(fd); });
}

FileResult<> PosixFileSystem::ChangeMode(int fd, mode_t mode)
{
    return RetriedCall([&] { return ::fchmod(fd, mode); });
}

FileResult<> PosixFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group)
{
    return RetriedCall([&] { return ::fchown(fd, owner, group); });
}

FileResult<> PosixFileSystem::CopyAttributes(int from, int to)
{
    // Lists both files, removes from to each name that from lacks, then sets every name of from.
    // fsetxattr with flags 0 creates or replaces, so values that to already has are overwritten.
    // The first failure stops the copy and leaves to partly changed.
    const FileResult<std::vector<std::string>> wanted = AttributeNames(from);
    if (!wanted)
        return wanted.Error();
    const FileResult<std::vector<std::string>> present = AttributeNames(to);
    if (!present)
        return present.Error();
    // What the new file got from its folder (a default ACL, say) but the old one lacks.
    for (const std::string &name : present.Value()) {
        if (std::find(wanted.Value().begin(), wanted.Value().end(), name) == wanted.Value().end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return FileError::System(errno);
    }
    for (const std::string &name : wanted.Value()) {
        const FileResult<std::vector<char>> value = AttributeValue(from, name);
        if (!value)
            return value.Error();
        if (::fsetxattr(to, name.c_str(), value.Value().data(), value.Value().size(), 0) != 0)
            return FileError::System(errno);
    }
    return {};
}

FileResult<> PosixFileSystem::LinkOpenFile(int fd, const std::string &path)
{
    // Through /proc, as linking by descriptor alone (AT_EMPTY_PATH) needs privileges.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW makes linkat follow the /proc entry to the open file itself instead of
    // linking the entry.
    return Checked(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
}

FileResult<> PosixFileSystem::Rename(const std::string &from, const std::string &to, Renaming how)
{
    if (how == Renaming::Replace)
        return Checked(::rename(from.c_str(), to.c_str()));
    const unsigned flags = how == Renaming::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    return Checked(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
}

FileResult<std::vector<std::string>> PosixFileSystem::FolderNames(const std::string &folder)
{
    DIR *listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return FileError::System(errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno, cleared first and saved
    // before closedir can change it, tells the two apart.
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        return FileError::System(error);
    return names;
}

FileResult<> PosixFileSystem::Remove(const std::string &path)
{
    return Checked(::unlink(path.c_str()));
}

FileResult<std::string> PosixFileSystem::ResolvePath(const std::string &path)
{
    // With a null buffer, realpath allocates its result with malloc, so the result is copied into
    // a string and freed.
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return FileError::System(errno);
    std::string resolved = real;
    std::free(real);
    return resolved;
}

FileSystem &DefaultFileSystem()
{
    // Made on the first call; every later call returns the same object.
    static PosixFileSystem system;
    return system;
}

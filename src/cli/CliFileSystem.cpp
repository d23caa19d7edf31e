#include "CliFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t BlockSize = 1 << 16;
}

int CliFileSystem::Open(const std::string &path, int flags, mode_t mode)
{
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    int fd;
    if (path == StandardName) {
        fd = fcntl(writing ? STDOUT_FILENO : STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return -errno;
    } else {
        fd = PosixFileSystem::Open(path, flags, mode);
        if (fd < 0)
            return fd;
    }
    struct stat status = {};
    Block &block = blocks_[fd];
    block = Block{};
    block.writes = writing && PosixFileSystem::FileStatus(fd, status) == 0 && S_ISREG(status.st_mode);
    return fd;
}

long CliFileSystem::Read(int fd, char *buffer, std::size_t size)
{
    Block &block = blocks_[fd];
    if (block.position == block.bytes.size()) {
        block.bytes.resize(BlockSize);
        const long count = PosixFileSystem::Read(fd, block.bytes.data(), BlockSize);
        block.bytes.resize(static_cast<std::size_t>(std::max(0L, count)));
        block.position = 0;
        if (count <= 0)
            return count;
    }
    const std::size_t part = std::min(size, block.bytes.size() - block.position);
    std::memcpy(buffer, block.bytes.data() + block.position, part);
    block.position += part;
    return static_cast<long>(part);
}

long CliFileSystem::Write(int fd, const char *data, std::size_t size)
{
    Block &block = blocks_[fd];
    if (!block.writes)
        return PosixFileSystem::Write(fd, data, size);
    block.bytes.append(data, size);
    if (block.bytes.size() >= BlockSize)
        if (const int result = WriteOut(fd); result < 0)
            return result;
    return static_cast<long>(size);
}

int CliFileSystem::WriteOut(int fd)
{
    Block &block = blocks_[fd];
    std::string &bytes = block.bytes;
    if (!block.writes || bytes.empty())
        return 0;
    const long written = PosixFileSystem::Write(fd, bytes.data(), bytes.size());
    const bool whole = written >= 0 && static_cast<std::size_t>(written) == bytes.size();
    bytes.clear(); // what failed is lost, as with any write-out
    if (written < 0)
        return static_cast<int>(written);
    return whole ? 0 : -ENOSPC;
}

int CliFileSystem::Sync(int fd)
{
    if (const int result = WriteOut(fd); result < 0)
        return result;
    return PosixFileSystem::Sync(fd);
}

int CliFileSystem::Close(int fd)
{
    const int written = WriteOut(fd);
    blocks_.erase(fd);
    const int closed = PosixFileSystem::Close(fd);
    return written < 0 ? written : closed;
}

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
    int fd;
    if (path == StandardName) {
        const bool writing = (flags & O_ACCMODE) != O_RDONLY;
        fd = fcntl(writing ? STDOUT_FILENO : STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return -errno;
    } else {
        fd = PosixFileSystem::Open(path, flags, mode);
        if (fd < 0)
            return fd;
    }
    blocks_[fd] = Block{};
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

int CliFileSystem::Close(int fd)
{
    blocks_.erase(fd);
    return PosixFileSystem::Close(fd);
}

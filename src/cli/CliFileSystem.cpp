/*
 * Puts a 64 KiB block between a LineFile's small reads and the POSIX read call, and opens the name
 * "-" as a duplicate of standard input or output. Open registers an empty block for each new
 * descriptor. Read refills that block only once it has been fully handed out, and Close drops it
 * before closing the descriptor.
 */
#include "CliFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t BlockSize = 1 << 16;

// The shell's standard input or output, as a descriptor of our own.
FileResult<int> StandardCopy(int flags)
{
    // Any access mode other than read-only, O_RDWR included, picks standard output.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // The duplicate gets close-on-exec, and closing it later leaves the shell's own descriptor 0
    // or 1 open.
    const int fd = fcntl(writing ? STDOUT_FILENO : STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return FileError::System(errno);
    return fd;
}
} // namespace

FileResult<int> CliFileSystem::Open(const std::string &path, int flags, mode_t mode)
{
    const FileResult<int> fd = path == StandardName ? StandardCopy(flags) : PosixFileSystem::Open(path, flags, mode);
    if (fd)
        blocks_[fd.Value()] = Block{};
    return fd;
}

FileResult<std::size_t> CliFileSystem::Read(int fd, char *buffer, std::size_t size)
{
    Block &block = blocks_[fd];
    if (block.position == block.bytes.size()) {
        block.bytes.resize(BlockSize);
        const FileResult<std::size_t> count = PosixFileSystem::Read(fd, block.bytes.data(), BlockSize);
        // A failed read leaves an empty block, so the next call asks the system again; an error or
        // end of file (count 0) is passed back unchanged.
        block.bytes.resize(count ? count.Value() : 0);
        block.position = 0;
        if (!count || count.Value() == 0)
            return count;
    }
    // E.g. a 100-byte block at position 60 and a request of 64 hands out 40 bytes; the rest comes
    // after the next refill.
    const std::size_t part = std::min(size, block.bytes.size() - block.position);
    std::memcpy(buffer, block.bytes.data() + block.position, part);
    block.position += part;
    return part;
}

FileResult<> CliFileSystem::Close(int fd)
{
    blocks_.erase(fd);
    return PosixFileSystem::Close(fd);
}

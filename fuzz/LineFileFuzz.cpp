// Feeds arbitrary bytes to LineFile as a file and checks the lines it reads
// against a separate model of the reading rules, then writes them back and
// checks the bytes. The file lives in memory behind the system-call seam, so
// the real buffer and refill code runs at full speed.
#include "linefile/LineFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace {
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        __builtin_trap();
    }
}

// Files in memory. Reads may be capped to make short reads like a pipe's.
class MemoryFileSystem : public FileSystem
{
public:
    std::map<std::string, std::string> files;
    int reads = 0;
    std::vector<std::size_t> writeSizes;
    bool shortReads = false;

    FileResult<int> Open(const std::string &path, int flags, mode_t) override
    {
        if ((flags & O_TMPFILE) == O_TMPFILE)
            return FileError::System(EOPNOTSUPP); // so that saves go through a named temporary file
        const bool exists = files.count(path) != 0;
        if (exists && (flags & O_CREAT) && (flags & O_EXCL))
            return FileError::System(EEXIST);
        if (!exists && !(flags & O_CREAT))
            return FileError::System(ENOENT);
        files[path];
        const int fd = nextFd_++;
        open_[fd] = Handle{path, 0};
        return fd;
    }

    FileResult<std::size_t> Read(int fd, char *buffer, std::size_t size) override
    {
        Handle &handle = open_.at(fd);
        const std::string &content = files.at(handle.path);
        ++reads;
        static const std::size_t caps[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 127, 128};
        if (shortReads)
            size = std::min(size, caps[static_cast<std::size_t>(reads) % std::size(caps)]);
        const std::size_t count = std::min(size, content.size() - handle.offset);
        content.copy(buffer, count, handle.offset);
        handle.offset += count;
        return count;
    }

    FileResult<std::size_t> ReadAt(int, char *, std::size_t, off_t) override { return FileError::System(EIO); }

    FileResult<std::size_t> Write(int fd, const char *data, std::size_t size) override
    {
        Handle &handle = open_.at(fd);
        files.at(handle.path).append(data, size);
        writeSizes.push_back(size);
        return size;
    }

    FileResult<> Close(int fd) override
    {
        if (open_.erase(fd) == 1)
            return {};
        return FileError::System(EBADF);
    }

    FileResult<struct stat> FileStatus(int fd) override
    {
        if (open_.count(fd) == 0)
            return FileError::System(EBADF);
        return RegularFile();
    }

    FileResult<std::size_t> WriteAt(int, const char *, std::size_t, off_t) override { return FileError::System(EIO); }
    FileResult<struct stat> PathStatus(const std::string &) override { return FileError::System(ENOENT); }
    FileResult<struct stat> LinkStatus(const std::string &path) override
    {
        if (files.count(path) == 0)
            return FileError::System(ENOENT);
        return RegularFile();
    }
    FileResult<std::string> ReadLink(const std::string &) override { return FileError::System(EINVAL); }
    FileResult<> Lock(int, bool) override { return {}; }
    FileResult<> SetBlocking(int) override { return {}; }
    FileResult<> Truncate(int, off_t) override { return FileError::System(EIO); }
    FileResult<> Reserve(int, off_t) override { return FileError::System(EIO); }
    FileResult<> Sync(int) override { return {}; }
    FileResult<> ChangeMode(int, mode_t) override { return {}; }
    FileResult<> ChangeOwner(int, uid_t, gid_t) override { return {}; }
    FileResult<> CopyAttributes(int, int) override { return {}; }
    FileResult<> LinkOpenFile(int, const std::string &) override { return FileError::System(EIO); }
    FileResult<> Await(int, bool, int) override { return {}; }
    FileResult<> Rename(const std::string &from, const std::string &to, Renaming how) override
    {
        if (files.count(from) == 0 || (how == Renaming::Exchange && files.count(to) == 0))
            return FileError::System(ENOENT);
        if (how == Renaming::NoReplace && files.count(to) == 1)
            return FileError::System(EEXIST);
        if (how == Renaming::Exchange) {
            std::swap(files[from], files[to]);
            return {};
        }
        files[to] = files[from];
        files.erase(from);
        return {};
    }
    FileResult<std::vector<std::string>> FolderNames(const std::string &) override
    {
        return std::vector<std::string>();
    }
    FileResult<> Remove(const std::string &path) override
    {
        if (files.erase(path) == 1)
            return {};
        return FileError::System(ENOENT);
    }
    FileResult<std::string> ResolvePath(const std::string &path) override { return path; }

private:
    static struct stat RegularFile()
    {
        struct stat status = {};
        status.st_mode = S_IFREG | 0644;
        status.st_nlink = 1;
        return status;
    }

    struct Handle
    {
        std::string path;
        std::size_t offset;
    };
    std::map<int, Handle> open_;
    int nextFd_ = 3;
};

// The reading rules stated another way: the data ends at the first Ctrl-Z;
// CR LF and a lone CR are each one line end; a line end at the very end of
// the data closes the last line and opens no other. Reading always gives at
// least one line, empty for no data.
std::vector<std::string> ModelLines(const std::string &input)
{
    const std::string data = input.substr(0, input.find('\x1A'));
    std::string ends; // every line end as a single CR
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' && i > 0 && data[i - 1] == '\r')
            continue;
        ends += data[i];
    }
    std::vector<std::string> lines(1);
    for (const char c : ends) {
        if (c == '\r')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    if (!ends.empty() && ends.back() == '\r')
        lines.pop_back();
    return lines;
}

// Reads the lines as the load command does, asking AtEnd twice each time.
std::vector<std::string> ReadAll(MemoryFileSystem &system, const std::string &input)
{
    system.files["/mem/input"] = input;
    LineFile file(system);
    file.AssignName("/mem/input");
    file.OpenForReading();
    std::vector<std::string> lines;
    for (;;) {
        lines.push_back(file.ReadLine());
        Check(lines.size() <= input.size() + 1, "more lines than bytes");
        const bool end = file.AtEnd();
        Check(file.AtEnd() == end, "AtEnd changed without reading");
        if (end)
            break;
    }
    const int reads = system.reads;
    Check(file.ReadLine().empty(), "a line after the end");
    Check(file.AtEnd(), "the end went away");
    Check(system.reads == reads, "the system was asked again after the end");
    file.CloseFile();
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(bytes), size);
    const std::vector<std::string> expected = ModelLines(input);
    try {
        MemoryFileSystem whole;
        Check(ReadAll(whole, input) == expected, "lines differ from the model (whole buffers)");
        // One read per buffer up to the one holding the Ctrl-Z, or up to the
        // end of the file and one more that finds it.
        const std::size_t ctrlZ = input.find('\x1A');
        const std::size_t wantedReads = ctrlZ != std::string::npos
                                            ? ctrlZ / LineFile::BufferSize + 1
                                            : (size + LineFile::BufferSize - 1) / LineFile::BufferSize + 1;
        Check(static_cast<std::size_t>(whole.reads) == wantedReads, "number of read calls");

        MemoryFileSystem pipeLike;
        pipeLike.shortReads = true;
        Check(ReadAll(pipeLike, input) == expected, "lines differ from the model (short reads)");

        // Written back: each line and CR LF, in whole buffers and the rest at the close.
        MemoryFileSystem output;
        LineFile file(output);
        file.AssignName("/mem/output");
        file.OpenForWriting();
        std::string written;
        for (const std::string &line : expected) {
            file.WriteLine(line);
            written += line + "\r\n";
        }
        file.CloseFile();
        Check(output.files.size() == 1 && output.files.count("/mem/output") == 1, "files left after the save");
        Check(output.files["/mem/output"] == written, "bytes written");
        const std::size_t buffer = LineFile::BufferSize;
        Check(output.writeSizes.size() == (written.size() + buffer - 1) / buffer, "number of write calls");
        for (std::size_t i = 0; i + 1 < output.writeSizes.size(); ++i)
            Check(output.writeSizes[i] == buffer, "a write call of less than a whole buffer");
    } catch (const EInOutError &error) {
        std::fprintf(stderr, "unexpected I/O error %d\n", error.Code());
        __builtin_trap();
    }
    return 0;
}

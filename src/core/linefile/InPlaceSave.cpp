#include "linefile/InPlaceSave.h"

#include "linefile/Checksum.h"
#include "linefile/FilesBeside.h"
#include "linefile/TargetPath.h"
#include "linefile/Termination.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace {
constexpr std::size_t CopyChunk = 64 * 1024;
}

FileResult<> InPlaceSave::Commit(FileDescriptor &target, const std::string &path)
{
    const int fd = target.Get();
    const FileResult<struct stat> old = system_.FileStatus(fd);
    if (!old)
        return old.Error();
    if (!StillNamed(system_, fd, path))
        return FileError::Reason::InUse;
    // The old content, read through a descriptor of its own on the same file.
    const FileResult<int> reader =
        system_.Open("/proc/self/fd/" + std::to_string(fd), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (!reader)
        return reader.Error();
    FileDescriptor oldContent(system_, reader.Value());
    FileDescriptor backup;
    std::string backupPath;
    if (const FileResult<> made = MakeBackup(path, reader.Value(), backup, backupPath); !made)
        return made;
    // A full disk is to stop the save before the old content is touched.
    const FileResult<> reserved = system_.Reserve(fd, static_cast<off_t>(content_.size()));
    FileResult<> result = reserved || NotProvided(reserved.Error()) ? FileResult<>() : reserved;
    const bool touched = result.Ok();
    if (touched)
        result = WriteContent(fd);
    // The name may have been given to another file while this one was written.
    if (result && !StillNamed(system_, fd, path))
        result = FileError::Reason::InUse;
    // A backup that could not be put back stays where it is, for the user.
    if (result || !touched || Restore(fd, backup.Get(), old.Value().st_size))
        system_.Remove(backupPath);
    // Saved once the new content is synced: the close has nothing more to report.
    target.Close();
    return result;
}

// A copy of the old content beside the file where its folder takes one,
// else in the user's runtime folder or the temporary folder. It gets its
// name only once it is complete and synced; the name carries the checksum
// of the new content, so that a file that has it shows a finished save.
FileResult<> InPlaceSave::MakeBackup(const std::string &target, int oldContent, FileDescriptor &backup,
                                     std::string &path)
{
    const FilesBeside files(system_, target);
    const std::string suffix = "." + std::to_string(PosixChecksum(content_)) + ".bak";
    std::vector<std::pair<std::string, const char *>> places = {{FolderOf(target), "."}};
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char *folder = std::getenv(variable);
        if (folder != nullptr && *folder == '/')
            places.emplace_back(folder, "");
    }
    places.emplace_back("/tmp", "");

    FileResult<> result = FileError::System(EACCES);
    for (const auto &[folder, prefix] : places) {
        const FileResult<int> fd = files.Create(folder, prefix, 0600, path);
        if (!fd) {
            result = fd.Error();
            continue;
        }
        backup = FileDescriptor(system_, fd.Value());
        result = Copy(oldContent, fd.Value());
        if (result)
            result = Synced(system_, fd.Value());
        if (result)
            result = files.GiveName(fd.Value(), path, folder, prefix, suffix);
        if (result) {
            SyncFolder(system_, folder);
            return {};
        }
        backup.Close();
        if (!path.empty())
            system_.Remove(path);
    }
    path.clear();
    return result;
}

FileResult<> InPlaceSave::Copy(int from, int to)
{
    std::vector<char> chunk(CopyChunk);
    for (off_t offset = 0;;) {
        const FileResult<std::size_t> got = system_.ReadAt(from, chunk.data(), chunk.size(), offset);
        if (!got)
            return got.Error();
        if (got.Value() == 0)
            return {};
        const FileResult<std::size_t> written = system_.WriteAt(to, chunk.data(), got.Value(), offset);
        if (!written)
            return written.Error();
        if (written.Value() != got.Value())
            return FileError::Reason::ShortWrite;
        offset += static_cast<off_t>(got.Value());
    }
}

FileResult<> InPlaceSave::WriteContent(int fd)
{
    for (std::size_t offset = 0; offset < content_.size(); offset += CopyChunk) {
        if (TerminationPending())
            return FileError::System(ECANCELED);
        const std::size_t size = std::min(CopyChunk, content_.size() - offset);
        const FileResult<std::size_t> written =
            system_.WriteAt(fd, content_.data() + offset, size, static_cast<off_t>(offset));
        if (!written)
            return written.Error();
        if (written.Value() != size)
            return FileError::Reason::ShortWrite;
    }
    if (const FileResult<> truncated = system_.Truncate(fd, static_cast<off_t>(content_.size())); !truncated)
        return truncated;
    return Synced(system_, fd);
}

FileResult<> InPlaceSave::Restore(int fd, int backup, off_t size)
{
    if (const FileResult<> copied = Copy(backup, fd); !copied)
        return copied;
    if (const FileResult<> truncated = system_.Truncate(fd, size); !truncated)
        return truncated;
    return Synced(system_, fd);
}

#include "linefile/ReplacementFile.h"

#include "linefile/FilesBeside.h"
#include "linefile/TargetPath.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>

namespace {
constexpr std::size_t ReadChunk = 64 * 1024;
}

FileResult<> ReplacementFile::Create(const std::string &target, mode_t mode)
{
    target_ = target;
    const FileResult<int> fd = FilesBeside(system_, target_).Create(FolderOf(target_), ".", mode, name_);
    if (!fd)
        return fd.Error();
    file_ = FileDescriptor(system_, fd.Value());
    return {};
}

// Owner and group first, as a change of them clears the setgid bit.
bool ReplacementFile::MadeLike(int targetFd, const struct stat &status)
{
    const int fd = file_.Get();
    const FileResult<struct stat> made = system_.FileStatus(fd);
    if (!made)
        return false;
    if ((made.Value().st_uid != status.st_uid || made.Value().st_gid != status.st_gid) &&
        !system_.ChangeOwner(fd, status.st_uid, status.st_gid))
        return false;
    if (!system_.CopyAttributes(targetFd, fd) || !system_.ChangeMode(fd, status.st_mode & 07777))
        return false;
    // The system may drop what it does not allow (setgid for a foreign group) without failing.
    const FileResult<struct stat> after = system_.FileStatus(fd);
    return after && after.Value().st_uid == status.st_uid && after.Value().st_gid == status.st_gid &&
           (after.Value().st_mode & 07777) == (status.st_mode & 07777);
}

FileResult<std::size_t> ReplacementFile::Write(const char *data, std::size_t size)
{
    return system_.Write(file_.Get(), data, size);
}

FileResult<> ReplacementFile::Finish()
{
    const int fd = file_.Get();
    if (const FileResult<> synced = Synced(system_, fd); !synced)
        return synced;
    // A name in the folder for the moment of the rename.
    if (name_.empty()) {
        const FileResult<> named =
            FilesBeside(system_, target_).GiveName(fd, name_, FolderOf(target_), ".", UnfinishedSuffix);
        if (!named)
            return named;
    }
    // A file that did not close cleanly is not trusted to replace the target.
    return file_.Close();
}

// The swap, rather than a rename over the target, makes whatever another
// program may have put under the name meanwhile come out instead of the
// target, and go back.
FileResult<> ReplacementFile::ExchangeWith(int targetFd)
{
    const FileResult<> exchanged = system_.Rename(name_, target_, FileSystem::Renaming::Exchange);
    if (!exchanged && NotProvided(exchanged.Error())) {
        // No exchange on this file system: between the last check and the
        // rename another program's file could still be replaced.
        const FileResult<> renamed = system_.Rename(name_, target_, FileSystem::Renaming::Replace);
        if (renamed)
            name_.clear();
        return renamed;
    }
    if (!exchanged)
        return exchanged;
    // name_ now names what stood under the target's name.
    const FileResult<struct stat> open = system_.FileStatus(targetFd);
    const FileResult<struct stat> out = open ? system_.LinkStatus(name_) : open;
    if (!out || !SameFile(open.Value(), out.Value())) {
        // Should the swap back fail, the other file keeps the unfinished
        // file's name and must not be removed with it.
        if (!system_.Rename(name_, target_, FileSystem::Renaming::Exchange))
            name_.clear();
        return FileError::Reason::InUse;
    }
    system_.Remove(name_);
    name_.clear();
    return {};
}

// A file that did not exist takes the name only while nobody else has made one.
FileResult<> ReplacementFile::TakeNewName()
{
    FileResult<> renamed = system_.Rename(name_, target_, FileSystem::Renaming::NoReplace);
    if (renamed.FailedWith(EEXIST))
        return FileError::Reason::InUse;
    if (!renamed && NotProvided(renamed.Error()))
        renamed = system_.Rename(name_, target_, FileSystem::Renaming::Replace);
    if (renamed)
        name_.clear();
    return renamed;
}

FileResult<std::string> ReplacementFile::ReadBack()
{
    const FileResult<int> fd = system_.Open(name_, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (!fd)
        return fd.Error();
    FileDescriptor file(system_, fd.Value());
    std::string content;
    std::vector<char> chunk(ReadChunk);
    for (;;) {
        const FileResult<std::size_t> got = system_.Read(fd.Value(), chunk.data(), chunk.size());
        if (!got)
            return got.Error();
        if (got.Value() == 0)
            return content;
        content.append(chunk.data(), got.Value());
    }
}

void ReplacementFile::Abandon()
{
    file_.Close();
    if (!name_.empty())
        system_.Remove(name_);
    name_.clear();
    target_.clear();
}

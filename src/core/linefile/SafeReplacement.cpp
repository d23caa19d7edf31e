#include "linefile/SafeReplacement.h"

#include "linefile/FilesBeside.h"
#include "linefile/TargetPath.h"

#include <cerrno>

#include <fcntl.h>

namespace {
// A folder that takes no new file from this user, or has no room for one.
bool FolderRefuses(const FileError &error)
{
    const int e = error.Errno();
    return e == EACCES || e == EPERM || e == EROFS || e == ENAMETOOLONG || e == ENOSPC || e == EDQUOT;
}
} // namespace

FileResult<> SafeReplacement::Start(const std::string &name, SaveMode mode)
{
    Abandon();
    const FileResult<> begun = Begin(name, mode);
    if (!begun)
        Abandon();
    else
        running_.emplace();
    return begun;
}

FileResult<> SafeReplacement::Begin(const std::string &name, SaveMode mode)
{
    if (!NamesAFile(name))
        return FileError::Reason::NoSuchPath;
    // Without O_NONBLOCK the open of a FIFO would wait for a reader.
    const FileResult<int> fd = system_.Open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd.FailedWith(ENOENT) && mode == SaveMode::Replace)
        return BeginNewFile(name);
    if (!fd)
        return fd.Error();
    target_ = FileDescriptor(system_, fd.Value());
    const FileResult<struct stat> found = system_.FileStatus(fd.Value());
    if (!found)
        return found.Error();
    const struct stat &status = found.Value();

    const bool stream = S_ISFIFO(status.st_mode) || (mode == SaveMode::Stream && S_ISREG(status.st_mode));
    if (S_ISCHR(status.st_mode) || stream) {
        kind_ = S_ISCHR(status.st_mode) ? Kind::Device : Kind::Stream;
        if (streamWait_ != NoStreamWaitLimit)
            return {}; // stays non-blocking: Write waits in Await, for a limited time
        return system_.SetBlocking(fd.Value());
    }
    if (!S_ISREG(status.st_mode))
        return FileError::Reason::NotOpenForOutput; // a block device or anything else that is no stream of text

    // Any other failure of the lock means that the file system keeps no locks.
    if (const FileResult<> locked = system_.Lock(fd.Value(), true);
        locked.FailedWith(EAGAIN) || locked.FailedWith(EACCES))
        return FileError::Reason::InUse;
    if ((status.st_mode & 0222) == 0)
        return FileError::System(EACCES);
    if (const FileResult<> resolved = Resolve(name); !resolved)
        return resolved;
    // The name may have been made to point elsewhere since the open.
    if (!StillNamed(system_, fd.Value(), finalPath_))
        return FileError::Reason::InUse;

    FilesBeside(system_, finalPath_).RemoveLeftovers();
    kind_ = Kind::InPlace;
    if (status.st_nlink > 1)
        return {}; // the other links would keep the old content
    if (const FileResult<> created = replacement_.Create(finalPath_, 0600); !created)
        return FolderRefuses(created.Error()) ? FileResult<>() : created;
    if (!replacement_.MadeLike(fd.Value(), status)) {
        replacement_.Abandon();
        return {};
    }
    kind_ = Kind::Replace;
    return {};
}

// A missing file, or a symbolic link to one: made at the end of the save.
FileResult<> SafeReplacement::BeginNewFile(const std::string &name)
{
    if (const FileResult<> resolved = Resolve(name); !resolved)
        return resolved;
    FilesBeside(system_, finalPath_).RemoveLeftovers();
    if (const FileResult<> created = replacement_.Create(finalPath_, 0666); !created)
        return created;
    kind_ = Kind::Replace;
    return {};
}

FileResult<> SafeReplacement::Resolve(const std::string &name)
{
    const FileResult<std::string> path = ResolveTarget(system_, name);
    if (!path)
        return path.Error();
    finalPath_ = path.Value();
    return {};
}

FileResult<std::size_t> SafeReplacement::Write(const char *data, std::size_t size)
{
    if (TerminationPending())
        return FileError::System(ECANCELED);
    switch (kind_) {
    case Kind::InPlace:
        inPlace_.Append(data, size);
        return size;
    case Kind::Replace:
        return replacement_.Write(data, size);
    case Kind::Stream:
    case Kind::Device:
        return WriteStream(data, size);
    default:
        return system_.Write(target_.Get(), data, size);
    }
}

// All of it, waiting at most the wait limit each time the partner takes
// nothing; once the partner has let that pass, the rest of the save fails at once.
FileResult<std::size_t> SafeReplacement::WriteStream(const char *data, std::size_t size)
{
    if (partnerIdle_)
        return FileError::System(ETIMEDOUT);
    std::size_t done = 0;
    while (done < size) {
        const FileResult<std::size_t> written = system_.Write(target_.Get(), data + done, size - done);
        if (!written && !written.FailedWith(EAGAIN))
            return written;
        if (written && written.Value() > 0)
            done += written.Value();
        else if (streamWait_ == NoStreamWaitLimit)
            break; // a blocking write that took nothing: the caller sees the short count
        if (done < size) {
            const FileResult<> ready = system_.Await(target_.Get(), true, streamWait_);
            partnerIdle_ = ready.FailedWith(ETIMEDOUT);
            if (!ready)
                return ready.Error();
        }
    }
    return done;
}

FileResult<> SafeReplacement::Commit()
{
    FileResult<> result;
    switch (kind_) {
    case Kind::None:
        result = FileError::Reason::NotOpen;
        break;
    case Kind::Stream:
    case Kind::Device:
        result = target_.Close();
        break;
    case Kind::Replace:
        result = CommitReplacement();
        break;
    case Kind::InPlace:
        result = CommitInPlace();
        break;
    }
    Abandon(); // what is left after success is nothing to undo
    return result;
}

FileResult<> SafeReplacement::CommitReplacement()
{
    if (const FileResult<> finished = replacement_.Finish(); !finished)
        return finished;
    if (TerminationPending())
        return FileError::System(ECANCELED);
    FileResult<> named;
    if (!target_) {
        named = replacement_.TakeNewName();
    } else {
        if (!StillNamed(system_, target_.Get(), finalPath_))
            return FileError::Reason::InUse;
        named = replacement_.ExchangeWith(target_.Get());
        if (named.FailedWith(EBUSY)) {
            // The name cannot be replaced (a file bind-mounted on its own):
            // the content goes into the file itself.
            FileResult<std::string> content = replacement_.ReadBack();
            replacement_.Abandon();
            if (!content)
                return content.Error();
            inPlace_.Replace(std::move(content.Value()));
            return CommitInPlace();
        }
    }
    if (!named)
        return named;
    // Saved: the new content was synced before it took the name, and the
    // old file's descriptor has nothing more to report.
    SyncFolder(system_, FolderOf(finalPath_));
    target_.Close();
    return {};
}

FileResult<> SafeReplacement::CommitInPlace()
{
    return inPlace_.Commit(target_, finalPath_);
}

void SafeReplacement::Abandon()
{
    replacement_.Abandon();
    target_.Close();
    finalPath_.clear();
    inPlace_.Clear();
    kind_ = Kind::None;
    partnerIdle_ = false;
    running_.reset(); // last: it may end the program
}

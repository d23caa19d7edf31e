#include "linefile/LineFile.h"

#include "linefile/TargetPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = 26;
constexpr int End = CtrlZ; // the end of the file looks like a Ctrl-Z
} // namespace

LineFile::LineFile() : LineFile(DefaultFileSystem())
{}

LineFile::LineFile(FileSystem &system) : system_(system), output_(system)
{}

LineFile::~LineFile()
{
    Abandon();
}

void LineFile::SetStreamWaitLimit(int milliseconds)
{
    streamWait_ = milliseconds;
    output_.SetStreamWaitLimit(milliseconds);
}

void LineFile::AssignName(std::string name)
{
    Abandon();
    name_ = std::move(name);
}

void LineFile::OpenForReading()
{
    StartReading();
    EndStep();
}

void LineFile::OpenForWriting(SaveMode mode)
{
    StartWriting(mode);
    EndStep();
}

std::string LineFile::ReadLine()
{
    std::string line = NextLine();
    EndStep();
    return line;
}

bool LineFile::AtEnd()
{
    const bool end = NextIsEnd();
    EndStep();
    return end;
}

void LineFile::WriteLine(std::string_view line)
{
    AppendLine(line);
    EndStep();
}

void LineFile::CloseFile()
{
    Finish();
    EndStep();
}

// Nothing stays open or half-saved after a failed step: otherwise its lock
// would keep the file from being opened again until the program ends.
void LineFile::EndStep()
{
    if (!failure_)
        return;
    const FileError error = *failure_;
    failure_.reset();
    Abandon();
    throw EInOutError(InOutCodeOf(error));
}

// A later failure in the same step replaces an earlier one: the last is reported.
void LineFile::Fail(const FileError &error)
{
    failure_ = error;
}

// Closes whatever is open without completing it: a save that has not reached
// its end leaves the target as it was. Errors are of no interest here.
void LineFile::Abandon()
{
    input_.Close();
    output_.Abandon();
    state_ = State::Closed;
    inputAwaited_ = false;
    writeOutPerLine_ = false;
    endReached_ = false;
    bytesRead_ = 0;
    position_ = 0;
    fill_ = 0;
}

// A missing file in an existing folder, or a path that leads nowhere.
FileError LineFile::OpenFailure(const FileError &error) const
{
    if (!error.IsErrno(ENOENT))
        return error;
    const FileResult<struct stat> folder = system_.PathStatus(FolderOf(name_));
    return folder && S_ISDIR(folder.Value().st_mode) ? error : FileError::Reason::NoSuchPath;
}

void LineFile::StartReading()
{
    Abandon();
    if (!NamesAFile(name_)) {
        Fail(FileError::Reason::NoSuchPath);
        return;
    }
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const FileResult<int> opened = system_.Open(name_, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (!opened) {
        Fail(OpenFailure(opened.Error()));
        return;
    }
    const int fd = opened.Value();
    input_ = FileDescriptor(system_, fd);
    const FileResult<struct stat> found = system_.FileStatus(fd);
    if (!found) {
        Fail(found.Error());
        return;
    }
    const struct stat &status = found.Value();
    if (S_ISDIR(status.st_mode)) {
        Fail(FileError::System(EISDIR));
        return;
    }
    // A FIFO's reads wait for its writer's data (in ReadPart when the wait is
    // limited), and one without a writer reads as empty; a device such as a
    // terminal gives what it has now.
    inputAwaited_ = S_ISFIFO(status.st_mode) && streamWait_ != NoStreamWaitLimit;
    if (const FileResult<> result = S_ISCHR(status.st_mode) || inputAwaited_ ? FileResult<>() : system_.SetBlocking(fd);
        !result) {
        Fail(result.Error());
        return;
    }
    if (S_ISREG(status.st_mode)) {
        // Any other failure of the lock means that the file system keeps no locks.
        if (const FileResult<> result = system_.Lock(fd, false);
            result.FailedWith(EAGAIN) || result.FailedWith(EACCES)) {
            Fail(FileError::Reason::InUse);
            return;
        }
    }
    state_ = State::Reading;
}

void LineFile::StartWriting(SaveMode mode)
{
    Abandon();
    if (const FileResult<> started = output_.Start(name_, mode); !started) {
        Fail(started.Error());
        return;
    }
    writeOutPerLine_ = output_.IsCharacterDevice();
    state_ = State::Writing;
}

void LineFile::Finish()
{
    if (state_ == State::Closed) {
        Fail(FileError::Reason::NotOpen);
        return;
    }
    if (state_ == State::Writing) {
        WriteOut();
        if (failure_)
            return;
        if (const FileResult<> committed = output_.Commit(); !committed)
            Fail(committed.Error());
    } else if (const FileResult<> closed = input_.Close(); !closed) {
        Fail(closed.Error());
    }
    Abandon();
}

bool LineFile::Refill()
{
    position_ = 0;
    fill_ = ReadPart(buffer_.data(), buffer_.size());
    return fill_ > 0;
}

// One read of the file; 0 from the end of the file on, and after a failure.
std::size_t LineFile::ReadPart(char *buffer, std::size_t size)
{
    if (endReached_)
        return 0;
    FileResult<std::size_t> count = system_.Read(input_.Get(), buffer, size);
    while (count.FailedWith(EAGAIN) && inputAwaited_) {
        const FileResult<> ready = system_.Await(input_.Get(), false, streamWait_);
        count = ready ? system_.Read(input_.Get(), buffer, size) : ready.Error();
    }
    if (count.FailedWith(EAGAIN))
        count = std::size_t{0}; // a device with nothing more to give now
    if (count)
        bytesRead_ += count.Value();
    if (!count || count.Value() == 0 || bytesRead_ > readLimit_) {
        // A failed read ends the reading, too: the step fails and the file is dropped.
        if (!count)
            Fail(count.Error());
        else if (count.Value() > 0)
            Fail(FileError::System(EFBIG)); // over the read limit
        endReached_ = true;
        return 0;
    }
    return count.Value();
}

int LineFile::PeekByte()
{
    if (position_ == fill_ && !Refill())
        return End;
    return static_cast<unsigned char>(buffer_[position_]);
}

std::string LineFile::NextLine()
{
    std::string line;
    if (state_ != State::Reading) {
        Fail(FileError::Reason::NotOpenForInput);
        return line;
    }
    for (;;) {
        if (position_ == fill_ && !Refill())
            return line;
        const char *begin = buffer_.data() + position_;
        const char *end = buffer_.data() + fill_;
        const char *stop = std::find_if(begin, end, [](char c) { return c == CarriageReturn || c == CtrlZ; });
        line.append(begin, stop);
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop != end)
            break;
    }
    if (buffer_[position_] == CtrlZ)
        return line;
    ++position_;
    if (PeekByte() == LineFeed)
        ++position_;
    return line;
}

bool LineFile::NextIsEnd()
{
    if (state_ != State::Reading) {
        Fail(FileError::Reason::NotOpenForInput);
        return true;
    }
    return PeekByte() == End;
}

void LineFile::AppendLine(std::string_view line)
{
    if (state_ != State::Writing) {
        Fail(FileError::Reason::NotOpenForOutput);
        return;
    }
    Put(line.data(), line.size());
    Put("\r\n", 2);
    if (writeOutPerLine_)
        WriteOut();
}

void LineFile::Put(const char *data, std::size_t size)
{
    while (size > 0) {
        const std::size_t part = std::min(size, buffer_.size() - position_);
        std::memcpy(buffer_.data() + position_, data, part);
        position_ += part;
        data += part;
        size -= part;
        if (position_ == buffer_.size())
            WriteOut();
    }
}

// The waiting bytes go in one call; if it fails they are lost and the step
// goes on, so that the last failure is the one reported.
void LineFile::WriteOut()
{
    if (position_ == 0)
        return;
    const std::size_t count = position_;
    position_ = 0;
    Send(buffer_.data(), count);
}

void LineFile::Send(const char *data, std::size_t size)
{
    const FileResult<std::size_t> written = output_.Write(data, size);
    if (!written)
        Fail(written.Error());
    else if (written.Value() != size)
        Fail(FileError::Reason::ShortWrite);
}

std::size_t LineFile::ReadBytes(char *buffer, std::size_t size)
{
    const std::size_t count = NextBytes(buffer, size);
    EndStep();
    return count;
}

void LineFile::WriteBytes(std::string_view bytes)
{
    AppendBytes(bytes);
    EndStep();
}

std::size_t LineFile::NextBytes(char *buffer, std::size_t size)
{
    if (state_ != State::Reading) {
        Fail(FileError::Reason::NotOpenForInput);
        return 0;
    }
    if (position_ == fill_)
        return ReadPart(buffer, size);
    // What a line read left in the buffer comes first.
    const std::size_t part = std::min(size, fill_ - position_);
    std::memcpy(buffer, buffer_.data() + position_, part);
    position_ += part;
    return part;
}

void LineFile::AppendBytes(std::string_view bytes)
{
    if (state_ != State::Writing) {
        Fail(FileError::Reason::NotOpenForOutput);
        return;
    }
    if (bytes.size() < buffer_.size()) {
        Put(bytes.data(), bytes.size());
    } else {
        // A large piece goes in one call of its own, after what waits.
        WriteOut();
        Send(bytes.data(), bytes.size());
    }
    if (writeOutPerLine_)
        WriteOut();
}

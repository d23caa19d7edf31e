#include "linefile/LineFile.h"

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
    if (PendingInOutCode() != 0)
        Abandon();
    RaisePendingInOutError();
}

void LineFile::Fail(int code)
{
    RecordInOutFailure(code);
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

int LineFile::OpenFailureCode(int error) const
{
    if (error != ENOENT)
        return InOutCodeFromErrno(error);
    // A missing file in an existing folder, or a path that leads nowhere.
    const std::size_t slash = name_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name_.substr(0, slash);
    struct stat status = {};
    if (system_.PathStatus(folder, status) == 0 && S_ISDIR(status.st_mode))
        return InOutCode::FileNotFound;
    return InOutCode::PathNotFound;
}

void LineFile::StartReading()
{
    Abandon();
    // The system would see the name only up to a NUL, which is another file;
    // a name ending in "/" names a folder, never a file.
    if (name_.empty() || name_.back() == '/' || name_.find('\0') != std::string::npos) {
        Fail(InOutCode::PathNotFound);
        return;
    }
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = system_.Open(name_, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        Fail(OpenFailureCode(-fd));
        return;
    }
    input_ = FileDescriptor(system_, fd);
    struct stat status = {};
    if (const int result = system_.FileStatus(fd, status); result < 0) {
        Fail(InOutCodeFromErrno(-result));
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        Fail(InOutCode::AccessDenied);
        return;
    }
    // A FIFO's reads wait for its writer's data (in ReadPart when the wait is
    // limited), and one without a writer reads as empty; a device such as a
    // terminal gives what it has now.
    inputAwaited_ = S_ISFIFO(status.st_mode) && streamWait_ != NoStreamWaitLimit;
    if (const int result = S_ISCHR(status.st_mode) || inputAwaited_ ? 0 : system_.SetBlocking(fd); result < 0) {
        Fail(InOutCodeFromErrno(-result));
        return;
    }
    if (S_ISREG(status.st_mode)) {
        // Any other failure of the lock means that the file system keeps no locks.
        if (const int result = system_.Lock(fd, false); result == -EAGAIN || result == -EACCES) {
            Fail(InOutCode::SharingViolation);
            return;
        }
    }
    state_ = State::Reading;
}

void LineFile::StartWriting(SaveMode mode)
{
    Abandon();
    if (const int code = output_.Start(name_, mode); code != 0) {
        Fail(code);
        return;
    }
    writeOutPerLine_ = output_.IsCharacterDevice();
    state_ = State::Writing;
}

void LineFile::Finish()
{
    if (state_ == State::Closed) {
        Fail(InOutCode::FileNotOpen);
        return;
    }
    if (state_ == State::Writing) {
        WriteOut();
        if (PendingInOutCode() != 0)
            return;
        if (const int code = output_.Commit(); code != 0)
            Fail(code);
    } else if (const int result = input_.Close(); result < 0) {
        Fail(InOutCodeFromErrno(-result));
    }
    Abandon();
}

bool LineFile::Refill()
{
    position_ = 0;
    fill_ = 0;
    const long count = ReadPart(buffer_.data(), buffer_.size());
    if (count <= 0)
        return false;
    fill_ = static_cast<std::size_t>(count);
    return true;
}

// One read of the file; 0 from the end of the file on, and after a failure.
long LineFile::ReadPart(char *buffer, std::size_t size)
{
    if (endReached_)
        return 0;
    long count = system_.Read(input_.Get(), buffer, size);
    while (count == -EAGAIN && inputAwaited_) {
        const int ready = system_.Await(input_.Get(), false, streamWait_);
        count = ready < 0 ? ready : system_.Read(input_.Get(), buffer, size);
    }
    if (count == -EAGAIN)
        count = 0; // a device with nothing more to give now
    if (count > 0)
        bytesRead_ += static_cast<std::uint64_t>(count);
    if (count <= 0 || bytesRead_ > readLimit_) {
        // A failed read ends the reading, too: the step fails and the file is dropped.
        if (count < 0)
            Fail(InOutCodeFromErrno(static_cast<int>(-count)));
        else if (count > 0)
            Fail(InOutCode::FileTooLarge);
        endReached_ = true;
        return 0;
    }
    return count;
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
        Fail(InOutCode::NotOpenForInput);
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
        Fail(InOutCode::NotOpenForInput);
        return true;
    }
    return PeekByte() == End;
}

void LineFile::AppendLine(std::string_view line)
{
    if (state_ != State::Writing) {
        Fail(InOutCode::NotOpenForOutput);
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
    const long written = output_.Write(data, size);
    if (written < 0)
        Fail(InOutCodeFromErrno(static_cast<int>(-written)));
    else if (static_cast<std::size_t>(written) != size)
        Fail(InOutCode::WriteFault);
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
        Fail(InOutCode::NotOpenForInput);
        return 0;
    }
    if (position_ == fill_)
        return static_cast<std::size_t>(ReadPart(buffer, size));
    // What a line read left in the buffer comes first.
    const std::size_t part = std::min(size, fill_ - position_);
    std::memcpy(buffer, buffer_.data() + position_, part);
    position_ += part;
    return part;
}

void LineFile::AppendBytes(std::string_view bytes)
{
    if (state_ != State::Writing) {
        Fail(InOutCode::NotOpenForOutput);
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

#pragma once

#include "linefile/FileDescriptor.h"
#include "linefile/FileSystem.h"
#include "linefile/InOutError.h"
#include "linefile/SafeReplacement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A text file read or written line by line through a 128-byte buffer.
//
// Written, every line is its bytes and then CR LF; zero lines make an empty
// file. Read, a line ends at CR LF or at a lone CR, a lone LF is an ordinary
// character, Ctrl-Z (26) ends the data and is never consumed, the end of the
// file ends the last line, and every other byte, NUL and TAB included, passes
// unchanged. Lines are raw bytes of any length, but no more than ReadLimit
// bytes (or the limit set) are read from one file: beyond that the read fails
// with code 223.
//
// Every operation is one step: when something failed during it, the file is
// closed (an unfinished save is dropped and the file saved over stays as it
// was), the variable is Closed and EInOutError is thrown with the code.
//
// Opens share like this: a reader lets others read, a writer lets nobody else
// in, and either fails with code 32 when it would break another's terms. The
// locks hold between processes. No open waits: a FIFO without a writer reads
// as empty, one without a reader fails to open for writing with code 233.
// With a stream wait limit, a read of a FIFO and a write of a FIFO or a
// character device wait no longer than that for the partner, and then fail
// with code 121; without one they wait as long as it takes.
// How a save reaches its target is SafeReplacement's.
class LineFile
{
public:
    enum class State { Closed, Reading, Writing };

    static constexpr std::size_t BufferSize = 128;
    // More than a pane can sensibly hold (64 MiB); it also stops an endless
    // source such as /dev/zero.
    static constexpr std::uint64_t ReadLimit = std::uint64_t{64} << 20;
    static constexpr std::uint64_t NoReadLimit = UINT64_MAX;

    static constexpr int NoStreamWaitLimit = SafeReplacement::NoStreamWaitLimit;

    LineFile();
    // Runs on the given system calls; the system must outlive the file.
    explicit LineFile(FileSystem &system);
    ~LineFile();

    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;

    // Sets the name, handed to the system unchanged, and makes the variable
    // Closed. Never fails; a file still open is dropped as after a failure.
    void AssignName(std::string name);

    // Opens the named file, which must exist; state Reading. A file still
    // open is dropped first, as by AssignName.
    void OpenForReading();
    // Opens the named file for writing, created if missing; state Writing.
    // Whatever the file held is replaced at CloseFile. A file still open is
    // dropped first, as by AssignName. As a stream (see SafeReplacement), the
    // file must exist and is written where it stands instead.
    void OpenForWriting(SaveMode mode = SaveMode::Replace);

    // The next line without its line end, which is consumed; "" at the end
    // of the data.
    std::string ReadLine();
    // True when a Ctrl-Z or the end of the file comes next; consumes nothing.
    bool AtEnd();

    // Appends the bytes of the line and CR LF.
    void WriteLine(std::string_view line);

    // Writes out what waits in the buffer and closes; state Closed. A save
    // takes effect here.
    void CloseFile();

    // Raw bytes, for a reader or writer with line conventions of its own
    // that never holds a whole file (the command line).
    //
    // The most bytes read from one file before the read fails with code 223;
    // ReadLimit until set.
    void SetReadLimit(std::uint64_t limit) { readLimit_ = limit; }
    // Up to size bytes as they stand in the file, line ends and Ctrl-Z
    // included; 0 at the end of the file.
    std::size_t ReadBytes(char *buffer, std::size_t size);
    // Appends the bytes as they are, with no line end.
    void WriteBytes(std::string_view bytes);

    // How long, in milliseconds, a FIFO's partner may keep a read or write
    // waiting (see above); for the files opened after. NoStreamWaitLimit until set.
    void SetStreamWaitLimit(int milliseconds);

    State GetState() const { return state_; }
    const std::string &Name() const { return name_; }

private:
    // What the public steps do, without the examination that ends them.
    void StartReading();
    void StartWriting(SaveMode mode);
    std::string NextLine();
    bool NextIsEnd();
    void AppendLine(std::string_view line);
    void Finish();
    std::size_t NextBytes(char *buffer, std::size_t size);
    void AppendBytes(std::string_view bytes);

    void EndStep();
    void Fail(const FileError &error);
    void Abandon();

    FileError OpenFailure(const FileError &error) const;
    bool Refill();
    std::size_t ReadPart(char *buffer, std::size_t size);
    int PeekByte();
    void Put(const char *data, std::size_t size);
    void WriteOut();
    void Send(const char *data, std::size_t size);

    FileSystem &system_;
    std::string name_;
    State state_ = State::Closed;

    std::optional<FileError> failure_; // of the step under way

    FileDescriptor input_;   // the file read
    SafeReplacement output_; // the file written
    int streamWait_ = NoStreamWaitLimit;
    bool inputAwaited_ = false; // a FIFO read without blocking, its waits limited
    bool writeOutPerLine_ = false;
    bool endReached_ = false;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t readLimit_ = ReadLimit;

    std::array<char, BufferSize> buffer_{};
    std::size_t position_ = 0; // next byte to read, or bytes waiting to be written
    std::size_t fill_ = 0;     // valid bytes when reading
};

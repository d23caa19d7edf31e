#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

// Why a step of the file layer failed: the errno of a failing system call, or
// one of the layer's own reasons, which no system call gives. The error box's
// codes are made from it only where a LineFile reports the failure.
class FileError
{
public:
    enum class Reason {
        System,           // Errno() says what
        NoSuchPath,       // the name leads to no folder, or names no file at all
        InUse,            // another holds the file, or the name now stands for another file
        NotOpen,          // the step needs an open file
        NotOpenForInput,  // a read of a file that is not being read
        NotOpenForOutput, // a write of a file that is not being written, or that cannot be
        ShortWrite,       // the system took fewer bytes than it was given
    };

    // A failed system call's errno, which is never 0.
    static FileError System(int error)
    {
        assert(error != 0);
        return FileError(Reason::System, error);
    }
    FileError(Reason reason) : FileError(reason, 0) { assert(reason != Reason::System); }

    Reason Why() const { return reason_; }
    // The errno of a failed system call; 0 for the layer's own reasons.
    int Errno() const { return errno_; }
    // A failed system call's, with that errno; never one of the own reasons.
    bool IsErrno(int error) const { return reason_ == Reason::System && errno_ == error; }

private:
    FileError(Reason reason, int error) : reason_(reason), errno_(error) {}

    Reason reason_;
    int errno_;
};

// The value of a step of the file layer, or the FileError it failed with.
template <typename T = void>
class FileResult
{
public:
    FileResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    FileResult(FileError error) : state_(std::in_place_index<1>, error) {}
    FileResult(FileError::Reason reason) : FileResult(FileError(reason)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    // Only of a result that is Ok.
    const T &Value() const { return std::get<0>(state_); }
    T &Value() { return std::get<0>(state_); }
    // Only of a result that is not Ok.
    const FileError &Error() const { return std::get<1>(state_); }
    // A failure of a system call with that errno.
    bool FailedWith(int error) const { return !Ok() && Error().IsErrno(error); }

private:
    std::variant<T, FileError> state_;
};

// A step that gives nothing but success or its failure; success unless given one.
template <>
class FileResult<void>
{
public:
    FileResult() = default;
    FileResult(FileError error) : error_(error) {}
    FileResult(FileError::Reason reason) : error_(FileError(reason)) {}

    bool Ok() const { return !error_; }
    explicit operator bool() const { return Ok(); }
    const FileError &Error() const { return *error_; }
    bool FailedWith(int error) const { return !Ok() && Error().IsErrno(error); }

private:
    std::optional<FileError> error_;
};

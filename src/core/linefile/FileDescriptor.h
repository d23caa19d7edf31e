#pragma once

#include "linefile/FileSystem.h"

#include <utility>

// Owns one open descriptor of a FileSystem and closes it exactly once: by
// Close, which reports the result, or else when it goes. -1 when empty.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    FileDescriptor(FileSystem &system, int fd) : system_(&system), fd_(fd) {}
    ~FileDescriptor() { Close(); }

    FileDescriptor(FileDescriptor &&other) noexcept : system_(other.system_), fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other) {
            Close();
            system_ = other.system_;
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // The close's result; the descriptor is gone either way.
    FileResult<> Close()
    {
        if (fd_ < 0)
            return {};
        return system_->Close(std::exchange(fd_, -1));
    }

private:
    FileSystem *system_ = nullptr;
    int fd_ = -1;
};

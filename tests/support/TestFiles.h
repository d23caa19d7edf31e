#pragma once

#include <string>

// A fresh folder for one test, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file's whole content; throws std::runtime_error when it cannot be read.
std::string ReadBytes(const std::string &path);
// Makes bytes the file's whole content; throws when that fails.
void WriteBytes(const std::string &path, const std::string &bytes);

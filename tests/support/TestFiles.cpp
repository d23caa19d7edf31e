/*
 * Scratch folders and whole-file byte I/O for the tests. A TempFolder makes a unique directory
 * under TMPDIR or /tmp. When destroyed, it removes the directory with all it holds, first giving
 * back the owner permissions that tests took away. ReadBytes and WriteBytes move a file's whole
 * content in binary mode and throw std::runtime_error on failure.
 */
#include "TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the trailing XXXXXX in place, so the
    // pattern must be a writable string.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ririvavur-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // Tests take write permission away from folders; give it back so that
    // everything can go, also for a user other than root.
    std::error_code ignored;
    // Errors go into `ignored` instead of being thrown, because an exception leaving a destructor
    // would end the program.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Symlinked directories are skipped, so no folder outside this one has its permissions
        // changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The iterator does not visit the top folder itself, so it gets its permissions here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write catches a failed open as well as a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

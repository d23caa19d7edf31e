#pragma once

#include <string>

// A file's whole content; throws std::runtime_error when it cannot be read.
std::string ReadBytes(const std::string &path);
// Makes bytes the file's whole content; throws when that fails.
void WriteBytes(const std::string &path, const std::string &bytes);

#pragma once

#include <string>

// A file's whole content; empty when it cannot be read.
std::string ReadBytes(const std::string &path);
// Makes bytes the file's whole content.
void WriteBytes(const std::string &path, const std::string &bytes);

#pragma once

#include <string>

// The text that the error box shows for an exception's message: a period is
// appended when the last byte sorts after '.', so "!", "-", a space or a line
// break end the text as they are, while a letter, a digit, '?', ':' or any
// non-ASCII character gets one. UTF-8 gives the same answer as an 8-bit code
// page here, because every non-ASCII character ends in a byte above 127.
std::string ErrorBoxText(std::string message);

#pragma once

#include <ostream>

// "--help" and "--version" are answered on `out` without a window; every
// other argument is ignored. True when the program has answered and ends.
bool AnswerCommandLine(int argc, const char *const *argv, std::ostream &out);

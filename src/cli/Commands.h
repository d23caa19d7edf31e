#pragma once

#include "Options.h"

#include <string>

// Runs the command of the options and gives the exit status; a failure is
// thrown as a Failure.
int RunCommand(const Options &options, const std::string &program);

#pragma once

#include "TestFiles.h"

#include <string>
#include <vector>

// Runs ririvavur-cli as its users do, in a session of its own without a
// terminal, with RIRIVAVUR_CODEWORT only when given.
struct CliResult
{
    int status = -1; // the exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
    long peakMemoryKb = 0; // the most resident memory the program had
};

struct CliRun
{
    std::vector<std::string> arguments;
    const char *keyword = nullptr; // RIRIVAVUR_CODEWORT, unset when null
    std::string input = {};        // standard input
    std::string inputFile = {};    // standard input from this file instead
    std::string outputFile = {};   // standard output appended to this file instead
    bool unprivileged = false;     // run as nobody when the test runs as root
};

CliResult RunCli(const CliRun &run);

// The path of the program under test.
const char *CliPath();

/*
 * Runs the program under test as a child process: standard input comes from a file in a temporary
 * folder or from a given file, and standard output and error go to files there. The parent then
 * reads back the exit status, the peak memory and the captured text. The child sets up its
 * descriptors, drops root if asked, sets or clears the keyword variable and then execs.
 */
#include "CliRunner.h"

#include "FileTestSupport.h"
#include "TestFiles.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

const char *CliPath()
{
    return RIRIVAVUR_CLI;
}

CliResult RunCli(const CliRun &run)
{
    // The folder must outlive the child, because the stream files are read back before the folder
    // goes away at return.
    const TempFolder streams;
    const std::string inPath = streams / "in", outPath = streams / "out", errPath = streams / "err";
    WriteBytes(inPath, run.input);

    const pid_t child = fork();
    if (child == 0) {
        setsid(); // no controlling terminal: nobody to ask for a keyword
        const int in = open(run.inputFile.empty() ? inPath.c_str() : run.inputFile.c_str(), O_RDONLY);
        // A given output file is opened without O_CREAT and appended to, so it must already exist,
        // and result.out then stays empty.
        const int out = run.outputFile.empty() ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                               : open(run.outputFile.c_str(), O_WRONLY | O_APPEND);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Exit code 126 keeps a failure to drop root apart from 127, which marks a failed execv.
        if (run.unprivileged && !BecomeNobodyIfRoot())
            _exit(126);
        if (run.keyword)
            setenv("RIRIVAVUR_CODEWORT", run.keyword, 1);
        else
            unsetenv("RIRIVAVUR_CODEWORT");
        std::vector<char *> argv{const_cast<char *>(CliPath())};
        for (const std::string &argument : run.arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(CliPath(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    CliResult result;
    // A child killed by a signal gives -1, as CliResult documents.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakMemoryKb = usage.ru_maxrss;
    result.out = run.outputFile.empty() ? ReadBytes(outPath) : "";
    result.err = ReadBytes(errPath);
    return result;
}

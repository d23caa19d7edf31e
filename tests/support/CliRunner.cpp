#include "CliRunner.h"

#include "TestFiles.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

const char *CliPath()
{
    return RIRIVAVUR_CLI;
}

CliResult RunCli(const CliRun &run)
{
    const TempFolder streams;
    const std::string inPath = streams / "in", outPath = streams / "out", errPath = streams / "err";
    WriteBytes(inPath, run.input);

    const pid_t child = fork();
    if (child == 0) {
        setsid(); // no controlling terminal: nobody to ask for a keyword
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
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
    waitpid(child, &status, 0);
    CliResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
}

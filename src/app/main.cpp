#include "CommandLine.h"
#include "GraphicalSession.h"
#include "TForm1.h"
#include "linefile/Termination.h"

#include <csignal>
#include <iostream>

int main(int argc, char **argv)
{
    if (AnswerCommandLine(argc, argv, std::cout))
        return 0;
    // SIGTERM, SIGHUP and SIGINT wait for a running save to end cleanly.
    HoldTerminationDuringSaves();
    // A save to a pipe whose reader has gone must fail as an I/O error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    const auto application = StartApplicationOrExit(argc, argv);
    TForm1 Form1;
    Form1.show();
    return application->Run();
}

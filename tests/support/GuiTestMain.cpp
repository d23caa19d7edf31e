#include "TApplication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    // As in the program's main(): a save to a pipe whose reader has gone fails as an I/O error.
    std::signal(SIGPIPE, SIG_IGN);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

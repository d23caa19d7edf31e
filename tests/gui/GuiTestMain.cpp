/*
 * Starts the GUI tests with gtest's flags removed first, on the offscreen platform unless
 * QT_QPA_PLATFORM is already set.
 */
#include "platform/TApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

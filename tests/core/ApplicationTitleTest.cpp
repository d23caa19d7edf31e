#include "core/ApplicationTitle.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase
{
    const char *path;
    const char *title;
};

class ApplicationTitleTest : public testing::TestWithParam<TitleCase>
{
};

TEST_P(ApplicationTitleTest, FileNameBeforeFirstPeriodLoweredAfterFirstCharacter)
{
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationTitleTest,
    testing::Values(TitleCase{"/opt/tools/KEY.TOOL", "Key"},
                    TitleCase{"/usr/local/bin/demo", "demo"},
                    TitleCase{"/usr/bin/RIRIVAVUR", "Ririvavur"},
                    TitleCase{"/usr/bin/ririvavur", "ririvavur"},
                    TitleCase{"/home/a.b/PROG", "Prog"},       // periods in folders do not count
                    TitleCase{"relative/MyApp.bin.exe", "Myapp"},
                    TitleCase{"NoFolder", "Nofolder"},
                    TitleCase{"/opt/.HIDDEN", ""},
                    TitleCase{"/opt/x", "x"},
                    TitleCase{"/opt/\xC3\x84RGER\xC3\x96", "\xC3\x84rger\xC3\xB6"},  // ÄRGERÖ -> Ärgerö
                    TitleCase{"/opt/A\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8\xC3\x97", // AŠŒŽŸ×
                              "A\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF\xC3\x97"},    // Ašœžÿ×
                    TitleCase{"/opt/\xC3\x96L", "\xC3\x96l"}));                  // the first keeps its case

} // namespace

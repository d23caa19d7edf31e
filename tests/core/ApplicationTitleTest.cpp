/*
 * Checks ApplicationTitle on a table of paths: each path must give its last component, cut at its
 * first period, with every character after the first lowered and the first left as it is. For
 * example, "relative/MyApp.bin.exe" drops the folder, is cut to "MyApp" and is lowered to "Myapp".
 * A name that starts with a period is cut to nothing. Periods in folder names are ignored.
 * Two-byte characters after the first position are lowered too.
 */
#include "ApplicationTitle.h"
#include "NamedRows.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. Name only labels the row; the assertion reads path and title alone.
struct TitleCase
{
    const char *Name;
    const char *path;
    const char *title;
};

// Empty fixture; it exists so that TEST_P can take TitleCase rows as parameters.
class ApplicationTitleTest : public testing::TestWithParam<TitleCase>
{
};

TEST_P(ApplicationTitleTest, FileNameBeforeFirstPeriodLoweredAfterFirstCharacter)
{
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title);
}

// The rows cover single-character names, a first small letter that stays small, and multibyte text
// whose first character keeps its case while later ones are lowered.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitleTest,
                         testing::Values(TitleCase{"ExtensionCut", "/opt/tools/KEY.TOOL", "Key"},
                                         TitleCase{"SmallLettersStay", "/usr/local/bin/demo", "demo"},
                                         TitleCase{"CapitalsLoweredAfterTheFirst", "/usr/bin/RIRIVAVUR", "Ririvavur"},
                                         TitleCase{"FirstSmallLetterStaysSmall", "/usr/bin/ririvavur", "ririvavur"},
                                         TitleCase{"PeriodsInFoldersDoNotCount", "/home/a.b/PROG", "Prog"},
                                         TitleCase{"CutAtTheFirstPeriod", "relative/MyApp.bin.exe", "Myapp"},
                                         TitleCase{"NoFolder", "NoFolder", "Nofolder"},
                                         TitleCase{"LeadingPeriodLeavesNothing", "/opt/.HIDDEN", ""},
                                         TitleCase{"OneCharacter", "/opt/x", "x"},
                                         TitleCase{"UmlautsLowered", "/opt/\xC3\x84RGER\xC3\x96",
                                                   "\xC3\x84rger\xC3\xB6"}, // ÄRGERÖ -> Ärgerö
                                         TitleCase{"Windows1252CapitalsLowered",
                                                   "/opt/A\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8\xC3\x97", // AŠŒŽŸ×
                                                   "A\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF\xC3\x97"},     // Ašœžÿ×
                                         TitleCase{"FirstUmlautKeepsItsCase", "/opt/\xC3\x96L", "\xC3\x96l"}),
                         NameOfRow());

} // namespace

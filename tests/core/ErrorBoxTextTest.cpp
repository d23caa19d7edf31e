#include "core/ErrorBoxText.h"

#include <gtest/gtest.h>

namespace {

struct PeriodCase
{
    std::string message;
    std::string shown;
};

class ErrorBoxTextTest : public testing::TestWithParam<PeriodCase>
{
};

TEST_P(ErrorBoxTextTest, PeriodOnlyAfterCharactersSortingAfterPeriod)
{
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(PeriodCase{"Datei nicht gefunden", "Datei nicht gefunden."},
                    PeriodCase{"E/A-Fehler 112", "E/A-Fehler 112."},
                    PeriodCase{"Schon fertig.", "Schon fertig."},
                    PeriodCase{"Achtung!", "Achtung!"},
                    PeriodCase{"Zeile\n", "Zeile\n"},
                    PeriodCase{"Zeile\r", "Zeile\r"},
                    PeriodCase{"Leerzeichen ", "Leerzeichen "},
                    PeriodCase{"Strich-", "Strich-"},
                    PeriodCase{"Komma,", "Komma,"},
                    PeriodCase{"Klammer)", "Klammer)"},
                    PeriodCase{"Schr\xC3\xA4g/", "Schr\xC3\xA4g/."},   // '/' is 47
                    PeriodCase{"Wirklich?", "Wirklich?."},
                    PeriodCase{"Pfad:", "Pfad:."},
                    PeriodCase{"Gr\xC3\xB6\xC3\x9F", "Gr\xC3\xB6\xC3\x9F."},  // ends in ß
                    PeriodCase{"", ""}));

} // namespace

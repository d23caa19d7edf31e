/*
 * Checks ErrorBoxText on a table of messages. A period is appended only when the last byte has a
 * code above 46, the code of '.'. So letters, digits, '/', '?', ':' and a final byte above 127 get
 * one. Messages ending in '.', '!', '-', ',', ')', a space, CR or LF stay unchanged, and so does
 * an empty one.
 */
#include "ErrorBoxText.h"
#include "NamedRows.h"

#include <gtest/gtest.h>

namespace {

// The std::string fields let messages hold any bytes. Name only labels the row.
struct PeriodCase
{
    const char *Name;
    std::string message;
    std::string shown;
};

// Empty fixture so that TEST_P can take PeriodCase rows.
class ErrorBoxTextTest : public testing::TestWithParam<PeriodCase>
{
};

TEST_P(ErrorBoxTextTest, PeriodOnlyAfterCharactersSortingAfterPeriod)
{
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// For example, "Pfad:" ends in ':' (58), which is above 46, so "Pfad:." is shown. "Strich-" ends
// in '-' (45) and is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(PeriodCase{"AfterALetter", "Datei nicht gefunden", "Datei nicht gefunden."},
                    PeriodCase{"AfterADigit", "E/A-Fehler 112", "E/A-Fehler 112."},
                    PeriodCase{"NotAfterAPeriod", "Schon fertig.", "Schon fertig."},
                    PeriodCase{"NotAfterExclamationMark", "Achtung!", "Achtung!"},
                    PeriodCase{"NotAfterLineFeed", "Zeile\n", "Zeile\n"},
                    PeriodCase{"NotAfterCarriageReturn", "Zeile\r", "Zeile\r"},
                    PeriodCase{"NotAfterSpace", "Leerzeichen ", "Leerzeichen "},
                    PeriodCase{"NotAfterHyphen", "Strich-", "Strich-"}, PeriodCase{"NotAfterComma", "Komma,", "Komma,"},
                    PeriodCase{"NotAfterParenthesis", "Klammer)", "Klammer)"},
                    PeriodCase{"AfterSlashWhichSortsAfterPeriod", "Schr\xC3\xA4g/", "Schr\xC3\xA4g/."}, // '/' is 47
                    PeriodCase{"AfterQuestionMark", "Wirklich?", "Wirklich?."},
                    PeriodCase{"AfterColon", "Pfad:", "Pfad:."},
                    PeriodCase{"AfterANonAsciiLetter", "Gr\xC3\xB6\xC3\x9F", "Gr\xC3\xB6\xC3\x9F."}, // ends in ß
                    PeriodCase{"NotAfterNothing", "", ""}),
    NameOfRow());

} // namespace

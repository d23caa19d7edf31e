// The table-driven line breaking against Qt's own, line by line, over cipher
// text, prose and awkward lines, at the pane's font and others, narrow and
// wide; and the lines it leaves to Qt.

#include "GuiTestSupport.h"

#include "ParagraphWrapper.h"
#include "TableWrapper.h"

#include <QTextLayout>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Qt's own display lines of one line, a fresh layout of it as a paragraph.
std::vector<int> QtsLengths(const QString &line, const QFont &font, const QTextOption &option, qreal width)
{
    QTextLayout layout(line, font);
    layout.setTextOption(option);
    std::vector<int> lengths;
    layout.beginLayout();
    for (QTextLine display = layout.createLine(); display.isValid(); display = layout.createLine()) {
        display.setLineWidth(width);
        lengths.push_back(display.textLength());
    }
    layout.endLayout();
    return lengths;
}

// Lines of every kind the tables know, from a fixed seed: words of capitals
// and umlauts (some wider than any line), runs of spaces, spaces at either
// end, punctuation inside and between words, empty lines.
std::vector<QString> KnownLines()
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF");
    const QString punctuation = QStringLiteral(".,;:!?-'\"()");
    const std::vector<QString> prose = {
        QStringLiteral("DER SCHATZ LIEGT IM WALD, NICHT AM HAUS."),
        QStringLiteral("\"WO?\" FRAGTE ER. (NIEMAND WUSSTE ES.) K\u00C4SE-BROT; T\u00DCR: AUF!"),
        QStringLiteral("AVAWAYATLTLYPAFAVATAVYWA TA VA YA LT FA PA"),
        QStringLiteral("  ZWEI  VORNE UND DREI HINTEN   "),
        QStringLiteral("F\u00DCR GR\u00D6SSE STRASSE \u00DFTRASSE"),
        QString(),
        QStringLiteral(" "),
        QStringLiteral("                                                                    "),
    };
    std::vector<QString> lines(prose);
    std::mt19937 random(20240607);
    const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int n = 0; n < 1500; ++n) {
        QString line;
        const int words = pick(4) == 0 ? pick(60) : pick(12);
        for (int w = 0; w < words; ++w) {
            const int length = pick(25) == 0 ? 20 + pick(80) : 1 + pick(10);
            for (int i = 0; i < length; ++i)
                line += pick(12) == 0 ? punctuation[pick(punctuation.size())] : letters[pick(letters.size())];
            if (pick(6) == 0)
                line += punctuation[pick(punctuation.size())];
            line += QString(pick(8) == 0 ? 2 + pick(12) : 1, u' ');
        }
        if (pick(3) == 0)
            line.chop(1); // most lines end in a word, some in spaces
        if (pick(8) == 0)
            line.prepend(QString(1 + pick(4), u' '));
        lines.push_back(line.left(1024));
    }
    return lines;
}

struct Font
{
    const char *name;
    QFont font;
};

std::vector<Font> Fonts(const QFont &paneFont)
{
    QFont serif("DejaVu Serif");
    serif.setPixelSize(17);
    QFont large("Liberation Sans", 23);
    QFont withoutKerning = paneFont;
    withoutKerning.setKerning(false);
    return {{"the pane's", paneFont},
            {"DejaVu Serif 17 px", serif},
            {"Liberation Sans 23 pt", large},
            {"the pane's without kerning", withoutKerning}};
}

// Widths from less than one letter to more than any line, whole and not.
const std::vector<qreal> kWidths = {0.5, 7, 13.3, 41, 96, 180.75, 333, 611, 1e9};

class TableWrapperTest : public ShownPaneTest
{
protected:
    QFont PaneFont() const { return QFont(memo.document()->defaultFont(), memo.viewport()); }
    QTextOption PaneOption() const { return memo.document()->defaultTextOption(); }
};

TEST_F(TableWrapperTest, BreaksEveryLineItKnowsAsQtDoes)
{
    const std::vector<QString> lines = KnownLines();
    for (const Font &font : Fonts(PaneFont())) {
        for (qreal width : kWidths) {
            SCOPED_TRACE(std::string(font.name) + " at width " + std::to_string(width));
            const TableWrapper tables(font.font, PaneOption(), width);
            ASSERT_TRUE(tables.Usable());
            int wrong = 0;
            for (const QString &line : lines) {
                std::vector<int> lengths;
                ASSERT_TRUE(tables.Wrap(line, lengths)) << line.toStdString();
                const std::vector<int> qts = QtsLengths(line, font.font, PaneOption(), width);
                if (lengths != qts && ++wrong <= 3)
                    ADD_FAILURE() << "\"" << line.toStdString() << "\"";
                EXPECT_EQ(lengths, qts);
            }
        }
    }
}

// ParagraphWrapper breaks a long line a window at a time, the tables
// breaking each window they know: still Qt's lines of the whole line.
TEST_F(TableWrapperTest, LongLinesOfCapitalsWrapAsQtWrapsThemWhole)
{
    QString prose;
    for (const QString &line : KnownLines()) {
        if (prose.size() > 6000)
            break;
        prose += line + u' ';
    }
    const std::vector<std::pair<const char *, QString>> rows = {
        {"prose", prose},
        {"one letter, no break opportunity", QString(3000, u'A')},
        {"a run without break opportunities across windows", QString(700, u'W') + QString(1500, u'\u00C4') + " DA"},
    };
    for (qreal width : {41., 333.}) {
        for (const auto &[what, line] : rows) {
            SCOPED_TRACE(std::string(what) + " at width " + std::to_string(width));
            ParagraphWrapper wrapper(PaneFont(), PaneOption(), width);
            EXPECT_EQ(wrapper.Wrap(line), QtsLengths(line, PaneFont(), PaneOption(), width));
        }
    }
}

// Kerned pairs are what makes a table of single widths wrong: the test above
// sees them only if the pane's font kerns capitals.
TEST_F(TableWrapperTest, ThePanesFontKernsCapitals)
{
    const auto advance = [this](const QString &text) {
        QTextLayout layout(text, PaneFont());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e6);
        const qreal width = line.horizontalAdvance();
        layout.endLayout();
        return width;
    };
    EXPECT_LT(advance("AVAV"), 2 * (advance("A") + advance("V")));
}

TEST_F(TableWrapperTest, LeavesToQtWhatItDoesNotKnow)
{
    const QTextOption option = PaneOption();
    struct Row
    {
        const char *what;
        QString line;
    };
    const std::vector<Row> rows = {
        {"a small letter", "DER schatz"},
        {"a digit", "IM JAHR 1999"},
        {"a tab", "DER\tSCHATZ"},
        {"a letter with an accent", QStringLiteral("CAF\u00C9 AU LAIT")},
        {"a no-break space", QStringLiteral("DER\u00A0SCHATZ")},
        {"a soft hyphen", QStringLiteral("SCHATZ\u00ADKARTE")},
        {"a line longer than the tables were checked on", QString(1025, u'A')},
    };
    const TableWrapper tables(PaneFont(), option, 120);
    ASSERT_TRUE(tables.Usable());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<int> lengths = {7};
        EXPECT_FALSE(tables.Wrap(row.line, lengths));
        EXPECT_EQ(lengths, std::vector<int>{7}) << "appends nothing";
        // ParagraphWrapper then breaks it with Qt.
        ParagraphWrapper wrapper(PaneFont(), option, 120);
        EXPECT_EQ(wrapper.Wrap(row.line), QtsLengths(row.line, PaneFont(), option, 120));
    }

    for (const auto flag : {QTextOption::IncludeTrailingSpaces, QTextOption::ShowTabsAndSpaces}) {
        QTextOption shown = option;
        shown.setFlags(flag);
        EXPECT_FALSE(TableWrapper(PaneFont(), shown, 120).Usable()) << flag;
    }
    for (const auto mode : {QTextOption::WrapAnywhere, QTextOption::WordWrap, QTextOption::NoWrap}) {
        QTextOption other = option;
        other.setWrapMode(mode);
        EXPECT_FALSE(TableWrapper(PaneFont(), other, 120).Usable()) << mode;
    }
}

} // namespace

// A pane whose lines are joined into paragraphs, against the same text with a
// paragraph for each line, as typing leaves it: the pane's lines and what
// leaves it are the same in both.

#include "GuiTestSupport.h"

#include "PaneCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const Lines kLines = {"Ein Satz mit W\xF6rtern, die umbrechen: Stra\xDF"
                      "e, K\xE4se, Br\xFC"
                      "cke und noch ein paar W\xF6rter mehr.",
                      "",
                      "kurz",
                      "zwei  Leerzeichen, dann.Punkt",
                      "   ",
                      "\tTab",
                      "",
                      "wort-wort ende ",
                      std::string(80, 'x'),
                      "letzte Zeile"};

class JoinedLinesTest : public ShownPaneTest
{
protected:
    void SetUp() override
    {
        ShownPaneTest::SetUp();
        separate.resize(memo.size());
        separate.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&separate));
        Fill();
    }

    // The lines joined in memo, one paragraph each in separate.
    void Fill()
    {
        std::string bytes;
        for (const std::string &line : kLines)
            bytes += line + "\r\n";
        SetPaneBytes(memo, bytes);
        JoinLines(memo, static_cast<int>(kLines.size()) + 1);
        SetPaneBytes(separate, bytes);
        ASSERT_EQ(memo.document()->blockCount(), 1) << "the lines are joined";
        ASSERT_EQ(PaneBytes(memo), bytes);
    }

    TMemo separate;
};

TEST_F(JoinedLinesTest, LinesCountAndReadAsParagraphs)
{
    EXPECT_EQ(memo.Lines.Count(), separate.Lines.Count());
    EXPECT_EQ(memo.Lines.GetAll(), separate.Lines.GetAll());
    EXPECT_GT(memo.Lines.Count(), static_cast<int>(kLines.size()));
    for (int i = 0; i < memo.Lines.Count(); ++i)
        EXPECT_EQ(memo.Lines.Get(i).find('\r'), std::string::npos) << "line " << i;
}

TEST_F(JoinedLinesTest, CopyAndCutGiveRealLineBreaks)
{
    memo.setFocus();
    memo.selectAll();
    memo.copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    EXPECT_FALSE(copied->text().contains(QChar::LineSeparator));
    EXPECT_EQ(copied->text().count(u'\n'), static_cast<int>(kLines.size()));

    // Cut in the middle of the joined lines and pasted back in.
    QTextCursor cursor(memo.document());
    cursor.setPosition(static_cast<int>(kLines[0].size()) - 3);
    cursor.setPosition(static_cast<int>(kLines[0].size() + kLines[1].size() + kLines[2].size()) + 6,
                       QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    memo.cut();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hr.\n\nkurz\nzwe");
    memo.paste();
    EXPECT_EQ(memo.Lines.GetAll(), separate.Lines.GetAll());
}

} // namespace

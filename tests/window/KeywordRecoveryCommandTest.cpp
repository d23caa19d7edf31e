// "Codewort ermitteln" in the right pane's context menu.

#include "GuiTestSupport.h"

#include "Cipher.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// About 500 characters of German; the pane wraps its long lines.
const std::string kGermanText =
    "Im Herbst fahren wir jedes Jahr an die See, wo der Wind \374ber die D\374nen weht und die "
    "M\xF6wen laut \374ber dem Hafen schreien. Am ersten Abend gehen wir immer zum alten Leuchtturm "
    "und schauen zu, wie die Fischer mit ihren Booten heimkehren.\r\n"
    "Meine Gro\xDFmutter erz\xE4hlt dann Geschichten von fr\374her, als sie selbst noch ein Kind war "
    "und mit ihrem Bruder am Strand nach Muscheln suchte. Wir h\xF6ren ihr gerne zu, bis es dunkel "
    "wird und die Lichter der Stadt angehen.";

std::string Folded(std::string text)
{
    FoldToUpper(text);
    return text;
}

// The characters of the text, folded, without its line breaks.
std::string FoldedCharacters()
{
    std::string text = kGermanText;
    text.erase(text.find("\r\n"), 2);
    return Folded(text);
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string joined;
    for (const std::string &line : lines)
        joined += line;
    return joined;
}

class KeywordRecoveryTest : public testing::Test
{
protected:
    void Encrypt(const QString &keyword)
    {
        SetPaneBytes(*form->Memo1, kGermanText);
        form->Edit1->setText(keyword);
        form->Button8->click();
        form->Button3->click();
    }

    QAction *MenuEntry()
    {
        std::unique_ptr<QMenu> menu(form->Memo2->CreateContextMenu());
        const auto entries = menu->actions();
        return entries.isEmpty() ? nullptr : entries.back();
    }

    ShownForm form;
};

TEST_F(KeywordRecoveryTest, TheRightPaneOnlyHasTheEntryAfterItsStandardOnes)
{
    std::unique_ptr<QMenu> menu(form->Memo2->CreateContextMenu());
    const auto entries = menu->actions();
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries.back()->text(), "Codewort ermitteln");
    EXPECT_TRUE(entries[entries.size() - 2]->isSeparator());
    EXPECT_FALSE(entries.front()->text().isEmpty()); // Qt's own entries come first

    std::unique_ptr<QMenu> left(form->Memo1->CreateContextMenu());
    for (QAction *entry : left->actions())
        EXPECT_NE(entry->text(), "Codewort ermitteln");

    // A right click shows that menu.
    QWidget *area = form->Memo2->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area, &click);
    auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->actions().back()->text(), "Codewort ermitteln");
    shown->close();
}

TEST_F(KeywordRecoveryTest, PutsTheKeywordIntoTheFieldAndCallsForEnter)
{
    Encrypt("Nordsee");
    const std::string plain = PaneBytes(*form->Memo1);
    const std::string cipher = PaneBytes(*form->Memo2);
    form->Edit1->setText("falsch");
    form->Button8->click();
    ASSERT_TRUE(form->Button3->isEnabled());

    MenuEntry()->trigger();
    EXPECT_EQ(form->Edit1->text(), "NORDSEE");
    EXPECT_FALSE(form->Button3->isEnabled());
    EXPECT_FALSE(form->Button4->isEnabled());
    EXPECT_EQ(PaneBytes(*form->Memo1), plain); // nothing else changes
    EXPECT_EQ(PaneBytes(*form->Memo2), cipher);

    form->Button8->click();
    form->Button4->click();
    EXPECT_EQ(Joined(form->Memo1->Lines.GetAll()), FoldedCharacters());
}

TEST_F(KeywordRecoveryTest, LeavesTheFieldWithoutALetterToGoBy)
{
    SetPaneBytes(*form->Memo2, "1234 \xC4\xD6\xDC!");
    form->Edit1->setText("ALT");
    MenuEntry()->trigger();
    EXPECT_EQ(form->Edit1->text(), "ALT");
}

} // namespace

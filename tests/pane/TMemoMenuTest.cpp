/*
 * Checks the pane's context menu: which keys open it from the keyboard, where it appears, and that
 * the entries Qt supplies carry German texts with letter mnemonics that differ from one another.
 * The key test loads two lines, puts the caret at the end and finds the menu as the active popup
 * widget.
 */
#include "GuiTestSupport.h"
#include "NamedRows.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

struct MenuKeyCase
{
    const char *Name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Whether this key combination must open the menu; of the rows, only Shift+F10 and the Menu
    // key do.
    bool opensTheMenu;
};

class TMemoMenuKeyTest : public ShownPaneTest, public testing::WithParamInterface<MenuKeyCase>
{
};

TEST_P(TMemoMenuKeyTest, OpensThePanesContextMenuAtTheCaret)
{
    SetPaneBytes(memo, "eins\r\nzwei drei");
    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    QTest::keyClick(&memo, GetParam().key, GetParam().modifiers);

    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!GetParam().opensTheMenu) {
        EXPECT_EQ(menu, nullptr);
        return;
    }
    ASSERT_NE(menu, nullptr);
    // The menu's position is the centre of the caret rectangle, mapped from viewport to screen
    // coordinates.
    EXPECT_EQ(menu->pos(), memo.viewport()->mapToGlobal(memo.cursorRect().center()));
    EXPECT_FALSE(menu->actions().isEmpty());
    // Closing the popup leaves no active popup behind, so the next row's nullptr check is not
    // misled.
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Keys, TMemoMenuKeyTest,
                         testing::Values(MenuKeyCase{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier, true},
                                         MenuKeyCase{"MenuKey", Qt::Key_Menu, Qt::NoModifier, true},
                                         MenuKeyCase{"F10Alone", Qt::Key_F10, Qt::NoModifier, false},
                                         MenuKeyCase{"CtrlF10", Qt::Key_F10, Qt::ControlModifier, false}),
                         NameOfRow());

using TMemoMenuTest = ShownPaneTest;

// Qt's own entries in German, each reachable by its own letter.
TEST_F(TMemoMenuTest, EveryEntryHasAMnemonicOfItsOwn)
{
    // The caller owns the menu CreateContextMenu returns.
    const std::unique_ptr<QMenu> menu(memo.CreateContextMenu());
    std::set<QChar> mnemonics;
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Anything after a tab is the shortcut text, so only the label before it is checked.
        const QString text = action->text().section(u'\t', 0, 0);
        entries << text;
        const qsizetype amp = text.indexOf(u'&');
        // The mnemonic is the letter right after the first ampersand. An ampersand at the end, or
        // one before a non-letter, counts as none.
        const bool hasMnemonic = amp >= 0 && amp + 1 < text.size() && text[amp + 1].isLetter();
        EXPECT_TRUE(hasMnemonic) << text.toStdString();
        if (hasMnemonic) {
            // Letters are compared in lower case, so two entries marked R and r would clash.
            EXPECT_TRUE(mnemonics.insert(text[amp + 1].toLower()).second) << text.toStdString();
        }
    }
    EXPECT_EQ(QString(entries.join(u'|')).remove(u'&').toStdString(),
              "Rückgängig|Wiederherstellen|Ausschneiden|Kopieren|Einfügen|Löschen|Alles auswählen");
}

} // namespace

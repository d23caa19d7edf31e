/*
 * Drives the program's open dialog under a temporary HOME and config folder. It checks where the
 * dialog starts, that its detail view shows German text with every column fully visible, and that
 * the owning window is active again once the dialog closes. The fixture sets the environment
 * before each test body runs and restores it afterwards. Look opens a dialog, hands the shown
 * QFileDialog to a check, then cancels it, all inside RunAnswering's handling of the modal window.
 */
#include "GuiTestSupport.h"
#include "NamedRows.h"

#include "TFileDialog.h"
#include "TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    // Records the old value, and whether the variable was set at all, before overwriting it. had_
    // lets the destructor tell an empty but set variable from an absent one, and remove the absent
    // one again.
    ScopedEnv(const char *name, const QString &value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the object. The callers pass
    // string literals.
    const char *name_;
    QByteArray old_;
    bool had_;
};

class FileDialogTest : public testing::Test
{
protected:
    // Shows the open dialog and hands it to look at, then cancels it.
    void Look(const std::function<void(QFileDialog &)> &look)
    {
        TOpenDialog dialog(&owner, {"Eingabedatei", "Textdatei|*.TXT", "txt"});
        // The answer gets the modal widget that Execute shows. Cancel closes it so that Execute
        // returns and Look ends.
        RunAnswering([&] { dialog.Execute(); }, {[&](QWidget *modal) {
                         auto *shown = qobject_cast<QFileDialog *>(modal);
                         ASSERT_NE(shown, nullptr);
                         look(*shown);
                         Cancel()(modal);
                     }});
    }

    // Member order matters: home exists before the ScopedEnv members read its path, and they are
    // destroyed first, so HOME is restored before the folder is removed.
    QWidget owner;
    QTemporaryDir home;
    ScopedEnv homeEnv{"HOME", home.path()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", home.path() + "/.config"};
};

TEST_F(FileDialogTest, StartsInTheDocumentsFolderOrHome)
{
    // Makes sure the start folder equals home because of HOME, not because the process happens to
    // run there.
    ASSERT_NE(QDir::currentPath(), home.path());
    QString folder;
    Look([&](QFileDialog &dialog) { folder = dialog.directory().absolutePath(); });
    EXPECT_EQ(folder, home.path()) << "no documents folder: home";

    // Once a Documents folder exists under home, it becomes the start folder instead of home.
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    Look([&](QFileDialog &dialog) { folder = dialog.directory().absolutePath(); });
    EXPECT_EQ(folder, home.path() + "/Documents");
}

TEST_F(FileDialogTest, DetailsAreGermanAndEveryColumnIsReadable)
{
    WriteBytes((home.path() + "/sechsundzwanzig.txt").toStdString(), "26 Zeichen, gerade genug.\n");
    const QFileInfo file(home.path() + "/sechsundzwanzig.txt");
    // The text is exactly 26 bytes, so the size column can be checked against German formatting of
    // 26.
    ASSERT_EQ(file.size(), 26);
    const QLocale german(QLocale::German, QLocale::Germany);

    QStringList details;
    Look([&](QFileDialog &dialog) {
        auto *view = dialog.findChild<QTreeView *>("treeView");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible()) << "the detail view is shown";
        QModelIndex row;
        // Polls up to 100 times at 20 ms, about two seconds. The row counts only once its date
        // column (3) has text, and all four columns are then read in one pass, which also ends the
        // loop.
        for (int attempt = 0; attempt < 100 && details.isEmpty(); ++attempt) {
            QTest::qWait(20); // the folder is read in the background
            const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                               Qt::DisplayRole, "sechsundzwanzig.txt");
            if (!found.isEmpty() && !found.front().siblingAtColumn(3).data().toString().isEmpty())
                row = found.front();
            if (row.isValid())
                for (int column = 0; column < 4; ++column)
                    details << row.siblingAtColumn(column).data().toString();
        }
        ASSERT_EQ(details.size(), 4);
        const QFontMetrics metrics(view->font());
        const QHeaderView *header = view->header();
        // Each header section must be at least as wide as its text and must end inside the
        // viewport, so no column is cut off or scrolled out of view.
        for (int column = 0; column < 4; ++column) {
            const int width = header->sectionSize(column);
            EXPECT_GE(width, metrics.horizontalAdvance(details[column])) << column;
            EXPECT_LE(header->sectionViewportPosition(column) + width, view->viewport()->width()) << column;
        }
    });
    ASSERT_EQ(details.size(), 4);
    EXPECT_EQ(details[1], german.formattedDataSize(26));
    EXPECT_EQ(details[3], german.toString(file.lastModified(), QLocale::ShortFormat));
    // The type's name as the mime database has it in German, not in English.
    const QString germanType = QMimeDatabase().mimeTypeForFile(file).comment();
    // Switching the default locale to C gives the English name of the type to compare against. The
    // German locale is set again right after.
    QLocale::setDefault(QLocale::c());
    const QString englishType = QMimeDatabase().mimeTypeForFile(file).comment();
    QLocale::setDefault(german);
    EXPECT_EQ(details[2], germanType);
    EXPECT_NE(details[2], englishType);
}

} // namespace

namespace {

struct AnswerCase
{
    const char *Name;
    bool choose; // a file, or cancel
};

// Reuses the fixture's temporary HOME and owner widget, and adds the chosen answer as the
// parameter.
class FileDialogActivationTest : public FileDialogTest, public testing::WithParamInterface<AnswerCase>
{
};

// However it ends, the window that was active before is active again, so the
// keyboard goes to it at once: a bare X server without a window manager does
// not do that by itself.
TEST_P(FileDialogActivationTest, TheOwnerIsActiveAgainWhenTheDialogCloses)
{
    // The owner is shown and made active first, so there is a window for activation to return to.
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    TOpenDialog dialog(&owner, {"Eingabedatei", "Textdatei|*.TXT", "txt"});
    RunAnswering([&] { dialog.Execute(); },
                 {GetParam().choose ? TypeFileName(home.path().toStdString() + "/a.txt") : Cancel()});
    // Waits up to 1000 ms for the owner to become active again, then checks that it is the
    // application's active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner, 1000));
    EXPECT_EQ(QApplication::activeWindow(), &owner);
}

INSTANTIATE_TEST_SUITE_P(Answers, FileDialogActivationTest,
                         testing::Values(AnswerCase{"Chosen", true}, AnswerCase{"Cancelled", false}), NameOfRow());

} // namespace

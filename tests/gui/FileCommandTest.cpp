/*
 * Drives the form's load and save buttons through real file dialogs in a temporary folder, and
 * compares the bytes that reach the panes and the files. Press clicks a button while the given
 * responses answer the windows the click opens, such as typing a file name, cancelling, or closing
 * an error box. Button1 and Button6 load into Memo1 and Memo2, folding the text to capitals.
 * Button2 and Button5 fold their pane and write each display line with CRLF. The error cases check
 * the German boxes and that the window takes input and saves again afterwards.
 */
#include "GuiTestSupport.h"

#include "platform/TApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

std::string ReadFile(const QString &path)
{
    // The file is read in binary so CRLF pairs arrive unchanged. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const QString &path, const std::string &bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the next line runs.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Runs a block as the unprivileged user when the tests run as root, so that
// file permissions count.
class AsUnprivilegedUser
{
public:
    AsUnprivilegedUser()
    {
        // The group is changed first, because once the effective user is no longer root, setegid
        // would be refused.
        if (geteuid() == 0) {
            EXPECT_EQ(setegid(65534), 0);
            EXPECT_EQ(seteuid(65534), 0);
            dropped_ = true;
        }
    }
    ~AsUnprivilegedUser()
    {
        if (dropped_) {
            // Restoring goes the other way: the user must be root again before the group can be
            // set back.
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }

private:
    // Set only when ids were actually changed, so a run as an ordinary user restores nothing.
    bool dropped_ = false;
};

class FileCommandTest : public testing::Test
{
protected:
    // The folder is open to the unprivileged user that some cases run as.
    FileCommandTest()
    {
        // Others get read and search but no write access, so the unprivileged user can reach and
        // open existing files here but cannot create new ones.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadOther | QFile::ExeOther);
    }

    QString Path(const QString &name) const { return dir.filePath(name); }

    // Presses a button and answers the windows that come up.
    void Press(TButton *button, std::vector<ModalResponse> responses)
    {
        RunAnswering([&] { QTest::mouseClick(button, Qt::LeftButton); }, std::move(responses));
    }

    // dir is declared before form, so the form is destroyed first, before the temporary folder is
    // removed.
    QTemporaryDir dir;
    ShownForm form;
};

TEST_F(FileCommandTest, LoadFoldsTheFileIntoEitherPane)
{
    WriteFile(Path("eingabe.txt"), "abc\r\nDef \xE4\xDF");
    // The same file is loaded through both buttons, and the ternary picks the pane that each
    // button must fill.
    for (TButton *load : {form->Button1, form->Button6}) {
        TMemo *pane = load == form->Button1 ? form->Memo1 : form->Memo2;
        // Old content is set first, so the check shows that a load replaces the pane's text rather
        // than adding to it.
        SetPaneBytes(*pane, "alter Inhalt");
        Press(load, {TypeFileName(Path("eingabe.txt"))});
        // The file lacks a final break, but the pane gets one after its last line. Letters d, e
        // and f become capitals, while the bytes 0xE4 and 0xDF stay as they were.
        EXPECT_EQ(PaneBytes(*pane), "ABC\r\nDEF \xE4\xDF\r\n");
    }
}

// The lines are folded before they go into the pane; the pane must end as
// adding them and then folding every display line leaves it, also where the
// capitals need more display lines than the small letters.
TEST_F(FileCommandTest, LoadGivesWhatAddingThenFoldingGives)
{
    // This is the longest text of numbered "wmw" words that still fits in five display lines in
    // small letters. Folded to "WMW" it is wider and may wrap onto more lines.
    const std::string paragraph = ParagraphOfDisplayLines(*form->Memo1, 5, "wmw");
    // The long paragraphs are mixed with a short line holding byte 0xE4 and control byte 0x01, and
    // with an empty line.
    const std::vector<std::string> lines = {paragraph, "kurz \xE4\x01", "", paragraph};
    std::string file;
    for (const auto &line : lines)
        file += (file.empty() ? "" : "\r\n") + line;
    WriteFile(Path("eingabe.txt"), file);
    Press(form->Button1, {TypeFileName(Path("eingabe.txt"))});

    // A second shown form replays the expected steps by hand: add every line, then fold every
    // display line in place.
    ShownForm steps;
    TMemo &pane = *steps->Memo1;
    pane.Clear();
    for (const auto &line : lines)
        pane.Lines.Add(line);
    // Count() is read again on each pass, since writing back a folded line can rewrap its
    // paragraph into more display lines.
    for (int i = 0; i < pane.Lines.Count(); ++i) {
        std::string line = pane.Lines.Get(i);
        FoldToUpper(line);
        pane.Lines.Put(i, line);
    }
    EXPECT_EQ(PaneBytes(*form->Memo1), PaneBytes(pane));
    EXPECT_EQ(form->Memo1->Lines.GetAll(), pane.Lines.GetAll());
    // The cursor position is compared too, so a load must leave the cursor where the manual steps
    // do.
    EXPECT_EQ(form->Memo1->textCursor().position(), pane.textCursor().position());
    // Unfolded, the lines take at most 5 + 1 + 1 + 5 = 12 display lines. More than 12 proves that
    // folding really added display lines, which the test depends on.
    EXPECT_GT(pane.Lines.Count(), 12);
}

TEST_F(FileCommandTest, LoadOfAnEmptyFileGivesOneEmptyLine)
{
    WriteFile(Path("leer.txt"), "");
    Press(form->Button1, {TypeFileName(Path("leer.txt"))});
    // Even an empty file leaves one line, so the pane holds a single CRLF.
    EXPECT_EQ(PaneBytes(*form->Memo1), "\r\n");
    EXPECT_EQ(form->Memo1->Lines.Count(), 1);
}

TEST_F(FileCommandTest, SaveFoldsThePaneAndWritesEachDisplayLine)
{
    SetPaneBytes(*form->Memo1, "abc");
    Press(form->Button2, {TypeFileName(Path("a.txt"))});
    // The file gets CRLF after the only line, while the pane keeps its text without a break, only
    // folded.
    EXPECT_EQ(ReadFile(Path("a.txt")), "ABC\r\n");
    EXPECT_EQ(PaneBytes(*form->Memo1), "ABC");

    // "WORT" is already in capitals, so folding leaves the wrap at three display lines.
    const std::string paragraph = ParagraphOfDisplayLines(*form->Memo2, 3, "WORT");
    SetPaneBytes(*form->Memo2, paragraph);
    Press(form->Button5, {TypeFileName(Path("b.txt"))});
    const std::vector<std::string> lines = form->Memo2->Lines.GetAll();
    ASSERT_EQ(lines.size(), 3u);
    // Each display line of the one wrapped paragraph becomes its own CRLF-ended line in the file.
    EXPECT_EQ(ReadFile(Path("b.txt")), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
}

TEST_F(FileCommandTest, SaveOverwritesAnExistingFileWithoutAQuestion)
{
    WriteFile(Path("da.txt"), "ein viel laengerer alter Inhalt\r\n");
    SetPaneBytes(*form->Memo2, "neu");
    Press(form->Button5, {TypeFileName(Path("da.txt"))}); // a further window would fail the test
    // The longer old content is gone entirely, so the file was truncated, not written over in
    // place.
    EXPECT_EQ(ReadFile(Path("da.txt")), "NEU\r\n");

    SetPaneBytes(*form->Memo2, "");
    // An empty pane writes an empty file, with no CRLF at all.
    Press(form->Button5, {TypeFileName(Path("da.txt"))});
    EXPECT_EQ(ReadFile(Path("da.txt")), "");
}

TEST_F(FileCommandTest, TypedNameGetsTheDefaultExtensionOnlyWithoutOne)
{
    SetPaneBytes(*form->Memo1, "x");
    // "brief" has no extension, so ".txt" is added. "brief.dat" keeps its own extension and gains
    // nothing.
    Press(form->Button2, {TypeFileName(Path("brief"))});
    EXPECT_EQ(ReadFile(Path("brief.txt")), "X\r\n");

    Press(form->Button2, {TypeFileName(Path("brief.dat"))});
    EXPECT_EQ(ReadFile(Path("brief.dat")), "X\r\n");
    EXPECT_FALSE(QFile::exists(Path("brief.dat.txt")));
}

TEST_F(FileCommandTest, CancelledDialogsChangeNothing)
{
    WriteFile(Path("bleibt.txt"), "alt\r\n");
    SetPaneBytes(*form->Memo1, "klein");
    // Cancelling the load and the save dialog must leave both the pane and the existing file as
    // they were.
    Press(form->Button1, {Cancel()});
    Press(form->Button2, {Cancel()});
    EXPECT_EQ(PaneBytes(*form->Memo1), "klein");
    EXPECT_EQ(ReadFile(Path("bleibt.txt")), "alt\r\n");
    // OpenDialog1 records no file from a cancelled dialog.
    EXPECT_TRUE(form->OpenDialog1.Files().empty());
}

TEST_F(FileCommandTest, DialogsSpeakGermanAndOpenWithTheLastConfirmedChoice)
{
    WriteFile(Path("geladen.txt"), "x");
    WriteFile(Path("klein.txt"), "y");
    WriteFile(Path("GROSS.TXT"), "z");
    WriteFile(Path("anders.dat"), "w");

    QString title, prefill;
    QStringList listed;
    Press(form->Button2, {[&](QWidget *modal) {
              title = modal->windowTitle();
              const QCursor *cursor = QGuiApplication::overrideCursor();
              // A missing override cursor counts as the arrow. A wait cursor here would mean the
              // busy cursor shows while the dialog is waiting for the user.
              EXPECT_EQ(cursor ? cursor->shape() : Qt::ArrowCursor, Qt::ArrowCursor); // not busy while asking
              Cancel()(modal);
          }});
    EXPECT_EQ(title, "Speichern unter");

    Press(form->Button1, {[&](QWidget *modal) {
              auto *dialog = qobject_cast<QFileDialog *>(modal);
              ASSERT_NE(dialog, nullptr);
              title = dialog->windowTitle();
              // The children are looked up by the object names that Qt's widget-based file dialog
              // gives them.
              prefill = dialog->findChild<QLineEdit *>("fileNameEdit")->text();
              EXPECT_EQ(dialog->findChild<QComboBox *>("fileTypeCombo")->currentText(), "Textdatei (*.TXT)");
              dialog->setDirectory(dir.path());
              QTest::qWait(200); // the folder is read in the background
              auto *view = dialog->findChild<QAbstractItemView *>("listView");
              const QModelIndex root = view->rootIndex();
              for (int row = 0; row < view->model()->rowCount(root); ++row)
                  listed << view->model()->index(row, 0, root).data().toString();
              TypeFileName(Path("geladen.txt"))(modal);
          }});
    EXPECT_EQ(title, "Eingabedatei");
    EXPECT_EQ(prefill, "");
    listed.sort();
    // The *.TXT filter matches regardless of case, so GROSS.TXT and the two small-letter .txt
    // files are listed, but anders.dat is not.
    EXPECT_EQ(listed, QStringList({"GROSS.TXT", "geladen.txt", "klein.txt"}));

    // The right pane's "Laden" offers the path just loaded; the save dialog is unaffected.
    Press(form->Button6, {[&](QWidget *modal) {
              // selectedFiles() holds the preselected path, and value(0) gives an empty string if
              // there is none.
              prefill = qobject_cast<QFileDialog *>(modal)->selectedFiles().value(0);
              Cancel()(modal);
          }});
    EXPECT_EQ(prefill, Path("geladen.txt"));
    Press(form->Button5, {[&](QWidget *modal) {
              prefill = modal->findChild<QLineEdit *>("fileNameEdit")->text();
              Cancel()(modal);
          }});
    // The save dialog still opens with an empty name field, although a file was confirmed in the
    // load dialog.
    EXPECT_EQ(prefill, "");
}

TEST_F(FileCommandTest, LoadOfAMissingFileShowsTheErrorAndLeavesThePane)
{
    SetPaneBytes(*form->Memo1, "unver\xE4ndert klein");
    SeenBox box;
    // Two responses are given: the first answers the open dialog, and the second closes the error
    // box and records what it showed in box.
    Press(form->Button1, {TypeFileName(Path("fehlt.txt")), CloseBox(box)});
    EXPECT_EQ(box.text, "Datei nicht gefunden.");
    // The box takes the application's title rather than a title of its own.
    EXPECT_EQ(box.title, QString::fromStdString(Application->Title()));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // The pane is byte-for-byte unchanged, including its small letters and the 0xE4, so a failed
    // load neither folds nor clears it.
    EXPECT_EQ(PaneBytes(*form->Memo1), "unver\xE4ndert klein");

    // The window takes input again.
    form->Edit1->setFocus();
    // Typing key by key into Edit1 shows that no modal box is still blocking input.
    TypeText(form->Edit1, "weiter");
    EXPECT_EQ(form->Edit1->text(), "weiter");
}

TEST_F(FileCommandTest, FailedSavesShowTheirErrorAndKeepTheOldFile)
{
    // This is a symbolic link to /dev/full, where the open succeeds but writing fails for lack of
    // space.
    QFile::link("/dev/full", Path("voll.txt"));
    WriteFile(Path("schreibgeschuetzt.txt"), "alt\r\n");
    // The file is made read-only for everyone. Run as the unprivileged user, opening it for
    // writing is refused.
    QFile::setPermissions(Path("schreibgeschuetzt.txt"), QFile::ReadOwner | QFile::ReadOther);

    // The missing folder and the read-only file fail at the open, while the full device fails only
    // when the lines are written.
    const std::vector<std::pair<QString, QString>> cases = {
        {Path("fehlt/neu.txt"), "Ung\u00FCltiger Dateiname."},
        {Path("schreibgeschuetzt.txt"), "Dateizugriff verweigert."},
        {Path("voll.txt"), "E/A-Fehler 112."},
    };
    for (const auto &[target, message] : cases) {
        SetPaneBytes(*form->Memo1, "klein");
        SeenBox box;
        {
            // Privileges are lowered for this save only. The guard's destructor restores them
            // before the checks and the next case.
            AsUnprivilegedUser unprivileged;
            Press(form->Button2, {TypeFileName(target), CloseBox(box)});
        }
        EXPECT_EQ(box.text, message) << target.toStdString();
        // A failure at the open leaves the pane unfolded; a failure later has folded it.
        EXPECT_EQ(PaneBytes(*form->Memo1), target.endsWith("voll.txt") ? "KLEIN" : "klein");
    }
    // The failed save did not create the missing folder.
    EXPECT_FALSE(QFile::exists(Path("fehlt")));
    EXPECT_EQ(ReadFile(Path("schreibgeschuetzt.txt")), "alt\r\n");

    // The window goes on: the next save works.
    Press(form->Button2, {TypeFileName(Path("danach.txt"))});
    // The pane still holds "KLEIN" from the full-device case, so this save writes it already
    // folded.
    EXPECT_EQ(ReadFile(Path("danach.txt")), "KLEIN\r\n");
}

} // namespace

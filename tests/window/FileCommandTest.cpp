#include "FileTestSupport.h"
#include "GuiTestSupport.h"

#include "ErrorBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Runs a block as the unprivileged user when the tests run as root, so that
// file permissions count.
class AsUnprivilegedUser
{
public:
    AsUnprivilegedUser()
    {
        if (geteuid() == 0) {
            EXPECT_EQ(setegid(65534), 0);
            EXPECT_EQ(seteuid(65534), 0);
            dropped_ = true;
        }
    }
    ~AsUnprivilegedUser()
    {
        if (dropped_) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }

private:
    bool dropped_ = false;
};

class FileCommandTest : public testing::Test
{
protected:
    // The folder is open to the unprivileged user that some cases run as.
    FileCommandTest() { chmod(folder.Path().c_str(), 0705); }

    std::string Path(const std::string &name) const { return folder / name; }

    // Presses a button and answers the windows that come up.
    void Press(TButton *button, std::vector<ModalResponse> responses)
    {
        RunAnswering([&] { QTest::mouseClick(button, Qt::LeftButton); }, std::move(responses));
    }

    TempFolder folder;
    // The real calls until a test plans a failure.
    FaultyFileSystem files;
    ShownForm form{files};
};

TEST_F(FileCommandTest, LoadFoldsTheFileIntoEitherPane)
{
    WriteBytes(Path("eingabe.txt"), "abc\r\nDef \xE4\xDF");
    for (TButton *load : {form->Button1, form->Button6}) {
        TMemo *pane = load == form->Button1 ? form->Memo1 : form->Memo2;
        SetPaneBytes(*pane, "alter Inhalt");
        Press(load, {TypeFileName(Path("eingabe.txt"))});
        EXPECT_EQ(PaneBytes(*pane), "ABC\r\nDEF \xE4\xDF\r\n");
    }
}

// The lines are folded before they go into the pane; the pane must end as
// adding them and then folding every display line leaves it, also where the
// capitals need more display lines than the small letters.
TEST_F(FileCommandTest, LoadGivesWhatAddingThenFoldingGives)
{
    const std::string paragraph = ParagraphOfDisplayLines(*form->Memo1, 5, "wmw");
    const std::vector<std::string> lines = {paragraph, "kurz \xE4\x01", "", paragraph};
    std::string file;
    for (const auto &line : lines)
        file += (file.empty() ? "" : "\r\n") + line;
    WriteBytes(Path("eingabe.txt"), file);
    Press(form->Button1, {TypeFileName(Path("eingabe.txt"))});

    ShownForm steps;
    TMemo &pane = *steps->Memo1;
    pane.Clear();
    for (const auto &line : lines)
        pane.Lines.Add(line);
    for (int i = 0; i < pane.Lines.Count(); ++i) {
        std::string line = pane.Lines.Get(i);
        FoldToUpper(line);
        pane.Lines.Put(i, line);
    }
    EXPECT_EQ(PaneBytes(*form->Memo1), PaneBytes(pane));
    EXPECT_EQ(form->Memo1->Lines.GetAll(), pane.Lines.GetAll());
    EXPECT_EQ(form->Memo1->textCursor().position(), pane.textCursor().position());
    EXPECT_GT(pane.Lines.Count(), 12);
}

TEST_F(FileCommandTest, LoadOfAnEmptyFileGivesOneEmptyLine)
{
    WriteBytes(Path("leer.txt"), "");
    Press(form->Button1, {TypeFileName(Path("leer.txt"))});
    EXPECT_EQ(PaneBytes(*form->Memo1), "\r\n");
    EXPECT_EQ(form->Memo1->Lines.Count(), 1);
}

TEST_F(FileCommandTest, SaveFoldsThePaneAndWritesEachDisplayLine)
{
    SetPaneBytes(*form->Memo1, "abc");
    Press(form->Button2, {TypeFileName(Path("a.txt"))});
    EXPECT_EQ(ReadBytes(Path("a.txt")), "ABC\r\n");
    EXPECT_EQ(PaneBytes(*form->Memo1), "ABC");

    const std::string paragraph = ParagraphOfDisplayLines(*form->Memo2, 3, "WORT");
    SetPaneBytes(*form->Memo2, paragraph);
    Press(form->Button5, {TypeFileName(Path("b.txt"))});
    const std::vector<std::string> lines = form->Memo2->Lines.GetAll();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ReadBytes(Path("b.txt")), lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
}

TEST_F(FileCommandTest, SaveWritesJoinedLinesWithTheirRealLineBreaks)
{
    SetPaneBytes(*form->Memo2, "EINS\r\n\r\nDREI\r\nVIER\r\n");
    JoinLines(*form->Memo2, 3);
    ASSERT_EQ(form->Memo2->document()->blockCount(), 2);
    Press(form->Button5, {TypeFileName(Path("b.txt"))});
    EXPECT_EQ(ReadBytes(Path("b.txt")), "EINS\r\n\r\nDREI\r\nVIER\r\n");
}

TEST_F(FileCommandTest, SaveOverwritesAnExistingFileWithoutAQuestion)
{
    WriteBytes(Path("da.txt"), "ein viel laengerer alter Inhalt\r\n");
    SetPaneBytes(*form->Memo2, "neu");
    Press(form->Button5, {TypeFileName(Path("da.txt"))}); // a further window would fail the test
    EXPECT_EQ(ReadBytes(Path("da.txt")), "NEU\r\n");

    SetPaneBytes(*form->Memo2, "");
    Press(form->Button5, {TypeFileName(Path("da.txt"))});
    EXPECT_EQ(ReadBytes(Path("da.txt")), "");
}

TEST_F(FileCommandTest, TypedNameGetsTheDefaultExtensionOnlyWithoutOne)
{
    SetPaneBytes(*form->Memo1, "x");
    Press(form->Button2, {TypeFileName(Path("brief"))});
    EXPECT_EQ(ReadBytes(Path("brief.txt")), "X\r\n");

    Press(form->Button2, {TypeFileName(Path("brief.dat"))});
    EXPECT_EQ(ReadBytes(Path("brief.dat")), "X\r\n");
    EXPECT_FALSE(std::filesystem::exists(Path("brief.dat.txt")));
}

TEST_F(FileCommandTest, CancelledDialogsChangeNothing)
{
    WriteBytes(Path("bleibt.txt"), "alt\r\n");
    SetPaneBytes(*form->Memo1, "klein");
    Press(form->Button1, {Cancel()});
    Press(form->Button2, {Cancel()});
    EXPECT_EQ(PaneBytes(*form->Memo1), "klein");
    EXPECT_EQ(ReadBytes(Path("bleibt.txt")), "alt\r\n");
    EXPECT_TRUE(form->OpenDialog1.Files().empty());
}

TEST_F(FileCommandTest, DialogsSpeakGermanAndOpenWithTheLastConfirmedChoice)
{
    WriteBytes(Path("geladen.txt"), "x");
    WriteBytes(Path("klein.txt"), "y");
    WriteBytes(Path("GROSS.TXT"), "z");
    WriteBytes(Path("anders.dat"), "w");

    QString title, prefill;
    QStringList listed;
    Press(form->Button2, {[&](QWidget *modal) {
              title = modal->windowTitle();
              const QCursor *cursor = QGuiApplication::overrideCursor();
              EXPECT_EQ(cursor ? cursor->shape() : Qt::ArrowCursor, Qt::ArrowCursor); // not busy while asking
              Cancel()(modal);
          }});
    EXPECT_EQ(title, "Speichern unter");

    Press(form->Button1, {[&](QWidget *modal) {
              auto *dialog = qobject_cast<QFileDialog *>(modal);
              ASSERT_NE(dialog, nullptr);
              title = dialog->windowTitle();
              prefill = dialog->findChild<QLineEdit *>("fileNameEdit")->text();
              EXPECT_EQ(dialog->findChild<QComboBox *>("fileTypeCombo")->currentText(), "Textdatei (*.TXT)");
              // The folder is read in the background: its listing is complete
              // once the dialog's model says the folder is loaded.
              auto *files = dialog->findChild<QFileSystemModel *>();
              ASSERT_NE(files, nullptr);
              QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
              const QString path = QString::fromStdString(folder.Path());
              dialog->setDirectory(path);
              ASSERT_TRUE(QTest::qWaitFor(
                  [&] {
                      return std::any_of(loaded.begin(), loaded.end(),
                                         [&](const QList<QVariant> &signal) { return signal.value(0) == path; });
                  },
                  30000));
              QCoreApplication::processEvents(); // the dialog's filter takes the new rows
              auto *view = dialog->findChild<QAbstractItemView *>("listView");
              const QModelIndex root = view->rootIndex();
              for (int row = 0; row < view->model()->rowCount(root); ++row)
                  listed << view->model()->index(row, 0, root).data().toString();
              TypeFileName(Path("geladen.txt"))(modal);
          }});
    EXPECT_EQ(title, "Eingabedatei");
    EXPECT_EQ(prefill, "");
    listed.sort();
    EXPECT_EQ(listed, QStringList({"GROSS.TXT", "geladen.txt", "klein.txt"}));

    // The right pane's "Laden" offers the path just loaded; the save dialog is unaffected.
    Press(form->Button6, {[&](QWidget *modal) {
              prefill = qobject_cast<QFileDialog *>(modal)->selectedFiles().value(0);
              Cancel()(modal);
          }});
    EXPECT_EQ(prefill.toStdString(), Path("geladen.txt"));
    Press(form->Button5, {[&](QWidget *modal) {
              prefill = modal->findChild<QLineEdit *>("fileNameEdit")->text();
              Cancel()(modal);
          }});
    EXPECT_EQ(prefill, "");
}

TEST_F(FileCommandTest, LoadOfAMissingFileShowsTheErrorAndLeavesThePane)
{
    SetPaneBytes(*form->Memo1, "unver\xE4ndert klein");
    SeenBox box;
    Press(form->Button1, {TypeFileName(Path("fehlt.txt")), CloseBox(box)});
    EXPECT_EQ(box.text, "Datei nicht gefunden.");
    EXPECT_EQ(box.title, QString::fromStdString(ErrorBoxTitle()));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(PaneBytes(*form->Memo1), "unver\xE4ndert klein");

    // The window takes input again.
    form->Edit1->setFocus();
    TypeText(form->Edit1, "weiter");
    EXPECT_EQ(form->Edit1->text(), "weiter");
}

TEST_F(FileCommandTest, FailedSavesShowTheirErrorAndKeepTheOldFile)
{
    ASSERT_EQ(symlink("/dev/full", Path("voll.txt").c_str()), 0);
    WriteBytes(Path("schreibgeschuetzt.txt"), "alt\r\n");
    ASSERT_EQ(chmod(Path("schreibgeschuetzt.txt").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(Path("ohneLeser.txt").c_str(), 0600), 0);
    ASSERT_EQ(chmod(Path("ohneLeser.txt").c_str(), 0666), 0);

    const std::vector<std::pair<std::string, QString>> cases = {
        {Path("fehlt/neu.txt"), "Ung\u00FCltiger Dateiname."},
        {Path("schreibgeschuetzt.txt"), "Dateizugriff verweigert."},
        {Path("voll.txt"), "E/A-Fehler 112."},
        {Path("ohneLeser.txt"), "E/A-Fehler 233."}, // a FIFO that nobody reads
    };
    for (const auto &[target, message] : cases) {
        SetPaneBytes(*form->Memo1, "klein");
        SeenBox box;
        {
            AsUnprivilegedUser unprivileged;
            Press(form->Button2, {TypeFileName(target), CloseBox(box)});
        }
        EXPECT_EQ(box.text, message) << target;
        // A failure at the open leaves the pane unfolded; a failure later has folded it.
        EXPECT_EQ(PaneBytes(*form->Memo1), target == Path("voll.txt") ? "KLEIN" : "klein");
    }
    EXPECT_FALSE(std::filesystem::exists(Path("fehlt")));
    EXPECT_EQ(ReadBytes(Path("schreibgeschuetzt.txt")), "alt\r\n");

    // The window goes on: the next save works.
    Press(form->Button2, {TypeFileName(Path("danach.txt"))});
    EXPECT_EQ(ReadBytes(Path("danach.txt")), "KLEIN\r\n");
}

// A FIFO whose partner holds the other end open and does nothing: "Laden"
// and "Speichern" of 3 MB give up after the wait limit with an error box, and
// the window goes on.
TEST_F(FileCommandTest, AnIdlePartnerOfAFifoFailsTheCommandAfterTheWaitLimit)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(mkfifo(Path("fifo.txt").c_str(), 0600), 0);
    const int partner = open(Path("fifo.txt").c_str(), O_RDWR); // reader and writer, never waits
    ASSERT_GE(partner, 0);
    std::string big;
    while (big.size() < (3u << 20))
        big += "ein langer text in vielen zeilen\r\n";
    for (TButton *button : {form->Button1, form->Button2}) {
        SetPaneBytes(*form->Memo1, big);
        SeenBox box;
        const Clock::time_point start = Clock::now();
        Press(button, {TypeFileName(Path("fifo.txt")), CloseBox(box)});
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(box.text, "E/A-Fehler 121.") << (button == form->Button1 ? "Laden" : "Speichern");
        EXPECT_GE(took, TForm1::StreamWaitLimit);
        EXPECT_LT(took, TForm1::StreamWaitLimit + 20000); // the dialog and 3 MB in the pane on a loaded machine
    }
    close(partner);

    // The window takes input again.
    form->Edit1->setFocus();
    TypeText(form->Edit1, "weiter");
    EXPECT_EQ(form->Edit1->text(), "weiter");
}

TEST_F(FileCommandTest, AReadFailingHalfWayLeavesTheLinesReadSoFarUnfolded)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        bytes += "zeile\r\n";
    WriteBytes(Path("halb.txt"), bytes);
    SetPaneBytes(*form->Memo1, "alt");
    // The first read brings 128 bytes: 18 whole lines and the start of the next.
    files.FailOn(FaultyFileSystem::Call::Read, 2, EIO);
    SeenBox box;
    Press(form->Button1, {TypeFileName(Path("halb.txt")), CloseBox(box)});
    EXPECT_EQ(box.text, "E/A-Fehler 1117.");
    std::string readSoFar;
    for (int i = 0; i < 18; ++i)
        readSoFar += "zeile\r\n";
    EXPECT_EQ(PaneBytes(*form->Memo1), readSoFar);

    // The file is free again: the next load takes it whole and folds it.
    Press(form->Button1, {TypeFileName(Path("halb.txt"))});
    EXPECT_EQ(form->Memo1->Lines.Count(), 40);
    EXPECT_EQ(form->Memo1->Lines.Get(39), "ZEILE");
}

TEST_F(FileCommandTest, AWriteFailingHalfWayKeepsTheOldFileAndFoldsThePane)
{
    WriteBytes(Path("alt.txt"), "alter Inhalt\r\n");
    std::string text = "klein";
    for (int i = 0; i < 29; ++i)
        text += "\r\nklein";
    SetPaneBytes(*form->Memo2, text);
    // The first of two buffers fails to go out.
    files.FailOn(FaultyFileSystem::Call::Write, 1, ENOSPC);
    SeenBox box;
    Press(form->Button5, {TypeFileName(Path("alt.txt")), CloseBox(box)});
    EXPECT_EQ(box.text, "E/A-Fehler 112.");
    EXPECT_EQ(ReadBytes(Path("alt.txt")), "alter Inhalt\r\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"alt.txt"});
    std::string folded = "KLEIN";
    for (int i = 0; i < 29; ++i)
        folded += "\r\nKLEIN";
    EXPECT_EQ(PaneBytes(*form->Memo2), folded);
}

} // namespace

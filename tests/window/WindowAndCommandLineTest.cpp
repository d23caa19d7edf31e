// The window and ririvavur-cli read each other's cipher files, both ways.

#include "CliRunner.h"
#include "GuiTestSupport.h"
#include "TestFiles.h"

#include "Cipher.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// About 500 characters of German in two paragraphs; the pane wraps both.
const std::string kGermanText =
    "Im Herbst fahren wir jedes Jahr an die See, wo der Wind \374ber die D\374nen weht und die "
    "M\xF6wen laut \374ber dem Hafen schreien. Am ersten Abend gehen wir immer zum alten Leuchtturm "
    "und schauen zu, wie die Fischer mit ihren Booten heimkehren.\r\n"
    "Meine Gro\xDFmutter erz\xE4hlt dann Geschichten von fr\374her, als sie selbst noch ein Kind war "
    "und mit ihrem Bruder am Strand nach Muscheln suchte. Wir h\xF6ren ihr gerne zu, bis es dunkel "
    "wird und die Lichter der Stadt angehen.";

// The keyword both sides use. The window enters it in the keyword field, and RunCli receives it
// alongside the arguments.
constexpr const char *kKeyword = "Nordsee";

// The characters of the text, folded, without its line breaks.
std::string FoldedCharacters(std::string text)
{
    // Removes every CR and LF wherever it stands, including line breaks the pane inserted by
    // wrapping, and then folds what is left.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    FoldToUpper(text);
    return text;
}

class WindowAndCommandLineTest : public testing::Test
{
protected:
    std::string Path(const std::string &name) const { return folder / name; }

    // Presses a button whose command asks for a file, and names it.
    void PressNaming(TButton *button, const std::string &file)
    {
        // Clicks the button with the mouse and answers the file dialog it opens by typing the
        // given name.
        RunAnswering([&] { QTest::mouseClick(button, Qt::LeftButton); }, {TypeFileName(file)});
    }

    void RunCliWithKeyword(std::vector<std::string> arguments)
    {
        // Any non-zero exit status fails the test and shows the command line's error output.
        const CliResult result = RunCli({std::move(arguments), kKeyword});
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // Declared before form, so the form is destroyed first and the temporary folder after it.
    TempFolder folder;
    ShownForm form;
};

TEST_F(WindowAndCommandLineTest, TheCommandLineDecryptsWhatTheWindowSavedWrapped)
{
    SetPaneBytes(*form->Memo1, kGermanText);
    form->Edit1->setText(kKeyword);
    form->Button8->click();
    form->Button3->click();
    // More than two display lines show that the wrapped lines are what gets saved.
    ASSERT_GT(form->Memo2->Lines.Count(), 2); // the pane wraps the two paragraphs
    PressNaming(form->Button5, Path("geheim.txt"));

    RunCliWithKeyword({"entschluesseln", Path("geheim.txt"), Path("klar.txt")});
    const std::string saved = ReadBytes(Path("geheim.txt"));
    const std::string decrypted = ReadBytes(Path("klar.txt"));
    // Both files must hold the same number of line feeds, so the command line keeps the saved line
    // structure. The characters are compared after removing breaks and folding.
    EXPECT_EQ(std::count(decrypted.begin(), decrypted.end(), '\n'), std::count(saved.begin(), saved.end(), '\n'));
    EXPECT_EQ(FoldedCharacters(decrypted), FoldedCharacters(kGermanText));
}

TEST_F(WindowAndCommandLineTest, TheWindowDecryptsWhatTheCommandLineWrote)
{
    // A CRLF ends the last paragraph, as a text file would.
    WriteBytes(Path("klar.txt"), kGermanText + "\r\n");
    RunCliWithKeyword({"verschluesseln", Path("klar.txt"), Path("geheim.txt")});

    // Button6 loads the file into the right pane. Button8 then applies the keyword, and Button4
    // decrypts into the left pane.
    PressNaming(form->Button6, Path("geheim.txt"));
    form->Edit1->setText(kKeyword);
    form->Button8->click();
    form->Button4->click();
    std::string decrypted;
    // Joined without separators, because the pane splits its text into display lines.
    for (const std::string &line : form->Memo1->Lines.GetAll())
        decrypted += line;
    EXPECT_EQ(decrypted, FoldedCharacters(kGermanText));
}

} // namespace

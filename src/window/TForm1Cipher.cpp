// The keyword and the cipher commands of the main window.

#include "Keyword.h"
#include "TForm1.h"
#include "TMemoAppender.h"

void TForm1::ApplyKeyword()
{
    const std::string keyword = NormaliseKeyword(Edit1->Text());
    Edit1->SetText(keyword); // runs Edit1Change here when the text changes
    if (!keyword.empty()) {
        Button3->setEnabled(true);
        Button4->setEnabled(true);
    }
}

void TForm1::DisableCipherButtons()
{
    Button3->setEnabled(false);
    Button4->setEnabled(false);
}

void TForm1::UpperCaseMemo(TMemo *Memo)
{
    Memo->Lines.PutAllMapped(FoldedToUpper);
}

void TForm1::EncryptPlainText()
{
    RunCipher(Memo1, Memo2, CipherDirection::Encrypt);
}

void TForm1::DecryptCipherText()
{
    RunCipher(Memo2, Memo1, CipherDirection::Decrypt);
}

// Every display line of the folded source becomes one line of the target; the
// keyword position runs on across lines.
void TForm1::RunCipher(TMemo *Source, TMemo *Target, CipherDirection Direction)
{
    Target->Clear();
    KeywordCipher cipher(Edit1->Text(), Direction);
    UpperCaseMemo(Source);
    // Line by line from one pane into the other: neither a list of the lines
    // nor the whole text is ever held beside the two panes.
    TMemoAppender target(*Target);
    Source->Lines.ForEach([&](std::string &line) {
        cipher.ApplyToLine(line);
        target.Add(line);
    });
}

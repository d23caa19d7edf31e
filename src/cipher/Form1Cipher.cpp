// The cipher commands of the main window: "Enter", the keyword field's
// change, "Verschlüsseln" and "Entschlüsseln".

#include "core/Keyword.h"
#include "ui/TForm1.h"

// "Enter": the keyword reduced to capitals in place; the cipher buttons are
// enabled when anything is left.
void TForm1::Button8Click(TObject *)
{
    const std::string keyword = NormaliseKeyword(Edit1->Text());
    Edit1->SetText(keyword); // runs Edit1Change here when the text changes
    if (!keyword.empty()) {
        Button3->setEnabled(true);
        Button4->setEnabled(true);
    }
}

// Any change of the keyword calls for "Enter" again.
void TForm1::Edit1Change(TObject *)
{
    Button3->setEnabled(false);
    Button4->setEnabled(false);
}

void TForm1::UpperCaseMemo(TMemo *Memo)
{
    Memo->Lines.PutAllMapped(FoldedToUpper);
}

// "Verschlüsseln"
void TForm1::Button3Click(TObject *)
{
    CipherCommand(Memo1, Memo2, CipherDirection::Encrypt);
}

// "Entschlüsseln"
void TForm1::Button4Click(TObject *)
{
    CipherCommand(Memo2, Memo1, CipherDirection::Decrypt);
}

// Every display line of the folded source becomes one line of the target; the
// keyword position runs on across lines.
void TForm1::CipherCommand(TMemo *Source, TMemo *Target, CipherDirection Direction)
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

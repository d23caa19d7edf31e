// The key recovery in the main window: "Codewort ermitteln…" in the context
// menu of the right pane.

#include "KeywordDialog.h"
#include "TForm1.h"

// The dialog analyses the right pane's text as it is now; the keyword the
// user takes goes into the keyword field and is applied as "Enter" applies
// it, and "Entschlüsseln" in the dialog decrypts with it as well.
void TForm1::FindKeyword()
{
    KeywordDialog dialog(Memo2->Lines.GetAll(), this);
    const KeywordDialog::Choice choice = dialog.Run();
    if (choice == KeywordDialog::Choice::Nothing)
        return;
    Edit1->SetText(dialog.SelectedKeyword());
    ApplyKeyword();
    if (choice == KeywordDialog::Choice::Decrypt)
        DecryptCipherText();
}

/*
 * The main window's constructor and its event handlers. The constructor lays the controls out from
 * the form description, gives both line files the same wait limit, and connects each button, the
 * keyword field and the context menu item of the right pane to its handler. Each handler only
 * forwards to the method named for its command, so the event table and the commands can change
 * independently.
 */
#include "TForm1.h"

#include "ErrorBox.h"

TForm1::TForm1(QWidget *parent, FileSystem &files) : TForm(parent), InputFile(files), OutputFile(files)
{
    setupUi(ClientArea());
    ReadFormDescription();
    // Both files get the limit, so "Laden" and "Speichern" alike stop waiting after
    // StreamWaitLimit milliseconds.
    InputFile.SetStreamWaitLimit(StreamWaitLimit);
    OutputFile.SetStreamWaitLimit(StreamWaitLimit);

    // The event table.
    Edit1->OnChange = Event(this, &TForm1::Edit1Change);
    Button1->OnClick = Event(this, &TForm1::Button1Click);
    Button2->OnClick = Event(this, &TForm1::Button2Click);
    Button3->OnClick = Event(this, &TForm1::Button3Click);
    Button4->OnClick = Event(this, &TForm1::Button4Click);
    Button5->OnClick = Event(this, &TForm1::Button5Click);
    Button6->OnClick = Event(this, &TForm1::Button6Click);
    Button7->OnClick = Event(this, &TForm1::Button7Click);
    Button8->OnClick = Event(this, &TForm1::Button8Click);

    // Parented to the right pane and added to it as an action, so the item appears only in that
    // pane's context menu.
    KeywordRecoveryItem = new TMenuItem("Codewort &ermitteln…", Memo2);
    KeywordRecoveryItem->SetEventRunner(RunInErrorBox);
    Memo2->addAction(KeywordRecoveryItem);
    KeywordRecoveryItem->OnClick = Event(this, &TForm1::KeywordRecoveryItemClick);
}

// "Laden", left
void TForm1::Button1Click(TObject *)
{
    LoadFileInto(Memo1);
}

// "Speichern", left
void TForm1::Button2Click(TObject *)
{
    SaveFileFrom(Memo1);
}

// "Verschlüsseln"
void TForm1::Button3Click(TObject *)
{
    EncryptPlainText();
}

// "Entschlüsseln"
void TForm1::Button4Click(TObject *)
{
    DecryptCipherText();
}

// "Speichern", right
void TForm1::Button5Click(TObject *)
{
    SaveFileFrom(Memo2);
}

// "Laden", right
void TForm1::Button6Click(TObject *)
{
    LoadFileInto(Memo2);
}

// "Ende": closing the main window ends the program, asking nothing.
void TForm1::Button7Click(TObject *)
{
    close();
}

// "Enter"
void TForm1::Button8Click(TObject *)
{
    ApplyKeyword();
}

void TForm1::Edit1Change(TObject *)
{
    // Any edit, even a single letter, disables both cipher buttons until "Enter" has normalised
    // the keyword again.
    DisableCipherButtons();
}

void TForm1::KeywordRecoveryItemClick(TObject *)
{
    FindKeyword();
}

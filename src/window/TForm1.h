#pragma once

#include "Cipher.h"
#include "TControls.h"
#include "TFileDialog.h"
#include "TForm.h"
#include "TMemo.h"
#include "linefile/LineFile.h"
#include "ui_TForm1.h"

// The main window. Its controls come from the form description and keep the
// names it gives them; its event handlers are all the commands of the
// program, each a call of the method named for what it does.
class TForm1 : public TForm, public Ui::TForm1
{
    Q_OBJECT
public:
    // How long a FIFO's partner may keep "Laden" or "Speichern" waiting before
    // it fails with "E/A-Fehler 121": the window never freezes for longer.
    static constexpr int StreamWaitLimit = 3000; // milliseconds

    // The load and save commands reach the files through files.
    explicit TForm1(QWidget *parent = nullptr, FileSystem &files = DefaultFileSystem());

    TOpenDialog OpenDialog1{this, {"Eingabedatei", "Textdatei|*.TXT", "txt"}};
    TSaveDialog SaveDialog1{this, {"", "Textdatei|*.TXT", "txt"}};

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Button5Click(TObject *Sender);
    void Button6Click(TObject *Sender);
    void Button7Click(TObject *Sender);
    void Button8Click(TObject *Sender);
    void Edit1Change(TObject *Sender);
    void KeywordRecoveryItemClick(TObject *Sender);

    // "Codewort ermitteln…" in the context menu of the right pane.
    TMenuItem *KeywordRecoveryItem;

private:
    // "Enter": the keyword reduced to A-Z; the cipher buttons are enabled
    // when anything is left.
    void ApplyKeyword();
    // Any change of the keyword calls for "Enter" again.
    void DisableCipherButtons();
    // "Verschlüsseln" and "Entschlüsseln".
    void EncryptPlainText();
    void DecryptCipherText();
    void RunCipher(TMemo *Source, TMemo *Target, CipherDirection Direction);
    // "Laden" and "Speichern" under either pane.
    void LoadFileInto(TMemo *Pane);
    void SaveFileFrom(TMemo *Pane);
    // "Codewort ermitteln": the dialog, then what the user chose in it.
    void FindKeyword();

    void UpperCaseMemo(TMemo *Memo);

    LineFile InputFile;
    LineFile OutputFile;
};

#pragma once

#include "core/Cipher.h"
#include "core/linefile/LineFile.h"
#include "platform/TControls.h"
#include "platform/TFileDialog.h"
#include "platform/TForm.h"
#include "platform/TMemo.h"
#include "ui_TForm1.h"

// The main window. Its controls come from the form description; its event
// handlers are all the commands of the program.
class TForm1 : public TForm, public Ui::TForm1
{
    Q_OBJECT
public:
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

    // "Codewort ermitteln" in the context menu of the right pane.
    TMenuItem *KeywordRecoveryItem;

private:
    void UpperCaseMemo(TMemo *Memo);
    void CipherCommand(TMemo *Source, TMemo *Target, CipherDirection Direction);
    void LoadCommand(TMemo *Pane);
    void SaveCommand(TMemo *Pane);

    LineFile InputFile;
    LineFile OutputFile;
};

#pragma once

#include <QFileDialog>

#include <optional>
#include <string>
#include <vector>

// A file dialog of the form: Execute shows it modally and tells whether the
// user chose a file. The chosen full path is then the one entry of Files
// and, until the next confirmed choice, the prefill of the next Execute;
// before the first one the dialog opens in the user's documents folder.
// Paths are the bytes the system takes.
class TFileDialog
{
public:
    // What the form description sets; an empty Title leaves the dialog's
    // standard caption. Filter pairs a description with its pattern,
    // "Textdatei|*.TXT"; patterns match without regard to case. DefaultExt
    // goes after a typed name that has no extension.
    struct Settings
    {
        std::string Title;
        std::string Filter;
        std::string DefaultExt;
    };

    bool Execute();
    const std::vector<std::string> &Files() const { return files_; }

protected:
    TFileDialog(QWidget *owner, QFileDialog::AcceptMode mode, Settings settings);

private:
    // The path the user confirmed, if any.
    std::optional<std::string> Show() const;

    QWidget *owner_;
    QFileDialog::AcceptMode mode_;
    Settings settings_;
    std::string fileName_;
    std::vector<std::string> files_;
};

// Chooses a file to read; a typed name of a missing file is returned as chosen.
class TOpenDialog : public TFileDialog
{
public:
    TOpenDialog(QWidget *owner, Settings settings) : TFileDialog(owner, QFileDialog::AcceptOpen, std::move(settings)) {}
};

// Chooses a file to write; an existing file is chosen without a question.
class TSaveDialog : public TFileDialog
{
public:
    TSaveDialog(QWidget *owner, Settings settings) : TFileDialog(owner, QFileDialog::AcceptSave, std::move(settings)) {}
};

/*
 * Asks for one file name, either from a Qt file dialog or from a process-wide preset choice. A
 * successful Execute stores the path in fileName_ and as the only entry of files_, and that name
 * is preselected the next time the dialog shows.
 */
#include "platform/TFileDialog.h"

#include "platform/CursorOverride.h"

#include <QFile>

namespace {

// While this holds a path, every Execute returns it without showing a dialog; nullopt brings the
// dialog back.
std::optional<std::string> unattendedChoice;

// "Textdatei|*.TXT" as Qt's name filters: "Textdatei (*.TXT)".
QStringList NameFilters(const std::string &filter)
{
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    // Parts are taken in pairs, so an odd last part is dropped; "Text|*.TXT;*.ASC" becomes "Text
    // (*.TXT *.ASC)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    return filters;
}

} // namespace

TFileDialog::TFileDialog(QWidget *owner, QFileDialog::AcceptMode mode, Settings settings)
    : owner_(owner), mode_(mode), settings_(std::move(settings))
{
}

void TFileDialog::ChooseUnattended(std::optional<std::string> path)
{
    unattendedChoice = std::move(path);
}

bool TFileDialog::Execute()
{
    files_.clear();
    // On a cancel, files_ stays empty and fileName_ keeps its previous value.
    const std::optional<std::string> chosen = unattendedChoice ? unattendedChoice : Show();
    if (!chosen)
        return false;
    fileName_ = *chosen;
    files_.push_back(fileName_);
    return true;
}

std::optional<std::string> TFileDialog::Show() const
{
    QFileDialog dialog(owner_, QString::fromStdString(settings_.Title));
    // Qt's own dialog: it speaks German through Qt's catalogue and keeps the
    // rules below on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(settings_.Filter));
    dialog.setDefaultSuffix(QString::fromStdString(settings_.DefaultExt));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!fileName_.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(fileName_)));

    const CursorOverride pointer(Qt::ArrowCursor); // the command waits for the user here
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return std::nullopt;
    // encodeName gives the file system's bytes for the name; decodeName above is its inverse.
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

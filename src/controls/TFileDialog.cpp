#include "TFileDialog.h"

#include "ActiveWindowReturn.h"
#include "CursorOverride.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>
#include <QTreeView>

namespace {

// "Textdatei|*.TXT" as Qt's name filters: "Textdatei (*.TXT)".
QStringList NameFilters(const std::string &filter)
{
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    return filters;
}

// The dialog's sizes and dates in German, whatever the process's locale: the
// file model itself formats them in the system's locale.
class GermanFileDetails : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const QLocale german(QLocale::German, QLocale::Germany);
        switch (index.column()) {
        case kSizeColumn:
            return files->isDir(file) ? QString() : german.formattedDataSize(files->size(file));
        case kDateColumn:
            return german.toString(files->lastModified(file), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    // The columns of QFileSystemModel: name, size, type, date.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
};

// Where a dialog opens before anything was chosen: the user's documents, or
// home where there are none.
QString StartFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

// Room for the sidebar and the name, size, type and date columns.
constexpr QSize kDialogSize(860, 500);

// The size, type and date columns as wide as what they show, the name taking
// the rest.
void ShowWholeDetails(QFileDialog &dialog)
{
    auto *details = dialog.findChild<QTreeView *>();
    if (!details)
        return;
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

} // namespace

TFileDialog::TFileDialog(QWidget *owner, QFileDialog::AcceptMode mode, Settings settings)
    : owner_(owner), mode_(mode), settings_(std::move(settings))
{}

bool TFileDialog::Execute()
{
    files_.clear();
    const std::optional<std::string> chosen = Show();
    if (!chosen)
        return false;
    fileName_ = *chosen;
    files_.push_back(fileName_);
    return true;
}

std::optional<std::string> TFileDialog::Show() const
{
    // Made first, so that it acts once the dialog is gone.
    const ActiveWindowReturn activeAgain;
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
    dialog.setProxyModel(new GermanFileDetails(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(dialog.size().expandedTo(kDialogSize));
    ShowWholeDetails(dialog);
    if (fileName_.empty())
        dialog.setDirectory(StartFolder());
    else
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(fileName_)));

    const CursorOverride pointer(Qt::ArrowCursor); // the command waits for the user here
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

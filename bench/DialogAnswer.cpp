/*
 * Installs an application-wide event filter that waits for the next QFileDialog to be shown, puts
 * the path into its name field and accepts it from the dialog's own event loop. The filter removes
 * itself at the first such show and schedules its own deletion, so each call answers one dialog.
 */
#include "DialogAnswer.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace {

class FileDialogAnswer : public QObject
{
public:
    explicit FileDialogAnswer(const std::string &path)
        : QObject(qApp), path_(QFile::decodeName(QByteArray::fromStdString(path)))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (event->type() != QEvent::Show || !dialog)
            return false;
        qApp->removeEventFilter(this);
        // Answered once its own loop runs, as a user could at the earliest.
        QTimer::singleShot(0, dialog, [dialog, path = path_] {
            if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
                name->setText(path);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own, which takes the name field
        });
        deleteLater();
        // Returning false lets the show event reach the dialog unchanged.
        return false;
    }

private:
    QString path_;
};

} // namespace

void AnswerNextFileDialog(const std::string &path)
{
    new FileDialogAnswer(path);
}

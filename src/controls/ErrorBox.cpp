#include "ErrorBox.h"

#include "ActiveWindowReturn.h"
#include "ApplicationTitle.h"
#include "CursorOverride.h"
#include "ErrorBoxText.h"
#include "Exception.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <new>

namespace {

constexpr auto kOutOfMemory = "Zu wenig Arbeitsspeicher";
constexpr auto kUnknownFailure = "Unbekannter Fehler";

} // namespace

const std::string &ErrorBoxTitle()
{
    static const std::string title = ApplicationTitle(QCoreApplication::applicationFilePath().toStdString());
    return title;
}

void RunInErrorBox(const std::function<void()> &handler) noexcept
{
    try {
        try {
            // A command on a whole book takes a while; the cursor says so
            // until it ends, failed or not.
            const CursorOverride busy(Qt::WaitCursor);
            handler();
        } catch (const Exception &failure) {
            ShowException(failure.Message());
        } catch (const std::bad_alloc &) {
            ShowException(kOutOfMemory);
        } catch (const std::exception &failure) {
            ShowException(failure.what());
        } catch (...) {
            ShowException(kUnknownFailure);
        }
    } catch (...) {
        // Not even the box could be shown (no memory left): the program goes on.
    }
}

void ShowException(const std::string &message)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    const CursorOverride pointer(Qt::ArrowCursor);
    const ActiveWindowReturn activeAgain;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(ErrorBoxTitle()),
                    QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

#include "CameraDriverTestSupport.h"

#include "PreviewReadyEvent.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>

namespace CameraDriverTest {

namespace {
std::mutex& logLinesLock()
{
    static std::mutex lock;
    return lock;
}
QStringList& logLinesHeld()
{
    static QStringList lines;
    return lines;
}
void logLinesCollect(const QString& aLine)
{
    std::lock_guard guard(logLinesLock());
    logLinesHeld().append(aLine);
}
} // namespace

bool isRed(const QImage& anImage)
{
    if (anImage.isNull())
        return false;
    for (const QPoint& p : {QPoint(0, 0), QPoint(anImage.width() / 2, anImage.height() / 2),
                            QPoint(anImage.width() - 1, anImage.height() - 1)}) {
        const QColor c = anImage.pixelColor(p);
        if (c.red() < 200 || c.green() > 60 || c.blue() > 60)
            return false;
    }
    return true;
}

namespace LogLines {
void start()
{
    clear();
    VnAppError::theLogCB = logLinesCollect;
}
void stop()
{
    VnAppError::theLogCB = nullptr;
}
QStringList lines()
{
    std::lock_guard guard(logLinesLock());
    return logLinesHeld();
}
void clear()
{
    std::lock_guard guard(logLinesLock());
    logLinesHeld().clear();
}
bool contains(const QString& aText)
{
    const QStringList held = lines();
    return std::any_of(held.cbegin(), held.cend(), [&aText](const QString& aLine) { return aLine.contains(aText); });
}
} // namespace LogLines

void Receiver::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    auto* preview = static_cast<PreviewReadyEvent*>(anEvent);
    // The receiver owns the frame.
    std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(preview->data()->data));
    preview->data()->data = nullptr;
    // Frames hold blue, green, red: QImage's BGR888 reads them as such.
    frames.push_back({image ? image->getQImage().convertToFormat(QImage::Format_RGB888) : QImage(), preview->fps});
}

void whenModalWidget(const std::function<bool(QWidget*)>& anAction)
{
    auto* timer = new QTimer();
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, anAction] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && anAction(modal)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace CameraDriverTest

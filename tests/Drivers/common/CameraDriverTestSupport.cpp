#include "CameraDriverTestSupport.h"

#include "PreviewReadyEvent.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace CameraDriverTest {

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

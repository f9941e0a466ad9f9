#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class VnPhotoDevice;

// What the camera drivers' tests share: the camera panel's receiver of live frames, and a way to
// act on a modal dialog from inside its exec().
namespace CameraDriverTest {

// The camera panel's part: receives live frames (PreviewReadyEvent) and keeps them as pictures.
class Receiver : public QWidget
{
public:
    struct Frame
    {
        QImage image; // red, green, blue as the frame showed them
        float fps = -1.0f;
    };
    std::vector<Frame> frames;

protected:
    void customEvent(QEvent* anEvent) override;
};

// What every microscope camera answers to the operations of consumer cameras (flash, focus, ISO,
// quality, zoom, LCD, crossbar): the common driver's answers, whatever the camera. Checked on an
// active device through its facade.
void expectMicroscopeCameraDefaults(VnPhotoDevice* aDevice);

// A pure-red picture, as far as JPEG keeps it (corners and middle looked at).
bool isRed(const QImage& anImage);

// The error log (VnAppError::theLogCB) as lines, filled from any thread while collecting.
namespace LogLines {
void start(); // collects from now on, from an empty list
void stop();
QStringList lines();
void clear();
bool contains(const QString& aText); // a line holds aText
} // namespace LogLines

// Runs anAction on the modal dialog of class T once it shows (from the event loop of exec()).
void whenModalWidget(const std::function<bool(QWidget*)>& anAction);
template <typename T> void whenModal(std::function<void(T*)> anAction)
{
    whenModalWidget([anAction](QWidget* aWidget) {
        auto* dialog = qobject_cast<T*>(aWidget);
        if (!dialog)
            return false;
        anAction(dialog);
        return true;
    });
}

} // namespace CameraDriverTest

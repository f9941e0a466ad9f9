#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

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

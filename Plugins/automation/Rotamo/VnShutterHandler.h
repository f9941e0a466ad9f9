#pragma once

#include <QObject>
#include <QString>

class VnGuiAutomation;
class VnScEditor;
class VnShutterDevice;

// The shutter part of the automation panel: picks a shutter device and one of its shutters and
// opens or closes it with the panel's three-state "Close" box, whose middle state means that the
// shutter is moving. The box follows the device's move reports, so it shows the shutter's real state.
class VnShutterHandler : public QObject
{
    Q_OBJECT

public:
    VnShutterHandler(VnScEditor* aView, VnGuiAutomation* aPanel);
    ~VnShutterHandler() override;

    VnShutterDevice* device() const { return theDevice; }

public slots:
    void slotShutterSelected(const QString& aShuttereName);
    void slotShutterNumberSelected(int aShutter);
    void slotShutterToggled(int aState);
    void slotMoveFinished(int aShutter, bool aOpen);

private:
    // Shows shutter aShutter's state as the device reports it, without sending a command.
    void showState(int aShutter);
    void releaseDevice();

    // Kept for the panel's parts alike; the shutters need no view.
    [[maybe_unused]] VnScEditor* theView;
    VnGuiAutomation* thePanel;
    VnShutterDevice* theDevice = nullptr;
};

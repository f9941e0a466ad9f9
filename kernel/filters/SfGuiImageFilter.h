#pragma once

#include "VnKernelTypes.h"
#include "ui_SfGuiImageFilterData.h"

#include <QWidget>

class VnFilterManipulator;

// The page of the filter tool box for one filter of the chain: "Filter On", the animation
// controls and the filter type's own controls below them. It forwards the user's actions to the
// filter's manipulator and follows clip playback.
class SfGuiImageFilter : public QWidget, public Ui_SfGuiImageFilterData
{
    Q_OBJECT

public:
    SfGuiImageFilter(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags);

    // Both take effect only the first time.
    void setControlsWidget(QWidget* aControls);
    void attachManipulator(VnFilterManipulator* aManipulator, int aFilterIndex);

    QWidget* getControlsWidget() const { return theControls; }
    VnFilterManipulator* getManipulator() const { return theManipulator; }
    int getFilterIndex() const { return theFilterIndex; }

public slots:
    void slotGuiControlsChanged();
    void languageChange();
    void slotFilterOnToggled(bool aOn);
    void slotAnimOnToggled(bool aOn);
    void slotAnimResetClicked();
    void slotFrameReadyStopInKernel(Int64 aFrame);
    void slotPlayoutStartedInKernel(Int64 aFrame);
    void slotMediaLoadedInKernel();

private:
    void setPanelEnabled(bool anEnabled);

    QWidget* theControls = nullptr;
    VnFilterManipulator* theManipulator = nullptr;
    int theFilterIndex = -1;
};

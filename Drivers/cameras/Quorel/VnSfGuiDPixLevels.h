#pragma once

#include "DPixSettings.h"

#include "ui_VnSfGuiDPixLevelsData.h"

#include <QDialog>

// The DeltaPix "Filter settings" dialog: exposure (rough slider, thumb wheel and spin box, or
// automatic), gain, gamma, saturation and the three colour gains of the open camera, with a
// one-shot white balance. Every control acts on the camera at once; OK hands the camera's values
// to the driver (getSettings), Cancel writes back what the dialog read when it was filled. Made
// anew for every showing, filled from the camera rather than from the driver, except for the
// automatic exposure, which the driver passes in.
class VnSfGuiDPixLevels : public QDialog, public Ui_VnSfGuiDPixLevelsData
{
    Q_OBJECT

public:
    VnSfGuiDPixLevels(int aHandle, bool anAutoExposure, QWidget* aParent = nullptr,
                      Qt::WindowFlags aFlags = Qt::WindowFlags());

    // Fills the dialog from the camera again and gives the values read.
    DPixSettings getSettings();
    double getExposureScale() const { return theScale; }

public slots:
    void accept() override;
    // Restores the camera, then closes.
    void reject() override;

private slots:
    void slotRoughExposureChanged(int aValue);
    void slotExposureChanged(int aValue, bool anAuto);
    void slotExposureChanged(int aValue);
    void slotAutoExposureToggled(bool on);
    void slotGammaChanged(int aValue);
    void slotSaturationChanged(int aValue);
    void slotGainChanged(int aValue);
    void slotAutoWBClicked();
    void slotRGainChanged(int aValue);
    void slotGGainChanged(int aValue);
    void slotBGainChanged(int aValue);

private:
    void initFromCamera();
    void restoreCamera();
    // The three exposure controls show aValue milliseconds (signals blocked).
    void showExposure(int aValue);
    void setProperty(quint32 aProperty, float aValue) const;
    float readProperty(quint32 aProperty) const;

    DPixSettings theSettings;
    int theHandle;
    double theScale = 100.0;
};

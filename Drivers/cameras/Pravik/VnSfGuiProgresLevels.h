#pragma once

#include "MexJCam.h"
#include "ProgresSettings.h"

#include "ui_VnSfGuiProgresLevelsData.h"

#include <QCursor>
#include <QDialog>
#include <QPointer>

class QGraphicsView;

// The ProgRes "Filter settings" dialog: exposure time (by hand or automatic towards a target
// brightness), gain, gamma, saturation, white balance by its three gains or by an eyedropper
// picked on the image view, and the software's automatic contrast. Every change goes to the open
// camera at once, so the live picture follows; Cancel puts back the camera and the record as the
// dialog found them when it was last shown. Not modal; the driver makes it once and shows it
// again and again.
//
// The eyedropper: with the button down, the image view's viewport shows the eyedropper cursor and
// takes no input and no repaint; the release of a mouse button picks the main image's colour
// there (averaged over 5 x 5 pixels) and the camera balances so that it becomes neutral.
class VnSfGuiProgresLevels : public QDialog, public Ui_VnSfGuiProgresLevelsData
{
    Q_OBJECT

public:
    // aCanvasView: the image view the eyedropper works on (may be null).
    VnSfGuiProgresLevels(MexCameraId aCameraId, QWidget* aCanvasView);
    ~VnSfGuiProgresLevels() override;

    // Takes the driver's record as the one Cancel restores, and shows it.
    void updateFromDevice();
    // Shows a record (and the camera's exposure, gain and white balance) without acting on it.
    void setValues(const ProgresSettings& aSettings);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
    void hideEvent(QHideEvent* anEvent) override;

private slots:
    void slotExposureChanged(int aMs);
    void slotRoughExposureChanged(int aValue);
    void slotAutoExposureToggled(bool on);
    void slotTargetChanged(int aValue);
    void slotAutoContrastToggled(bool on);
    void slotGammaChanged(int aValue);
    void slotSaturationChanged(int aValue);
    void slotGainChanged(int aValue);
    void slotAutoWBClicked();
    void slotRGBGainChanged();
    void slotResetClicked();
    void slotAutoWBToggled(bool on);

private:
    ProgresSettings& record();
    // The exposure widgets from the camera's exposure time (signals blocked).
    void showExposure(quint32 aMicroseconds);
    void showWhiteBalance();
    // The eyedropper's pick at a point of the viewport; false when it lies beside the image.
    bool pick(const QPoint& aViewportPoint);
    QWidget* viewport() const;

    QCursor theSavedCursor;
    ProgresSettings theBackup;
    MexCameraId theCameraId;
    QPointer<QGraphicsView> theCanvasView;
    bool theFilterInstalled = false;
};

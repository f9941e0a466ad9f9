#pragma once

#include "MexJCam.h"

#include "ui_VnSfGuiProgresOutputData.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QSize>

class VnProgresDevice;
class VnSfGuiProgresPreview;

// The ProgRes "Output settings" dialog: the camera's resolution/mode, the field of the sensor that
// the first mode reads (whole, or a half, third or quarter placed by dragging its rectangle on a
// picture of the sensor), the recording interval or frame rate, and 8 or 16 bits for pictures
// with tone mapping. OK writes the choices into the driver's record (apply), where the next
// acquisition takes them up; Cancel changes nothing.
class VnSfGuiProgresOutput : public QDialog, public Ui_VnSfGuiProgresOutputData
{
    Q_OBJECT

public:
    VnSfGuiProgresOutput(MexCameraId aCameraId, QWidget* aParent = nullptr);

    // Fills the lists and ranges, shows the record's choices and the picture (160 x 120, may be
    // null).
    void setPreviewImage(const QImage& anImage);
    void updateFromCamera();
    // Writes the choices into the driver's record.
    void apply();
    // The size of the images a mode delivers over the whole sensor; (-1, -1) when the camera
    // cannot say.
    QSize queryImageSize(int aMode) const;

    VnSfGuiProgresPreview* preview() const { return thePreview; }

private slots:
    void slotFpsChanged(int aFps);
    void slotIntervalChanged(int anInterval);
    void slotPreparePreviewPixmap();

private:
    // The mode code at a position of the resolution list, and back (-1 when absent).
    int codeAt(int aPosition) const;

    MexCameraId theCameraId;
    QImage thePreviewImage;
    VnSfGuiProgresPreview* thePreview;
    VnProgresDevice* theDriver;
    QList<int> theCodes; // the resolution list's mode codes, in list order
    int theRegionLeft = 0;
    int theRegionTop = 0;
};

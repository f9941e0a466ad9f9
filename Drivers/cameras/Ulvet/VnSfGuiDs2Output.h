#pragma once

#include "U2Controller.h"
#include "VnSfGuiDs2OutputData.h"

#include <QDialog>
#include <QImage>
#include <QMap>

#include <functional>

class VnSfGuiDS2Preview;

// The DS-U2 "Output settings" dialog: resolution, visible field and scan mode, exposure time and
// mode, gain and bias, chosen from the value lists of the controller, over a small snapshot of the
// whole sensor whose field rectangle the user drags to move the visible field. The choices reach
// the controller only with apply (after OK). A value the controller refuses to tell leaves its
// control as it was.
class VnSfGuiDs2Output : public QDialog, public Ui_VnSfGuiDs2OutputData
{
    Q_OBJECT

public:
    // aController is not owned.
    VnSfGuiDs2Output(U2Controller* aController, QWidget* aParent);
    ~VnSfGuiDs2Output() override;

    // The sensor's size and its snapshot (bottom-up: it is shown turned over).
    void setPreviewImage(const QImage& anImage, int aSensorWidth, int aSensorHeight);
    // Writes every enabled control to the controller under its lock; the first refusal ends it.
    void apply();

    VnSfGuiDS2Preview* previewLabel() const { return thePreview; }
    const QMap<QString, int>& resolutionEntries() const { return theResolutions; }
    QPoint fieldOffset() const { return QPoint(theFieldOffsetX, theFieldOffsetY); }

public slots:
    void slotPreparePreviewPixmap();
    void slotCheckMode();

private:
    void updateFromCamera();
    void fillCombo(const std::function<U2Status(U2ParameterPtr&)>& aGetter, QComboBox* aCombo,
                   QMap<QString, int>& anEntries);
    // The entry value of a combo box's current text; -1 when it has none.
    static int valueOf(const QComboBox* aCombo, const QMap<QString, int>& anEntries);

    U2Controller* theController;
    QMap<QString, int> theResolutions;
    QMap<QString, int> theScanModes;
    QMap<QString, int> theFields;
    QMap<QString, int> theExposureModes;
    QMap<QString, int> theExposureTimes;
    QImage thePreviewImage;
    VnSfGuiDS2Preview* thePreview = nullptr;
    int theFieldOffsetX = 0;
    int theFieldOffsetY = 0;
    int theSensorWidth = -1;
    int theSensorHeight = -1;
};

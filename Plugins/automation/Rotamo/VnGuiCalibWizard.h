#pragma once

#include "VnCalibWizardMath.h"

#include <QPointer>
#include <QWizard>

#include <array>

class QGraphicsLineItem;
class QGraphicsScene;
class QLineEdit;
class QRadioButton;
class QUndoStack;
class VnCalibData;
class VnGuiAutomation;
class VnPhotoDevice;
class VnScEditor;
class VnXYDevice;

// The two-point stage calibration: the user marks one specimen feature on the image view before
// and after a stage move; the wizard measures the stage travel per camera pixel and the camera's
// rotation against the stage, and writes both into a calibration through the undo stack. Pages are
// known by their titles.
class VnGuiCalibWizard : public QWizard
{
    Q_OBJECT

public:
    VnGuiCalibWizard(VnGuiAutomation* aPanel, VnScEditor* aView, QUndoStack* anUndoStack);
    ~VnGuiCalibWizard() override;

    // Opens at the "Start" page with the stage and camera the panel names now (the panel has
    // checked that both exist).
    void start();

    const VnCalibMarks& marks() const { return theMarks; }
    int markingState() const { return theMarkingState; }
    QRadioButton* newCalibrationButton() const { return theRbNewCalib; }
    QRadioButton* modifyCalibrationButton() const { return theRbModifyCalib; }
    QLineEdit* calibrationNameEdit() const { return theLeCalibName; }
    // The crosses on the view: blue for the first mark, red for the second (two lines each).
    const std::array<QGraphicsLineItem*, 4>& crosses() const { return theCrosses; }

    void accept() override;

public slots:
    void slotPageSelected(const QString& aTitle);
    void slotCalibPageModified();
    void slotCalibrationChangedInKernel(const QString& aName, const VnCalibData& aCalib);
    void slotFinish();

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
    void hideEvent(QHideEvent* anEvent) override;

private:
    class Page;

    void buildPages();
    void placeCross(int aFirstLine, QPoint anAt, bool aVisible);
    void hideCrosses();
    bool finishAllowed() const;
    void setFilterInstalled(bool anInstalled);

    VnCalibMarks theMarks;
    int theMarkingState = 0;
    VnGuiAutomation* thePanel;
    QUndoStack* theUndoStack;
    QPointer<VnScEditor> theView;
    // The scene the crosses are on; it deletes them itself when it goes first.
    QPointer<QGraphicsScene> theCrossScene;
    VnXYDevice* theStage = nullptr;
    VnPhotoDevice* theCamera = nullptr;
    std::array<QGraphicsLineItem*, 4> theCrosses{};
    double theSavedAngle = 0.0;
    QRadioButton* theRbNewCalib = nullptr;
    QRadioButton* theRbModifyCalib = nullptr;
    QLineEdit* theLeCalibName = nullptr;
    std::array<Page*, 4> thePages{};
};

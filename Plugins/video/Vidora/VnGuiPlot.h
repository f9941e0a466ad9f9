#pragma once

#include "VnCalibData.h"
#include "VnKernelTypes.h"
#include "ui_VnGuiPlotData.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

class QResizeEvent;
class QScrollArea;
class QShowEvent;
class QUndoStack;
class VnAxContainer;
class VnKernelObjectData;
class VnPlotControl;
class VnPlotMarker;
class VnScEditor;
class VnScObject;

// A text the user pinned onto the graph: the plain text and its anchor in graph coordinates. The
// graph keeps one per floating label of its control, in the control's label order.
struct VnPlotLabel
{
    QString theText;
    double theX = 0.0;
    double theY = 0.0;
};

// The animation graph: how the measured values of the view objects change over the frames of a
// clip. One value name is chosen on a tab; every animated, visible object whose tool offers that
// value gets one series: its key-framed values, their velocity or their spectrum, against frames,
// ms, s or min. Four markers show and set the current frame, read a value and mark two bounds.
//
// The graph draws nothing itself: it drives a graph control hosted in a VnAxContainer. It follows
// the kernel through the signal centre and the view's current object; its own frame changes go to
// the attached undo stack. While it changes the frame or the view's current object itself, and
// while it is hidden, kernel and view notifications are ignored.
//
// GUI thread only.
class VnGuiPlot : public QWidget, public Ui_VnGuiPlotData
{
    Q_OBJECT

public:
    // The class identifier of the graph control the graph asks its container for.
    static const QString kControlClassId;
    // Series key: object type, object index.
    using SeriesKey = QPair<int, int>;

    // Without a control (the container's factory made none) the graph warns, stays without function
    // and isControlReady() is false.
    explicit VnGuiPlot(QWidget* aParent = nullptr);
    ~VnGuiPlot() override;

    bool isControlReady() const { return theControlReady; }
    // The graph's dock asks the main window for no more than the graph needs: the rest of the
    // window's height belongs to the image.
    QSize sizeHint() const override { return minimumSizeHint(); }
    // The view whose current object the graph follows and sets, and the stack that takes the
    // graph's frame changes (neither owned).
    void attachToView(VnScEditor* aView, QUndoStack* anUndoStack);

    VnAxContainer* getControl() const { return theControl; }
    QScrollArea* getScrollArea() const { return theScrollArea; }
    // Value marker, frame marker, two bound markers; empty without a control.
    const QList<VnPlotMarker*>& getMarkers() const { return theMarkers; }
    // Series key -> the series' index in the control.
    const QMap<SeriesKey, int>& getSeries() const { return theSeries; }
    const QString& getCurrentValueName() const { return theCurrentValueName; }
    double getTimeFactor() const { return theTimeFactor; }
    double getXMax() const { return theXMax; }
    double getYMin() const { return theYMin; }
    double getYMax() const { return theYMax; }
    int getSelectedSeries() const { return theSelectedSeries; }
    // Record i describes the control's label i.
    const QList<VnPlotLabel>& getLabels() const { return theLabels; }
    int getDraggedLabel() const { return theDraggedLabel; }
    const QString& getLastTextFile() const { return theLastTextFile; }
    const QString& getLastPictureFile() const { return theLastPictureFile; }

    // Asks for a new text of label anIndex; the edited label becomes the last one.
    void editLabel(int anIndex);
    // Writes the key-framed values of every series as tab-separated text; false when the file
    // cannot be written (an existing file is then left as it was).
    bool saveToTextFile(const QString& aPath);

public slots:
    void slotMediaLoadedInKernel();
    void slotCanvasObjectCurrent(VnScObject* anObject);
    void slotObjectShowInKernel(int aType, int anIndex, bool aShow);
    void slotObjectColorChangedInKernel(int aType, int anIndex, QColor aColor);
    void slotObjectCreatedInKernel(int aType, int anIndex, const VnKernelObjectData* aData);
    void slotObjectRemovedInKernel(int aType, int anIndex);
    void slotObjectChangedInKernel(int aType, int anIndex, const VnKernelObjectData* aData);
    void slotFrameReadyStopInKernel(qint64 aFrame);
    void slotAfterCalibrationChangedInKernel(QString aName, VnCalibData aData);
    void slotManipulatorsLoadedInKernel();
    void slotTabChanged(QWidget* aPage);
    void slotHSizeChanged(int aWidth);
    void slotVSizeChanged(int aHeight);
    void slotSizeFit();
    void slotAutoFit();
    void slotPositionChanged();
    void slotLMBPressed();
    void slotLMBLabelDblClicked();
    void slotLMBLabelPressed();
    void slotLMBReleased();
    void slotRMBPressed();
    void slotRMBReleased();
    void slotSeriesFocused();
    // The calculation box's text is not used: the box's selection is.
    void slotCalculationChanged(QString aText);
    void slotTimeUnitChanged(QString aText);
    void slotZoomMode();
    void slotSaveJpg();
    void slotSaveTxt();
    void refreshBox();
    // The marker slots read the markers' stored positions, not their arguments.
    void slotValueMarkerChanged(double& anX, double& aY);
    void slotFrameMarkerChanged(double& anX, double& aY);
    void slotBoundMarkerChanged(double& anX, double& aY);

protected:
    void resizeEvent(QResizeEvent* anEvent) override;
    void showEvent(QShowEvent* anEvent) override;

private:
    enum Calculation
    {
        CalcValue = 0,
        CalcVelocity = 1,
        CalcFrequency = 2
    };
    enum MarkerRole
    {
        ValueMarker = 0,
        FrameMarker = 1,
        FirstBound = 2,
        SecondBound = 3
    };

    VnPlotControl* control() const;
    VnPlotMarker* marker(int aRole) const { return aRole < theMarkers.size() ? theMarkers[aRole] : nullptr; }
    // Kernel and view notifications are not for the graph while it is hidden or changing things itself.
    bool ignoresNotifications() const { return !isVisible() || theOwnChange; }
    Calculation calculation() const;
    // Time units per frame of a time-unit text: 1 for "Frame", an unknown text, or a clip without a
    // usable rate.
    double timeFactorFor(const QString& aUnit) const;
    qint64 mediaFrameCount() const;
    // x brought to the start of its frame: (x / factor, truncated) x factor.
    double wholeFrame(double anX) const;
    qint64 frameAt(double anX) const;

    void createMarkers();
    void addValueTab(const QString& aName);
    // Removes every series and makes one per animated, visible object offering the current value.
    void rebuild();
    // Refills one series; its vertical unit (null when the object has no series).
    QString recalcSeries(int aType, int anIndex);
    void setAxisTexts(const QString& anXUnit, const QString& anXTitle, const QString& aYTitle, const QString& aYUnit);
    void setAllSeriesWidth(int aWidth);
    // Makes anObject the view's current object without reacting to it.
    void setViewCurrent(VnScObject* anObject);
    // The key whose series has anIndex; false when none.
    bool keyOfSeries(int anIndex, SeriesKey& aKey) const;
    void widenVertical(double aY);
    // Creates the control's next label for aLabel and appends the record.
    void addLabel(const VnPlotLabel& aLabel);
    // The path an export writes, asked for with a save dialog starting from aLastPath: the chosen
    // file's folder and base name (up to its first dot) with anExtension; empty when cancelled.
    QString chooseExportFile(const QString& aLastPath, const QString& anExtension, const QString& aCaption,
                             const QString& aFilter);
    // The text file's lines, each ended by a line feed.
    QByteArray textFileContents();
    void showWheelSizes();

    VnAxContainer* theControl;
    QScrollArea* theScrollArea;
    QPointer<VnScEditor> theScEditor;
    QPointer<QUndoStack> theUndoStack;
    QMap<SeriesKey, int> theSeries;
    QList<VnPlotMarker*> theMarkers; // children of the graph
    QList<VnPlotLabel> theLabels;
    QString theCurrentValueName;
    double theTimeFactor = 1.0;
    double theXMin = 0.0;
    double theXMax = 300.0;
    double theYMin = 0.0;
    double theYMax = 200.0;
    int theSelectedSeries = -1;
    int theHitSeries = -1;
    int theDraggedLabel = -1;
    int theHitLabel = -1;
    bool theMarkerDragged = false;
    bool theOwnChange = false;
    bool theZoomMode = false;
    bool theControlReady = false;
    QString theLastPictureFile;
    QString theLastTextFile;
};

#pragma once

// Pieces of the animation graph's tests: a recording stand-in for the graph control, view tools
// whose values are one key-framed number per object, and the fixture that puts a graph on them.

#include "MyQCanvas.h"
#include "ViewTestSupport.h"
#include "VnGuiPlot.h"
#include "VnParamKeyframe.h"
#include "VnPlotControl.h"
#include "VnPrompt.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QStringList>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace GraphTest {

// The tools' object types, registered in this order (the kernel lists tools by it).
constexpr int kTypeWide = 1410;     // values "Width"; graphs "Width", "Position", "Way dist."; unit "mm"
constexpr int kTypeTall = 1411;     // values and graphs "Height", "Width"; unit "px"
constexpr int kTypeAnimOnly = 1412; // values and graphs "Area", flags with animation (0x80) only
constexpr int kTypeNoFlags = 1413;  // values "Width", neither flag

// Parameters of every test type: visibility, colour, displayed value, the graphed number.
enum Param
{
    ParamVisible = 0,
    ParamColor = 1,
    ParamValueName = 2,
    ParamValue = 3
};

// A control that records every call as text ("SetBox(0, 0, 300, 220)": numbers as QString::number,
// colours as "#rrggbb", booleans as true/false) and keeps the counts and points the graph reads
// back. The mouse is set by the test, which then sends the event.
class RecordingPlot : public VnPlotControl
{
    Q_OBJECT

public:
    explicit RecordingPlot(QWidget* aParent = nullptr) : VnPlotControl(aParent) {}

    void CreateMarker() override;
    void SetTypeMarker(int aMarker, int aKind) override;
    void SetWidthMarker(int aMarker, int aWidth) override;
    void SetMarkerColor(int aMarker, uint aColorRef, int aParam) override;
    void ShowMarker(int aMarker, bool aShow) override;
    void SetMarkerXPosition(int aMarker, double anX) override;
    void SetMarkerYPosition(int aMarker, double aY) override;
    void CreateSeries() override;
    void RemoveSeries(int aSeries) override;
    void SetPropertySeries(int aSeries, int aParam, const QColor& aColor) override;
    void SetWidth(int aSeries, int aWidth) override;
    int NPoints(int aSeries) override;
    void RemovePoints(int aSeries, int aFirst, int aCount) override;
    void AddPointToSeries(int aSeries, double anX, double aY) override;
    void SetWidthBar(int aWidth) override;
    void SetDrawBar(int aBars) override;
    void RemoveAll() override;
    void SetAutoYScale(int anAuto) override;
    void SetBox(double anX, double aY, double aWidth, double aHeight) override;
    void Shadow(int anOn, int aDx, int aDy, int anAlpha, int aRed, int aGreen, int aBlue) override;
    void SetTitleXAxis(const QString& aTitle) override;
    void SetXUnits(const QString& aUnit) override;
    void SetTitleYAxis(const QString& aTitle) override;
    void SetYUnits(const QString& aUnit) override;
    void BeginDrawZoomBox(uint aColorRef, int aParam) override;
    void DrawZoomBox() override;
    void EndZoomAndRecalc() override;
    void UndoZoom(int aSteps) override;
    void SetDefaultsCursors() override;
    void SetUsersCursor(int aCursor) override;
    void CreateFloatingLabel(const QString& aText) override;
    void SetShelf(int aLabel, double anX, double aY, int aDx, int aDy, int aWidth, int aSpare1, int aSpare2) override;
    void ShowLabel(int aLabel, int aShow) override;
    void RemoveLabel(int aLabel) override;
    void SetAnchor(int aLabel, double anX, double aY) override;
    bool SaveGraphToJPEG(const QString& aPath) override;
    void setTestSeriesHit(bool aTest) override;
    int CountMarker() const override { return theMarkers; }
    int CountSeries() const override { return int(thePoints.size()); }
    int CountLabel() const override { return int(theLabelTexts.size()); }
    double X() const override { return theMouse.x(); }
    double Y() const override { return theMouse.y(); }
    int hittinglabel() const override { return theHitLabel; }
    int HittingSeries() const override { return theHitSeries; }

    // The calls so far, forgotten afterwards.
    QStringList take();
    // The calls so far whose text starts with one of aPrefixes, forgotten with the others.
    QStringList take(const QStringList& aPrefixes);
    // Mouse events at a graph point, as the control sends them.
    void press(double anX, double aY);
    void move(double anX, double aY);
    void release(double anX, double aY);
    void rightRelease();
    // A left press that finds series aSeries (-1: none) under the mouse, as the control reports it.
    void pressOnSeries(int aSeries, double anX = 0.0, double aY = 0.0);
    // A right press at a graph point, with label aLabel (-1: none) under the mouse.
    void rightPress(double anX, double aY, int aLabel = -1);
    // A left press or double click on label aLabel, as the control reports it.
    void pressOnLabel(int aLabel, double anX, double aY);
    void doubleClickOnLabel(int aLabel);

    QList<QList<QPointF>> thePoints; // per series
    QPointF theMouse;
    // The labels' texts as created, in the control's order: what it would draw.
    QStringList theLabelTexts;
    int theHitLabel = -1;
    // What SaveGraphToJPEG answers.
    bool theJpegWritten = true;

private:
    void record(const QString& aCall) { theCalls << aCall; }

    QStringList theCalls;
    int theMarkers = 0;
    int theHitSeries = -1;
};

// A view tool whose objects' graphed value is their parameter "val", at its key frames.
class GraphTool : public VnScManipulator
{
public:
    GraphTool(int aType, const QStringList& aValueNames, const QStringList& aGraphNames, int aFlags,
              const QString& aUnit);
    int getScObjectFlags(VnScObject*) override { return theFlags; }
    QStringList getAnimatedValueNames() override { return theGraphNames; }
    QList<VnParamKeyframe> getAnimation(const QString& aName, int anIndex, QString& aUnit) override;

    // A view object for object anIndex (the tool owns it until clearItems()).
    VnScObject* addItem(int anIndex, MyQCanvas* aCanvas, VnScEditor* aView);
    void clearItems();

    using VnScManipulator::getObjectName;
    QString getObjectName(int) override { return theObjectName; }

    QStringList theGraphNames;
    int theFlags;
    QString theUnit;
    QString theObjectName;
};

// Registers the four tools once per process.
void registerTools();
GraphTool* tool(int aType);

// Answers the questions from scripts and records them. Message boxes ("title|text") are answered
// from theAnswers, then with Ok; input boxes ("title|label|initial text", with "no parent" or
// "parent") from theTexts, a missing text meaning Cancel, then cancelled; save dialogs
// ("caption|suggestion|filter") from theFileAnswers, then cancelled; menus ("text" or "text (off)"
// per item) with the item whose text is theMenuChoice, none when it is empty.
class RecordingPrompt : public VnPrompt
{
public:
    RecordingPrompt() { VnPrompt::set(this); }
    ~RecordingPrompt() override { VnPrompt::set(nullptr); }
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString& aTitle, const QString& aText,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override;
    QString text(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QString& aValue,
                 bool* anOk) override;
    QString saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                         QString* aSelectedFilter) override;
    QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos) override;

    QStringList theAsked;
    QList<QMessageBox::StandardButton> theAnswers;
    QStringList theInputs;
    QList<std::optional<QString>> theTexts;
    QStringList theFileDialogs;
    QStringList theFileAnswers;
    QList<QStringList> theMenus;
    QString theMenuChoice;
    // The parent of every save dialog and message box, to check they belong to the graph.
    QList<QWidget*> theParents;
};

using Keys = QList<QPair<qint64, double>>;

// A clean kernel with the tools, a 100-frame clip of 25 frames per second as media, a view with a
// canvas, an undo stack, and graphs on the recording control.
class GraphFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Object (aType, anIndex) with these defaults; animated with its "val" key frames when aKeys is
    // not empty.
    void addObject(int aType, int anIndex, const QColor& aColor, const Keys& aKeys = {}, bool aVisible = true);
    void setKeys(int aType, int anIndex, const Keys& aKeys);
    // The graph, attached to the view and the stack, told that the tools are loaded (aLoaded), shown,
    // with its calls forgotten.
    VnGuiPlot* open(bool aLoaded = true);
    RecordingPlot* plot() const;

    MyQCanvas theCanvas{64, 48};
    VnScEditor theView;
    QUndoStack theStack;
    RecordingPrompt thePrompt;
    std::unique_ptr<VnGuiPlot> theGraph;
};

} // namespace GraphTest

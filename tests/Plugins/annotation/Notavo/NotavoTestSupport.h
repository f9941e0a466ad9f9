#pragma once

// Notavo's tools as the program runs them: one distance tool per process, registered for its type,
// on a tool bar beside the pointer tool, attached to a shown image view and an undo stack, with a
// main window for the measurement window to dock into and a measurable tool of the tests' own. The
// kernel registers a type once per process, so every test shares this one workbench; reset() gives
// each test a clean one.

#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnScDistance.h"
#include "VnScManipDist.h"

#include <QColor>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QStringList>
#include <QToolBar>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QPoint& aPoint, std::ostream* aStream)
{
    *aStream << "(" << aPoint.x() << "," << aPoint.y() << ")";
}
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}
inline void PrintTo(const QVariant& aValue, std::ostream* aStream)
{
    *aStream << aValue.typeName() << " " << aValue.toString().toStdString();
    if (aValue.typeId() == QMetaType::QPoint)
        PrintTo(aValue.toPoint(), aStream);
}

class QMenu;
class VnKernelObjectData;
class VnKernelObjectDataDescr;
class VnSFKernelData;

namespace NotavoTest {

constexpr int kType = VnScManipDist::DistanceObjectType;
// The tests' own measurable object type.
constexpr int kFakeType = 1190;

VnSFKernelData* kd();
const VnKernelObjectDataDescr* descr();
// A point as "(x,y)", so that a failure shows it.
QString pointText(const QPoint& aPoint);

class TestDistTool : public VnScManipDist
{
public:
    using VnScManipDist::VnScManipDist;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    VnScDistance* item(int anIndex) const { return dynamic_cast<VnScDistance*>(theScObjects.value(anIndex, nullptr)); }
    VnScDistance* current() const { return static_cast<VnScDistance*>(theCurrent); }
    QPoint origin() const { return viewOrigin(); }
    int next() const { return nextIndex(); }
};

// A measurable tool whose objects measure what the test says: "Value" answers the object's value
// and unit, "Count" nothing; its flags and its object name are the test's to choose.
class FakeMeasurable : public VnScManipulator
{
public:
    FakeMeasurable();
    int getScObjectFlags(VnScObject*) override { return theFlags; }
    QString getObjectName(const VnScObject*) override { return theName; }
    QString getObjectName(int) override { return theName; }
    QStringList getObjectTypeNames() override { return {QStringLiteral("Fake")}; }
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                              QStringList& aUnits) override;
    using VnScManipulator::getValues;
    // A kernel object anIndex with an item on the view that measures aValue in aUnit.
    void add(int anIndex, const QVariant& aValue, const QString& aUnit = QString());
    QMap<int, VnScObject*>& items() { return theScObjects; }
    void clear();

    int theFlags = 0x2DC & ~0x80;
    QString theName = QStringLiteral("Fake");
    QMap<int, QPair<QVariant, QString>> theValues;
    // How often getValues was asked.
    int theAsked = 0;
    QUndoStack theSetupStack;
};

struct Workbench
{
    Workbench();
    ~Workbench();
    // Clean state: no objects, commands or calibrations; a 640 x 480 main image with its whole
    // region of interest; zoom 1; frame 0; the distance button checked.
    void reset();

    MyQCanvas canvas{640, 480};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
    QMainWindow window;
    TestDistTool tool{nullptr};
    FakeMeasurable fake;
    QColor gridColor{10, 200, 30};
};

Workbench& bench();

// A prompt that also answers menus (with the entry of the scripted text; none closes the menu)
// and the colour pop-up (the scripted colour), and records the menus' entries.
class MenuPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos) override;
    QColor popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent) override;
    // Each menu's entries, separators as "-".
    QList<QStringList> theMenus;
    QStringList theMenuAnswers;
    QColor theColor;
    int theColorAsked = 0;
};

class NotavoFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A drag with the left button through the view, in canvas points (zoom 1, no scroll).
    void drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    // A stored distance anIndex, put in by a command on the workbench's stack.
    void createDistance(int anIndex, const QPoint& aPos, const QPoint& anEnd, const QString& aValueName = QString(),
                        bool aVisible = true);
    // Switches object anIndex's animation on and gives "pos" and "ep" these key frames.
    void animate(int anIndex, const QList<QPair<qint64, QPair<QPoint, QPoint>>>& aKeys);
    QVariant value(int anIndex, const char* aName) const;
    VnKernelObjectData* object(int anIndex) const;
    // A calibration aName of aScale units aUnit, made current.
    void calibrate(const QString& aName, double aScale, const QString& aUnit);
    QStringList takeLog();

    Workbench& w = bench();
    TestDistTool& tool = w.tool;
    VnScEditor& view = w.view;
    QUndoStack& stack = w.stack;
};

} // namespace NotavoTest

#include "VnScManipMeasure.h"
#include "VnSfMeasureWidget.h"

#include <QTableWidget>

#include <memory>

namespace NotavoTest {

// A fresh measurement window per test, docked into the workbench's main window, with the tabs of
// the loaded tools.
class MeasureFixture : public NotavoFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    QTableWidget* table() const { return measure->getMeasureWidget()->theTable; }
    // The row labels, top to bottom.
    QStringList rows() const;
    // The column labels in the order shown.
    QStringList columns() const;
    // The texts of a row, in the order shown.
    QStringList cells(int aRow) const;
    // The texts of a statistics row ("Average", ...) of aTypeName's tab.
    QStringList statistics(const QString& aTypeName, int aRow) const;

    std::unique_ptr<VnScManipMeasure> measure;
};

} // namespace NotavoTest

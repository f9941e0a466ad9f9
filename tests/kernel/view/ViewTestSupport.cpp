/*
 * Test support for the image view. It registers test object types with a five-parameter descriptor
 * and provides a clock whose timers fire only inside advance(), a filled rectangle object with
 * counters, a tool that records what reaches it, and small pointer and zoom tools. ManualClock
 * keeps its entries in a std::list, so the iterator each timer holds stays valid while other
 * entries are added or erased. RecordingTool puts a kernel object in through its own undo stack,
 * then makes a RectObject under the same index.
 */
#include "ViewTestSupport.h"

#include "KernelFixtures.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnViewGeometry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace ViewTest {

namespace {

VnKernelObjectDataDescr* makeDescriptor(int aType)
{
    // 5 is the parameter count; the addParamDescr() calls fill indices 0 to 4.
    auto* d = new VnKernelObjectDataDescr(aType, 5);
    d->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    d->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
    d->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
    // pos and size use linear keyframes; vis, col and dispv use constant ones.
    d->addParamDescr(3, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    d->addParamDescr(4, "size", QMetaType::Int, ParamDescr::KeyframeLinear);
    return d;
}

} // namespace

void registerTypes()
{
    // The kernel fixtures' registration is delegated on every call, and the static flag makes the
    // loop below run once per process.
    KernelFixtures::registerTypes();
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Static, so the tool outlives every test and the store's pointer to it stays valid.
    static KernelFixtures::TestTool owner;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (int type : {kTypeA, kTypeB, kTypeC, kPathType}) {
        kd->registerObjectType(&owner, type);
        kd->registerDataDescriptor(makeDescriptor(type), type);
    }
}

// --- ManualClock ------------------------------------------------------------------------------------

class ManualClock::ManualTimer : public VnViewClock::Timer
{
public:
    // Holds an iterator into the clock's list, so the clock must outlive every timer it made.
    ManualTimer(ManualClock* aClock, std::list<Entry>::iterator anEntry) : theClock(aClock), theEntry(anEntry) {}
    // The entry goes when the timer is destroyed, so advance() never calls the action of a
    // destroyed timer.
    ~ManualTimer() override { theClock->theEntries.erase(theEntry); }
    // The due time is relative to the clock's current time; starting a running timer again
    // replaces its due time.
    void start(int aMs) override { theEntry->theDue = theClock->theNow + aMs; }
    void stop() override { theEntry->theDue = -1; }
    bool isActive() const override { return theEntry->theDue >= 0; }

private:
    ManualClock* theClock;
    std::list<Entry>::iterator theEntry;
};

std::unique_ptr<VnViewClock::Timer> ManualClock::createTimer(std::function<void()> anAction)
{
    // A new timer starts stopped (-1) until start() is called.
    theEntries.push_back(Entry{std::move(anAction), -1});
    return std::make_unique<ManualTimer>(this, std::prev(theEntries.end()));
}

void ManualClock::advance(int aMs)
{
    const qint64 target = theNow + aMs;
    for (;;) {
        // The earliest due timer fires first, at its own time.
        auto next = theEntries.end();
        for (auto it = theEntries.begin(); it != theEntries.end(); ++it) {
            // Each pass picks the earliest due entry at or before target; with the strict <, a tie
            // goes to the entry earlier in the list.
            if (it->theDue >= 0 && it->theDue <= target && (next == theEntries.end() || it->theDue < next->theDue))
                next = it;
        }
        if (next == theEntries.end())
            break;
        theNow = next->theDue;
        // The entry is cleared before its action runs, so the action can restart it. Example: at
        // time 0 a timer set to 10 that restarts itself each time, advanced by 25, fires at 10 and
        // 20, and the clock ends at 25.
        next->theDue = -1;
        // The scan starts over after each action, because the action may have started or stopped
        // timers.
        next->theAction();
    }
    // The clock ends at target even when no timer fired.
    theNow = target;
}

// --- RectObject -------------------------------------------------------------------------------------

RectObject::RectObject(int aType, VnScManipulator* aTool, MyQCanvas* aCanvas, VnScEditor* aView, const QRect& aRect,
                       const QColor& aFill)
    : VnScObject(aTool, aCanvas, QString::number(aType), aView), theType(aType), theRect(aRect), theFill(aFill)
{
    // theLive counts the existing rectangles, so tests can check that objects were deleted.
    ++theLive;
}

RectObject::~RectObject()
{
    // Hidden before the count drops.
    hide();
    --theLive;
}

QPolygon RectObject::areaPoints() const
{
    // A closed QPolygon repeats the first corner at the end, giving five points.
    return QPolygon(theRect, true);
}

bool RectObject::isPointOnObject(const QPoint& aPoint, int* aNode, int)
{
    // No node is ever hit: aNode gets -1, and a point anywhere in the rectangle is on the object.
    if (aNode)
        *aNode = -1;
    return theRect.contains(aPoint);
}

void RectObject::setRect(const QRect& aRect)
{
    // invalidate() runs while the old rectangle is set and update() after the new one is, so both
    // areas are covered.
    invalidate();
    theRect = aRect;
    update();
}

void RectObject::drawShape(QPainter& aPainter)
{
    // Counts paints, so tests can tell whether the view redrew the object.
    ++theDraws;
    aPainter.fillRect(theRect, theFill);
}

// --- RecordingTool ----------------------------------------------------------------------------------

RecordingTool::RecordingTool(int aType, QToolBar* aToolBar, int aSwitchKey, int aFlags)
    : VnScManipulator(aToolBar, nullptr), theSwitchKey(aSwitchKey), theFlags(aFlags)
{
    // The object type is set after the base is built, and before the kernel signals are connected.
    theObjectType = aType;
    connectKernel();
}

// 157 is 0x9D, the bits 0x01, 0x04, 0x08, 0x10 and 0x80, so TestPointerTool::menuEntries() offers
// Properties, Set color, Hide, Delete and Animations.
RecordingTool::RecordingTool(int aType, QObject* aParent) : VnScManipulator(aParent), theSwitchKey(0), theFlags(157)
{
    theObjectType = aType;
    connectKernel();
}

void RecordingTool::connectKernel()
{
    // Connects the hub's signals to the base class's kernel slots.
    VnSFSignalCenter* center = theSignalCenter;
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipulator::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShowValue, this, &VnScManipulator::slotObjectShowValueInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipulator::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipulator::slotObjectColorChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentView, this, &VnScManipulator::slotCurrentViewInKernel);
}

void RecordingTool::record(QEvent* anEvent, const QPoint& aPos)
{
    theEvents.push_back({int(anEvent->type()), aPos});
    // theAccept decides whether the view sees the mouse event as accepted.
    anEvent->setAccepted(theAccept);
}

void RecordingTool::mousePressEvent(QMouseEvent* anEvent)
{
    record(anEvent, anEvent->pos());
}

void RecordingTool::mouseReleaseEvent(QMouseEvent* anEvent)
{
    record(anEvent, anEvent->pos());
}

void RecordingTool::mouseMoveEvent(QMouseEvent* anEvent)
{
    record(anEvent, anEvent->pos());
}

void RecordingTool::mouseDoubleClickEvent(QMouseEvent* anEvent)
{
    record(anEvent, anEvent->pos());
}

void RecordingTool::contextMenuEvent(QContextMenuEvent* anEvent)
{
    record(anEvent, anEvent->pos());
}

void RecordingTool::keyPressEvent(QKeyEvent* anEvent)
{
    // Key events are recorded with an empty point. The base handler runs first, and theAcceptKeys
    // then forces acceptance whatever the base decided.
    theEvents.push_back({int(anEvent->type()), QPoint(), anEvent->key()});
    VnScManipulator::keyPressEvent(anEvent);
    if (theAcceptKeys)
        anEvent->accept();
}

void RecordingTool::keyReleaseEvent(QKeyEvent* anEvent)
{
    theEvents.push_back({int(anEvent->type()), QPoint(), anEvent->key()});
    VnScManipulator::keyReleaseEvent(anEvent);
    if (theAcceptKeys)
        anEvent->accept();
}

void RecordingTool::removeScObject(VnScObject* anObject)
{
    // A name is recorded only for objects this tool holds, and is recorded before the base removes
    // the object.
    if (getObjectIdx(anObject) >= 0)
        theRemoved << anObject->getName();
    VnScManipulator::removeScObject(anObject);
}

QVariant RecordingTool::getValue(const QString&, const VnScObject*, QString& aUnit)
{
    // The same value and unit come back for any name.
    aUnit = theUnit;
    return theValue;
}

QList<QVariant> RecordingTool::getValues(const QStringList& aNames, const VnKernelObjectData*, QStringList& aUnits)
{
    // One value and one unit for each name; an empty name list gives empty lists.
    aUnits.clear();
    QList<QVariant> values;
    for (int i = 0; i < aNames.size(); ++i) {
        values << theValue;
        aUnits << theUnit;
    }
    return values;
}

void RecordingTool::recreateCanvasObjects(QPoint anOffset, qint64, bool)
{
    // Only records the offset and counts the call; nothing on the canvas is rebuilt.
    theRecreateOffset = anOffset;
    ++theRecreates;
}

int RecordingTool::createObjectFromContour(const VnSCSequence& aContour, QString)
{
    theCreatedFrom << aContour;
    // Keeps the contour and returns -1, with no object created.
    return -1;
}

void RecordingTool::modifyObjectFromContour(const VnSCSequence&, int anIndex)
{
    theModified << anIndex;
}

void RecordingTool::putKernelObject(int anIndex, const QColor& aColor, bool aVisible, const QPoint& aPos)
{
    // The descriptor is used without a null check, so the tool's type must be registered, as
    // registerTypes() does for the test types.
    const VnKernelObjectDataDescr* d = theKernelData->getDataDescriptor(theObjectType);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", aVisible);
    d->setValue(v, "col", aColor);
    d->setValue(v, "dispv", QString());
    d->setValue(v, "pos", aPos);
    d->setValue(v, "size", 1);
    // The push runs redo() at once, storing the kernel object under anIndex; the command stays on
    // theSetupStack.
    theSetupStack.push(
        new CmdCreateObject(theObjectType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

RectObject* RecordingTool::addObject(int anIndex, const QRect& aRect, const QColor& aColor, bool aVisible,
                                     const QPoint& aPos)
{
    putKernelObject(anIndex, aColor, aVisible, aPos);
    // With no editor, the object gets no canvas.
    auto* object = new RectObject(theObjectType, this, theScEditor ? theScEditor->getCanvas() : nullptr, theScEditor,
                                  aRect, aColor);
    object->setName(QStringLiteral("%1/%2").arg(theObjectType).arg(anIndex));
    object->setColor(aColor);
    object->setVisible(aVisible);
    // The counter is reset after setup, so tests count only later setVisible() calls.
    object->theVisibleCalls = 0;
    // Stored under the same index as the kernel object, so both are found by one index.
    theScObjects.insert(anIndex, object);
    return object;
}

// --- TestPointerTool --------------------------------------------------------------------------------

QStringList TestPointerTool::menuEntries()
{
    // Starts with all bits set and ANDs in the flags of each selected object's owner. Objects
    // without an owner don't narrow the flags, and an empty selection offers every entry.
    int flags = ~0;
    for (VnScObject* object : theScEditor->getSelectedTracks()) {
        if (VnScManipulator* owner = object->getParentManipulator())
            flags &= owner->getScObjectFlags(object);
    }
    QStringList entries;
    if (flags & 0x01)
        entries << "Properties";
    if (flags & 0x04)
        entries << "Set color";
    if (flags & 0x08)
        entries << "Hide";
    if (flags & 0x10)
        entries << "Delete";
    if (flags & 0x20)
        entries << "Custom actions";
    if (flags & 0x40)
        entries << "Display value";
    // Paste is shown as disabled when the keyframe clipboard is empty.
    if (flags & 0x80)
        entries << "Animations" << (VnScManipulator::isClipboardKeyframes() ? "Paste" : "Paste (disabled)");
    return entries;
}

// --- TestZoomTool -----------------------------------------------------------------------------------

void TestZoomTool::zoomTo(double aScale, QPoint aPoint)
{
    VnScEditor* view = theScEditor;
    // (0, 0) means no point was given, and the visible centre, mapped to the canvas, is used
    // instead; canvas point 0, 0 itself can't be asked for.
    if (aPoint == QPoint(0, 0))
        aPoint = view->toCanvas(QPointF(view->visibleWidth() / 2.0, view->visibleHeight() / 2.0));
    // The position of aPoint in the viewport, which every step keeps in place.
    const QPoint under =
        VnViewGeometry::map(view->worldMatrix(), aPoint) - QPoint(view->contentsX(), view->contentsY());
    const double start = view->worldMatrix().m11();
    // Four equal steps; from 1.0 to 2.0 the scales are 1.25, 1.5, 1.75 and 2.0.
    for (int step = 1; step <= 4; ++step) {
        const double scale = start + (aScale - start) * step / 4.0;
        view->setWorldMatrix(QTransform::fromScale(scale, scale));
        view->setFixedSize(view->contentsWidth(), view->contentsHeight());
        const QPoint moved = VnViewGeometry::map(view->worldMatrix(), aPoint) - under;
        // Scrolls so that aPoint comes back under the same viewport position, clamped at 0 on each
        // axis.
        view->setContentsPos(qMax(0, moved.x()), qMax(0, moved.y()));
        // Events are processed after each step, so every step is laid out and painted.
        QCoreApplication::processEvents();
    }
}

void TestZoomTool::zoomIn(QPoint aPoint)
{
    VnScEditor* view = theScEditor;
    MyQCanvas* canvas = view->getCanvas();
    // The lowest scale that still fills the view's minimum size; a minimum width of 100 on a
    // 400-wide canvas gives 0.25.
    const double lowest =
        qMax(double(view->minimumWidth()) / canvas->width(), double(view->minimumHeight()) / canvas->height());
    // Halves the scale, but never below that lowest scale.
    zoomTo(qMax(view->worldMatrix().m11() / 2.0, lowest), aPoint);
}

void TestZoomTool::zoomOut(QPoint aPoint)
{
    const double scale = theScEditor->worldMatrix().m11() * 2.0;
    // From 16 the scale goes to 32; from 32 the doubled 64 is over the limit, so nothing happens.
    if (scale > 32.0)
        return;
    zoomTo(scale, aPoint);
}

void TestZoomTool::zoom11(QPoint aPoint)
{
    zoomTo(1.0, aPoint);
}

} // namespace ViewTest

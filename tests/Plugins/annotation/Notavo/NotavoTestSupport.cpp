/*
 * Builds the one workbench the Notavo tests share, and the fixtures that run on it. bench() makes
 * the Workbench on its first call; its constructor registers the fake measurable type with the
 * kernel and shows the view, and a global gtest environment destroys it after the last test.
 * NotavoFixture::SetUp calls Workbench::reset, so each test starts from an empty kernel with the
 * distance tool selected, and routes the application's error log into a list that takeLog hands
 * out. MeasureFixture builds a measurement window after the base setup and destroys it before the
 * base teardown, and its readers list that window's table labels and texts.
 */
#include "NotavoTestSupport.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace NotavoTest {

namespace {

// Null until bench() first runs, and set back to null by NotavoBenchEnvironment::TearDown.
std::unique_ptr<Workbench> theNotavoBench;
// Filled by collectNotavoLog while a test runs, cleared in SetUp and emptied by takeLog.
QStringList theNotavoLog;

void collectNotavoLog(const QString& aText)
{
    theNotavoLog << aText;
}

// The workbench lives between the first and the last test, inside the application's lifetime.
class NotavoBenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theNotavoBench.reset(); }
};

// Registering during static initialisation hands the environment to gtest, which owns it from then
// on; the stored pointer is never read.
const ::testing::Environment* const theNotavoEnvironment =
    ::testing::AddGlobalTestEnvironment(new NotavoBenchEnvironment);

} // namespace

VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

// Descriptor of the distance type kType, which createDistance and animate use to build their
// keyframe vectors.
const VnKernelObjectDataDescr* descr()
{
    return kd()->getDataDescriptor(kType);
}

QString pointText(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

// --- FakeMeasurable --------------------------------------------------------------------------------

FakeMeasurable::FakeMeasurable() : VnScManipulator(nullptr)
{
    theObjectType = kFakeType;
    theValueNames << QStringLiteral("Value") << QStringLiteral("Count");
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipulator::slotObjectRemovedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectShow, this, &VnScManipulator::slotObjectShowInKernel);
}

// Finds anObject's index by a linear scan of the kernel's fake objects, leaving -1 when none
// matches. Only "Value" is answered, and only for indexes given to add(); any other name or an
// unknown object gives an invalid QVariant with an empty unit. Both lists keep aNames' order and
// length: {"Value","Count"} for an object added as (3, 2.5, "mm") gives {2.5, invalid} and {"mm",
// ""}.
QList<QVariant> FakeMeasurable::getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                                          QStringList& aUnits)
{
    // Counts every call, including calls that answer nothing, so a test can see whether the
    // measurement window asked.
    ++theAsked;
    aUnits.clear();
    int index = -1;
    const auto objects = theKernelData->getObjects().value(kFakeType);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it.value() == anObject)
            index = it.key();
    }
    QList<QVariant> values;
    for (const QString& name : aNames) {
        const bool known = name == QLatin1String("Value") && theValues.contains(index);
        values << (known ? theValues[index].first : QVariant());
        aUnits << (known ? theValues[index].second : QString());
    }
    return values;
}

// Records the value, puts a 5 x 5 rect item on the view at x = anIndex * 10 (index 3 lands at
// (30,0)), and creates the kernel object through theSetupStack rather than the workbench stack, so
// the test's own undo count is not changed.
void FakeMeasurable::add(int anIndex, const QVariant& aValue, const QString& aUnit)
{
    theValues[anIndex] = qMakePair(aValue, aUnit);
    // Without an editor the item gets no canvas.
    auto* item = new ViewTest::RectObject(kFakeType, this, theScEditor ? theScEditor->getCanvas() : nullptr,
                                          theScEditor, QRect(anIndex * 10, 0, 5, 5));
    theScObjects.insert(anIndex, item);
    const VnKernelObjectDataDescr* d = theKernelData->getDataDescriptor(kFakeType);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", true);
    d->setValue(v, "col", QColor(Qt::red));
    d->setValue(v, "dispv", QString());
    d->setValue(v, "pos", QPoint(anIndex, 0));
    d->setValue(v, "size", 1);
    theSetupStack.push(new CmdCreateObject(kFakeType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

void FakeMeasurable::clear()
{
    // The setup commands are cleared before the items are deleted. The flags, name and ask counter
    // then go back to the same values the header initialises them with.
    theSetupStack.clear();
    for (VnScObject* item : std::as_const(theScObjects))
        delete item;
    theScObjects.clear();
    theValues.clear();
    theFlags = 0x2DC & ~0x80;
    theName = QStringLiteral("Fake");
    theAsked = 0;
}

// --- the workbench ---------------------------------------------------------------------------------

Workbench::Workbench()
{
    // Types are registered and the kernel is reset before any tool or descriptor is attached to
    // it.
    ViewTest::registerTypes();
    KernelFixtures::resetKernel();
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setMaximumAllowedSize(QSize(640, 480));
    view.setCanvas(&canvas);
    view.setUndoStack(&stack);
    view.resize(640, 480);
    pointer.setUndoStack(&stack);
    pointer.setScEditor(&view);
    // As the program loads a plug-in tool.
    tool.initManipulator(&bar);
    tool.setUndoStack(&stack);
    tool.setScEditor(&view);
    // The five parameters, ids 0 to 4, fill the count of 5 and match the names and types that
    // add() writes.
    auto* fakeDescr = new VnKernelObjectDataDescr(kFakeType, 5);
    fakeDescr->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    fakeDescr->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
    fakeDescr->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
    fakeDescr->addParamDescr(3, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    fakeDescr->addParamDescr(4, "size", QMetaType::Int, ParamDescr::KeyframeLinear);
    // Runs once per process, because bench() builds only one Workbench, so kFakeType is never
    // registered twice.
    EXPECT_TRUE(kd()->registerObjectType(&fake, kFakeType));
    EXPECT_TRUE(kd()->registerDataDescriptor(fakeDescr, kFakeType));
    fake.setUndoStack(&stack);
    fake.setScEditor(&view);
    // The view is shown and waited for, so that later QTest mouse events reach an exposed
    // viewport.
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
}

Workbench::~Workbench()
{
    // The undo stack is emptied before the fake tool's and the distance tool's items are deleted.
    stack.clear();
    fake.clear();
    for (VnScObject* item : tool.items())
        delete item;
    tool.items().clear();
}

void Workbench::reset()
{
    // The order is stack, then the view's grab, track and selection, then item deletion, then a
    // kernel reset. The kernel then gets a new 640 x 480 image, zoom 1, an identity transform and
    // scroll 0,0. The clipboard, last value name and animation flag on VnScManipulator and the
    // grid colour are static, so they outlive a test and are set back here. The button click comes
    // last and makes the distance tool the view's tool, which SetUp asserts.
    stack.clear();
    view.setMouseGrabber(nullptr, false);
    view.setCurrentTrack(nullptr, false);
    view.clearSelection();
    fake.clear();
    for (VnScObject* item : tool.items())
        delete item;
    tool.items().clear();
    KernelFixtures::resetKernel();
    // The image size matches the canvas and the view's maximum allowed size.
    kd()->setImage(new VnImage(640, 480, 3));
    kd()->setCurrentZoom(1.0);
    view.setWorldMatrix(QTransform());
    view.setContentsPos(0, 0);
    VnScManipulator::theLastUsedValueName.clear();
    VnScManipulator::theCurrentViewAnimated = false;
    VnScManipulator::theClipboardKeyframes.clear();
    VnAppSettings::theGridColor = gridColor;
    tool.getToolButton()->click();
}

Workbench& bench()
{
    // Built lazily on the first call, which the fixture member w and extraTool both reach, and
    // kept until the environment's TearDown.
    if (!theNotavoBench)
        theNotavoBench = std::make_unique<Workbench>();
    return *theNotavoBench;
}

// --- the prompt ------------------------------------------------------------------------------------

QAction* MenuPrompt::menu(QMenu* aMenu, const QPoint&)
{
    // Each call uses up one scripted answer. With none left the answer is empty, no entry matches,
    // null is returned and the menu counts as closed. Entries are recorded whether or not one is
    // chosen, and if two entries share the answer's text the last one wins.
    QStringList entries;
    QAction* chosen = nullptr;
    const QString answer = theMenuAnswers.isEmpty() ? QString() : theMenuAnswers.takeFirst();
    for (QAction* action : aMenu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator() && action->text() == answer)
            chosen = action;
    }
    theMenus << entries;
    return chosen;
}

QColor MenuPrompt::popupColor(const QColor&, const QPoint&, QWidget*)
{
    // Counts the requests and returns the scripted colour, ignoring the initial colour and the
    // position.
    ++theColorAsked;
    return theColor;
}

// --- the fixture -----------------------------------------------------------------------------------

void NotavoFixture::SetUp()
{
    // reset() has to run before the assert, because it is the step that selects the distance tool.
    // The log is cleared before the callback is hooked, so text from earlier tests is not
    // collected.
    w.reset();
    ASSERT_EQ(view.getManipulator(), &tool);
    theNotavoLog.clear();
    VnAppError::theLogCB = collectNotavoLog;
}

void NotavoFixture::TearDown()
{
    // Unhooked first, so messages produced after the test are not collected.
    VnAppError::theLogCB = nullptr;
    // A test that left a drag open has it ended here, so the next one starts idle.
    if (tool.current())
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
}

void NotavoFixture::drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aModifiers)
{
    // Press at aFrom, one move straight to aTo, then release there, so the tool sees only one
    // intermediate position.
    QWidget* viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, aModifiers, aFrom);
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, aModifiers, aTo);
    QTest::mouseRelease(viewport, Qt::LeftButton, aModifiers, aTo);
}

void NotavoFixture::createDistance(int anIndex, const QPoint& aPos, const QPoint& anEnd, const QString& aValueName,
                                   bool aVisible)
{
    const VnKernelObjectDataDescr* d = descr();
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", aVisible);
    d->setValue(v, "col", QColor(Qt::red));
    d->setValue(v, "dispv", aValueName);
    d->setValue(v, "pos", aPos);
    d->setValue(v, "ep", anEnd);
    // Goes on the workbench stack, so it counts in stack.count() and stack.undo() removes it.
    stack.push(new CmdCreateObject(kType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

void NotavoFixture::animate(int anIndex, const QList<QPair<qint64, QPair<QPoint, QPoint>>>& aKeys)
{
    const VnKernelObjectDataDescr* d = descr();
    // One switch command, then one change per key that sets pos and ep at that frame, so N keys
    // add N + 1 stack entries.
    stack.push(new CmdSwitchAnimation(kType, anIndex, true));
    for (const auto& key : aKeys) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", key.first, key.second.first);
        d->setKeyframe(values, "ep", key.first, key.second.second);
        stack.push(new CmdChangeObject(kType, anIndex, values, false));
    }
}

QVariant NotavoFixture::value(int anIndex, const char* aName) const
{
    return KernelFixtures::currentValue(kType, anIndex, aName);
}

VnKernelObjectData* NotavoFixture::object(int anIndex) const
{
    return kd()->getObject(kType, anIndex);
}

void NotavoFixture::calibrate(const QString& aName, double aScale, const QString& aUnit)
{
    // Creating the calibration comes before making it current, because the second command refers
    // to it by name.
    stack.push(new CmdCreateCalibration(aName, VnCalibData(aScale, aUnit, 0.0)));
    stack.push(new CmdCurrentCalibration(aName));
}

QStringList NotavoFixture::takeLog()
{
    QStringList log;
    // Swapping hands out the collected lines and leaves the list empty, so each call returns only
    // what was logged since the previous call.
    log.swap(theNotavoLog);
    return log;
}

} // namespace NotavoTest

namespace NotavoTest {

void MeasureFixture::SetUp()
{
    // The base setup runs first, so the kernel is clean when the window is built. The
    // manipulators-loaded signal is sent last, after the window is attached to the bar, stack and
    // view.
    NotavoFixture::SetUp();
    measure = std::make_unique<VnScManipMeasure>(&w.window);
    measure->initManipulator(&w.bar);
    measure->setUndoStack(&stack);
    measure->setScEditor(&view);
    VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
}

void MeasureFixture::TearDown()
{
    // The dock pointer is taken before the window is destroyed, the dock is deleted after it, and
    // the base teardown runs last.
    QDockWidget* dock = measure->getDock();
    measure.reset();
    delete dock;
    NotavoFixture::TearDown();
}

QStringList MeasureFixture::rows() const
{
    QStringList labels;
    // A row without a header item gives an empty label, so there is still one string per row.
    for (int row = 0; row < table()->rowCount(); ++row)
        labels << (table()->verticalHeaderItem(row) ? table()->verticalHeaderItem(row)->text() : QString());
    return labels;
}

QStringList MeasureFixture::columns() const
{
    QStringList labels;
    const QHeaderView* header = table()->horizontalHeader();
    // Walks visual positions and maps each one through logicalIndex, so a moved column is listed
    // where it is shown.
    for (int position = 0; position < table()->columnCount(); ++position) {
        const QTableWidgetItem* item = table()->horizontalHeaderItem(header->logicalIndex(position));
        labels << (item ? item->text() : QString());
    }
    return labels;
}

QStringList MeasureFixture::cells(int aRow) const
{
    QStringList texts;
    const QHeaderView* header = table()->horizontalHeader();
    for (int position = 0; position < table()->columnCount(); ++position) {
        const QTableWidgetItem* item = table()->item(aRow, header->logicalIndex(position));
        texts << (item ? item->text() : QString());
    }
    return texts;
}

QStringList MeasureFixture::statistics(const QString& aTypeName, int aRow) const
{
    QStringList texts;
    // Returns an empty list when aTypeName has no statistics table; this table's columns are read
    // by plain index, not through a header.
    QTableWidget* stats = measure->getStatTable(aTypeName);
    if (!stats)
        return texts;
    for (int column = 0; column < stats->columnCount(); ++column) {
        const QTableWidgetItem* item = stats->item(aRow, column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

} // namespace NotavoTest

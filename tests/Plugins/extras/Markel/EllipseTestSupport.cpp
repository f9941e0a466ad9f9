/*
 * Backs the ellipse tool tests with one workbench shared by every test: bench() builds it on first
 * use, and a gtest global environment destroys it after the last test. The fixture's SetUp resets
 * the workbench, checks that the tool is current in ellipse mode, and routes VnAppError's log
 * callback into a file-local list that takeLog drains. TearDown unhooks the callback and ends any
 * open drag. Objects are created and animated by pushing kernel commands onto the workbench's undo
 * stack, so tests can undo them. The contour helpers build point sequences from polygons or a
 * sampled, rotated ellipse.
 */
#include "EllipseTestSupport.h"

#include "KernelFixtures.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace EllipseTest {

namespace {

// Null until the first bench() call, and null again once the environment's TearDown has run.
std::unique_ptr<Workbench> theBench;
// Filled by collectLog while SetUp has it hooked, cleared in each SetUp and emptied by takeLog.
QStringList theLog;

void collectLog(const QString& aText)
{
    theLog << aText;
}

// The workbench lives between the first and the last test, inside the application's lifetime.
class WorkbenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theBench.reset(); }
};

// Runs during static initialisation, so the environment is in place before any test starts; gtest
// owns the environment object from here on.
const ::testing::Environment* const theEnvironment = ::testing::AddGlobalTestEnvironment(new WorkbenchEnvironment);

} // namespace

VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

const VnKernelObjectDataDescr* descr()
{
    return kd()->getDataDescriptor(kType);
}

QString text(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

// The stack is cleared first, so its commands go before the items they may refer to. The tool's
// map is then emptied so that it holds no deleted pointers when the tool itself is destroyed.
Workbench::~Workbench()
{
    stack.clear();
    for (VnScObject* item : tool.items())
        delete item;
    tool.items().clear();
}

// The tool's items are deleted inside resetAround, before the kernel is reset. Clicking the
// ellipse button afterwards makes the tool current in shape 0, which EllipseFixture::SetUp
// asserts.
void Workbench::reset()
{
    resetAround([this] {
        for (VnScObject* item : tool.items())
            delete item;
        tool.items().clear();
    });
    tool.getToolButton()->click();
}

// The first call comes from the fixture's member initialiser `w = bench()`, so the workbench is
// built while the first test object is being constructed.
Workbench& bench()
{
    if (!theBench)
        theBench = std::make_unique<Workbench>();
    return *theBench;
}

// The order matters. The reset comes before the asserts so that they check the clean state, and
// theLog is cleared before the callback is set so that only this test's messages are collected.
void EllipseFixture::SetUp()
{
    w.reset();
    ASSERT_EQ(view.getManipulator(), &tool);
    ASSERT_EQ(tool.getRectangleMode(), 0);
    theLog.clear();
    VnAppError::theLogCB = collectLog;
}

void EllipseFixture::TearDown()
{
    VnAppError::theLogCB = nullptr;
    // A test that left a drag open has it ended here, so the next one starts idle.
    if (tool.drawnObject())
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
}

// Example: drag((100,100), (110,130)) presses at (100,100), moves through each aVia point and then
// to (110,130) with no button reported, and releases there. The modifiers are passed on every
// event.
void EllipseFixture::drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aModifiers,
                          const QList<QPoint>& aVia)
{
    QWidget* viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, aModifiers, aFrom);
    for (const QPoint& point : aVia)
        QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, aModifiers, point);
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, aModifiers, aTo);
    QTest::mouseRelease(viewport, Qt::LeftButton, aModifiers, aTo);
}

// Sets all seven values the type stores and pushes one CmdCreateObject, so one undo step removes
// the object again.
void EllipseFixture::createObject(int anIndex, const QPoint& aPos, const QPoint& anEnd, double anExtent, int aShape,
                                  const QString& aValueName)
{
    const VnKernelObjectDataDescr* d = VnSFKernelData::getInstance()->getDataDescriptor(kType);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", true);
    d->setValue(v, "col", QColor(Qt::red));
    d->setValue(v, "dispv", aValueName);
    d->setValue(v, "pos", aPos);
    d->setValue(v, "ep", anEnd);
    d->setValue(v, "h", anExtent);
    d->setValue(v, "sh", aShape);
    stack.push(new CmdCreateObject(kType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

// Pushes one switch-animation command and then one change command per key. Each change carries
// only a "pos" key frame at that key's frame, so animating with n keys adds n + 1 commands to the
// stack.
void EllipseFixture::animate(int anIndex, const QList<QPair<qint64, QPoint>>& aKeys)
{
    const VnKernelObjectDataDescr* d = VnSFKernelData::getInstance()->getDataDescriptor(kType);
    stack.push(new CmdSwitchAnimation(kType, anIndex, true));
    for (const auto& key : aKeys) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", key.first, key.second);
        stack.push(new CmdChangeObject(kType, anIndex, values, false));
    }
}

QVariant EllipseFixture::value(int anIndex, const char* aName) const
{
    return KernelFixtures::currentValue(kType, anIndex, aName);
}

VnKernelObjectData* EllipseFixture::object(int anIndex) const
{
    return VnSFKernelData::getInstance()->getObject(kType, anIndex);
}

// Swapping leaves theLog empty, so a second call returns only the messages logged after the first.
QStringList EllipseFixture::takeLog()
{
    QStringList log;
    log.swap(theLog);
    return log;
}

// Point i of the sequence is aPoints[i], and the origin is set after all points are put.
VnSCSequence contour(const QPoint& anOrigin, const QPolygon& aPoints)
{
    VnSCSequence sequence;
    for (qsizetype i = 0; i < aPoints.size(); ++i)
        sequence.putPoint(int(i), aPoints[i].x(), aPoints[i].y());
    sequence.setOrigin(anOrigin);
    return sequence;
}

// Samples 360 points, one per degree, on the axis-aligned ellipse, then turns each point about
// aCentre and rounds it to whole pixels. Example: width 60, height 20 and 0 degrees give centre +
// (30,0) at i = 0 and centre + (0,10) at i = 90. At 90 degrees, i = 0 gives centre + (0,30).
VnSCSequence ellipseContour(const QPoint& anOrigin, const QPoint& aCentre, double aWidth, double aHeight,
                            double aDegrees)
{
    QPolygon points;
    const double turn = aDegrees * M_PI / 180.0;
    for (int i = 0; i < 360; ++i) {
        const double t = i * M_PI / 180.0;
        const double x = aWidth / 2.0 * std::cos(t);
        const double y = aHeight / 2.0 * std::sin(t);
        points << QPoint(int(std::lround(aCentre.x() + x * std::cos(turn) - y * std::sin(turn))),
                         int(std::lround(aCentre.y() + x * std::sin(turn) + y * std::cos(turn))));
    }
    return contour(anOrigin, points);
}

} // namespace EllipseTest

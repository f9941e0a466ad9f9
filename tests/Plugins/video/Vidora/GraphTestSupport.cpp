/*
 * Test doubles and a fixture for the graph panel. RecordingPlot stands in for the plot control:
 * each call is logged as text such as "SetWidth(1, 2)", a few calls also keep a small model of
 * series points, marker count and label texts, and take() hands the log to the test and empties
 * it. Its press, move and similar helpers store the pointer and hit state first and then emit the
 * control's signals, as a user's click would. RecordingPrompt answers message boxes, text inputs,
 * file dialogs and menus from queued answers while logging what was asked. The GraphTool objects
 * are built and registered with the kernel once per run and live in a static map, and GraphFixture
 * resets the kernel around each test, installs a factory that makes RecordingPlot controls, and
 * opens the VnGuiPlot with the calls made while opening thrown away.
 */
#include "GraphTestSupport.h"

#include "KernelFixtures.h"
#include "VnAxContainer.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMediaInfo.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <map>

namespace GraphTest {

namespace {

// num takes a double, so ints print through QString::number(double) in its default format with six
// significant digits: 1234567 would be logged as 1.23457e+06.
QString num(double aValue)
{
    return QString::number(aValue);
}

// args({"3", "4"}) gives "3, 4", so SetTypeMarker(3, 4) is logged as "SetTypeMarker(3, 4)".
QString args(std::initializer_list<QString> aParts)
{
    return QStringList(aParts).join(QStringLiteral(", "));
}

std::map<int, std::unique_ptr<GraphTool>>& tools()
{
    // A function-local static is built on its first call, whichever code asks first; the map owns
    // every tool.
    static std::map<int, std::unique_ptr<GraphTool>> registered;
    return registered;
}

// The tools go with the last test, inside the application's lifetime.
class ToolsEnvironment : public ::testing::Environment
{
public:
    // Deletes each tool's canvas items while the application still exists; the tools themselves
    // stay in the map.
    void TearDown() override
    {
        for (auto& entry : tools())
            entry.second->clearItems();
    }
};

// Runs the registration during static initialisation; gtest takes ownership of the environment,
// and the constant exists only to make that call.
const ::testing::Environment* const theEnvironment = ::testing::AddGlobalTestEnvironment(new ToolsEnvironment);

VnKernelObjectDataDescr* makeDescriptor(int aType)
{
    // Of the four parameters added, only "val" is keyframed linearly; the other three are
    // KeyframeConstant.
    auto* descr = new VnKernelObjectDataDescr(aType, 4);
    descr->addParamDescr(ParamVisible, QStringLiteral("vis"), QMetaType::Bool, ParamDescr::KeyframeConstant);
    descr->addParamDescr(ParamColor, QStringLiteral("col"), QMetaType::QColor, ParamDescr::KeyframeConstant);
    descr->addParamDescr(ParamValueName, QStringLiteral("dispv"), QMetaType::QString, ParamDescr::KeyframeConstant);
    descr->addParamDescr(ParamValue, QStringLiteral("val"), QMetaType::Double, ParamDescr::KeyframeLinear);
    return descr;
}

} // namespace

// --- RecordingPlot ----------------------------------------------------------------------------------------

void RecordingPlot::CreateMarker()
{
    record(QStringLiteral("CreateMarker()"));
    ++theMarkers;
}

void RecordingPlot::SetTypeMarker(int aMarker, int aKind)
{
    record(QStringLiteral("SetTypeMarker(%1)").arg(args({num(aMarker), num(aKind)})));
}

void RecordingPlot::SetWidthMarker(int aMarker, int aWidth)
{
    record(QStringLiteral("SetWidthMarker(%1)").arg(args({num(aMarker), num(aWidth)})));
}

void RecordingPlot::SetMarkerColor(int aMarker, uint aColorRef, int aParam)
{
    // The colour reference goes through QString::number(uint), not num, so it is logged with all
    // its digits.
    record(QStringLiteral("SetMarkerColor(%1)").arg(args({num(aMarker), QString::number(aColorRef), num(aParam)})));
}

void RecordingPlot::ShowMarker(int aMarker, bool aShow)
{
    record(QStringLiteral("ShowMarker(%1)").arg(args({num(aMarker), aShow ? "true" : "false"})));
}

void RecordingPlot::SetMarkerXPosition(int aMarker, double anX)
{
    record(QStringLiteral("SetMarkerXPosition(%1)").arg(args({num(aMarker), num(anX)})));
}

void RecordingPlot::SetMarkerYPosition(int aMarker, double aY)
{
    record(QStringLiteral("SetMarkerYPosition(%1)").arg(args({num(aMarker), num(aY)})));
}

void RecordingPlot::CreateSeries()
{
    record(QStringLiteral("CreateSeries()"));
    // Series indexes follow creation order; removing one shifts the later ones down.
    thePoints.append(QList<QPointF>());
}

void RecordingPlot::RemoveSeries(int aSeries)
{
    record(QStringLiteral("RemoveSeries(%1)").arg(aSeries));
    // An index out of range is still logged but changes nothing.
    if (aSeries >= 0 && aSeries < thePoints.size())
        thePoints.removeAt(aSeries);
}

void RecordingPlot::SetPropertySeries(int aSeries, int aParam, const QColor& aColor)
{
    record(QStringLiteral("SetPropertySeries(%1)").arg(args({num(aSeries), num(aParam), aColor.name()})));
}

void RecordingPlot::SetWidth(int aSeries, int aWidth)
{
    record(QStringLiteral("SetWidth(%1)").arg(args({num(aSeries), num(aWidth)})));
}

int RecordingPlot::NPoints(int aSeries)
{
    record(QStringLiteral("NPoints(%1)").arg(aSeries));
    // An unknown series reports zero points.
    return aSeries >= 0 && aSeries < thePoints.size() ? int(thePoints[aSeries].size()) : 0;
}

void RecordingPlot::RemovePoints(int aSeries, int aFirst, int aCount)
{
    record(QStringLiteral("RemovePoints(%1)").arg(args({num(aSeries), num(aFirst), num(aCount)})));
    if (aSeries >= 0 && aSeries < thePoints.size())
        thePoints[aSeries].remove(aFirst, aCount);
}

void RecordingPlot::AddPointToSeries(int aSeries, double anX, double aY)
{
    record(QStringLiteral("AddPointToSeries(%1)").arg(args({num(aSeries), num(anX), num(aY)})));
    if (aSeries >= 0 && aSeries < thePoints.size())
        thePoints[aSeries].append(QPointF(anX, aY));
}

void RecordingPlot::SetWidthBar(int aWidth)
{
    record(QStringLiteral("SetWidthBar(%1)").arg(aWidth));
}

void RecordingPlot::SetDrawBar(int aBars)
{
    record(QStringLiteral("SetDrawBar(%1)").arg(aBars));
}

void RecordingPlot::RemoveAll()
{
    record(QStringLiteral("RemoveAll()"));
    // Clears the whole model, points, marker count and label texts, as well as logging the call.
    thePoints.clear();
    theMarkers = 0;
    theLabelTexts.clear();
}

void RecordingPlot::SetAutoYScale(int anAuto)
{
    record(QStringLiteral("SetAutoYScale(%1)").arg(anAuto));
}

void RecordingPlot::SetBox(double anX, double aY, double aWidth, double aHeight)
{
    record(QStringLiteral("SetBox(%1)").arg(args({num(anX), num(aY), num(aWidth), num(aHeight)})));
}

void RecordingPlot::Shadow(int anOn, int aDx, int aDy, int anAlpha, int aRed, int aGreen, int aBlue)
{
    record(QStringLiteral("Shadow(%1)")
               .arg(args({num(anOn), num(aDx), num(aDy), num(anAlpha), num(aRed), num(aGreen), num(aBlue)})));
}

void RecordingPlot::SetTitleXAxis(const QString& aTitle)
{
    record(QStringLiteral("SetTitleXAxis(%1)").arg(aTitle));
}

void RecordingPlot::SetXUnits(const QString& aUnit)
{
    record(QStringLiteral("SetXUnits(%1)").arg(aUnit));
}

void RecordingPlot::SetTitleYAxis(const QString& aTitle)
{
    record(QStringLiteral("SetTitleYAxis(%1)").arg(aTitle));
}

void RecordingPlot::SetYUnits(const QString& aUnit)
{
    record(QStringLiteral("SetYUnits(%1)").arg(aUnit));
}

void RecordingPlot::BeginDrawZoomBox(uint aColorRef, int aParam)
{
    record(QStringLiteral("BeginDrawZoomBox(%1)").arg(args({QString::number(aColorRef), num(aParam)})));
}

void RecordingPlot::DrawZoomBox()
{
    record(QStringLiteral("DrawZoomBox()"));
}

void RecordingPlot::EndZoomAndRecalc()
{
    record(QStringLiteral("EndZoomAndRecalc()"));
}

void RecordingPlot::UndoZoom(int aSteps)
{
    record(QStringLiteral("UndoZoom(%1)").arg(aSteps));
}

void RecordingPlot::SetDefaultsCursors()
{
    record(QStringLiteral("SetDefaultsCursors()"));
}

void RecordingPlot::SetUsersCursor(int aCursor)
{
    record(QStringLiteral("SetUsersCursor(%1)").arg(aCursor));
}

void RecordingPlot::CreateFloatingLabel(const QString& aText)
{
    record(QStringLiteral("CreateFloatingLabel(%1)").arg(aText));
    // Label indexes follow creation order, the index RemoveLabel uses.
    theLabelTexts.append(aText);
}

void RecordingPlot::SetShelf(int aLabel, double anX, double aY, int aDx, int aDy, int aWidth, int aSpare1, int aSpare2)
{
    record(
        QStringLiteral("SetShelf(%1)")
            .arg(args({num(aLabel), num(anX), num(aY), num(aDx), num(aDy), num(aWidth), num(aSpare1), num(aSpare2)})));
}

void RecordingPlot::ShowLabel(int aLabel, int aShow)
{
    record(QStringLiteral("ShowLabel(%1)").arg(args({num(aLabel), num(aShow)})));
}

void RecordingPlot::RemoveLabel(int aLabel)
{
    record(QStringLiteral("RemoveLabel(%1)").arg(aLabel));
    if (aLabel >= 0 && aLabel < theLabelTexts.size())
        theLabelTexts.removeAt(aLabel);
}

void RecordingPlot::SetAnchor(int aLabel, double anX, double aY)
{
    record(QStringLiteral("SetAnchor(%1)").arg(args({num(aLabel), num(anX), num(aY)})));
}

bool RecordingPlot::SaveGraphToJPEG(const QString& aPath)
{
    record(QStringLiteral("SaveGraphToJPEG(%1)").arg(aPath));
    // Returns whatever the test put in theJpegWritten.
    return theJpegWritten;
}

void RecordingPlot::setTestSeriesHit(bool aTest)
{
    // Logged without parentheses, so a prefix filter must match "TestSeriesHit=".
    record(QStringLiteral("TestSeriesHit=%1").arg(aTest ? "true" : "false"));
}

QStringList RecordingPlot::take()
{
    QStringList calls;
    // Swapping hands the log to the caller and leaves theCalls empty in one step.
    calls.swap(theCalls);
    return calls;
}

QStringList RecordingPlot::take(const QStringList& aPrefixes)
{
    QStringList kept;
    // The whole log is taken, so calls the filter drops are gone too; kept calls stay in order,
    // each once even when several prefixes match.
    for (const QString& call : take()) {
        for (const QString& prefix : aPrefixes) {
            if (call.startsWith(prefix)) {
                kept << call;
                break;
            }
        }
    }
    return kept;
}

void RecordingPlot::press(double anX, double aY)
{
    // The position is stored before the signal, so slots that read it see the new point.
    theMouse = QPointF(anX, aY);
    emit leftbuttondown();
}

void RecordingPlot::move(double anX, double aY)
{
    theMouse = QPointF(anX, aY);
    emit ChangePosition();
}

void RecordingPlot::release(double anX, double aY)
{
    theMouse = QPointF(anX, aY);
    emit leftbuttonup();
}

void RecordingPlot::rightRelease()
{
    emit rightbuttonup();
}

void RecordingPlot::pressOnSeries(int aSeries, double anX, double aY)
{
    theMouse = QPointF(anX, aY);
    theHitSeries = aSeries;
    // A negative series means a press off every series, so focus is dropped instead of set; either
    // focus signal comes before leftbuttondown.
    if (aSeries >= 0)
        emit setfocusseries();
    else
        emit killfocusseries();
    emit leftbuttondown();
}

void RecordingPlot::rightPress(double anX, double aY, int aLabel)
{
    theMouse = QPointF(anX, aY);
    theHitLabel = aLabel;
    emit rightbuttondown();
}

void RecordingPlot::pressOnLabel(int aLabel, double anX, double aY)
{
    theMouse = QPointF(anX, aY);
    theHitLabel = aLabel;
    // A label press sends killfocusseries, then the label signal, then the plain press, in that
    // order.
    emit killfocusseries();
    emit leftbuttondownOnLabel();
    emit leftbuttondown();
}

void RecordingPlot::doubleClickOnLabel(int aLabel)
{
    theHitLabel = aLabel;
    emit leftdblclkbuttonOnLabel();
}

// --- RecordingPrompt ---------------------------------------------------------------------------------------

QMessageBox::StandardButton RecordingPrompt::message(QMessageBox::Icon, QWidget* aParent, const QString& aTitle,
                                                     const QString& aText, QMessageBox::StandardButtons,
                                                     QMessageBox::StandardButton)
{
    // Logs "title|text" and the parent; queued answers go first in, first out, and Ok comes back
    // once none are left.
    theAsked << aTitle + QLatin1Char('|') + aText;
    theParents << aParent;
    return theAnswers.isEmpty() ? QMessageBox::Ok : theAnswers.takeFirst();
}

QString RecordingPrompt::text(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QString& aValue,
                              bool* anOk)
{
    theInputs << QStringList{aTitle, aLabel, aValue, aParent ? "parent" : "no parent"}.join(QLatin1Char('|'));
    // With nothing queued the prompt acts as cancelled: anOk false and an empty string.
    const std::optional<QString> answer = theTexts.isEmpty() ? std::nullopt : theTexts.takeFirst();
    if (anOk)
        *anOk = answer.has_value();
    return answer.value_or(QString());
}

QString RecordingPrompt::saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir,
                                      const QString& aFilter, QString*)
{
    theFileDialogs << QStringList{aCaption, aDir, aFilter}.join(QLatin1Char('|'));
    theParents << aParent;
    // An empty name when no answer is queued.
    return theFileAnswers.isEmpty() ? QString() : theFileAnswers.takeFirst();
}

QAction* RecordingPrompt::menu(QMenu* aMenu, const QPoint&)
{
    QStringList items;
    QAction* chosen = nullptr;
    for (QAction* action : aMenu->actions()) {
        // Disabled entries are logged with " (off)" appended.
        items << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        // With no choice set nothing is chosen; the loop does not stop at a match, so among
        // entries of the same text the last wins.
        if (!theMenuChoice.isEmpty() && action->text() == theMenuChoice)
            chosen = action;
    }
    theMenus << items;
    return chosen;
}

// --- GraphTool --------------------------------------------------------------------------------------------

GraphTool::GraphTool(int aType, const QStringList& aValueNames, const QStringList& aGraphNames, int aFlags,
                     const QString& aUnit)
    : theGraphNames(aGraphNames), theFlags(aFlags), theUnit(aUnit)
{
    theObjectType = aType;
    theValueNames = aValueNames;
}

QList<VnParamKeyframe> GraphTool::getAnimation(const QString& aName, int anIndex, QString& aUnit)
{
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, anIndex);
    // Nothing for a missing object or a name outside theGraphNames; aUnit is then left as it was.
    if (!data || !theGraphNames.contains(aName))
        return {};
    aUnit = theUnit;
    // Every graph name of a tool returns the same "val" keyframes, so for kTypeWide "Position" and
    // "Width" read the same series.
    return data->getAnimationKeyframes(ParamValue);
}

VnScObject* GraphTool::addItem(int anIndex, MyQCanvas* aCanvas, VnScEditor* aView)
{
    // Each item is a 4 × 4 rect at (anIndex, anIndex), so items of different indexes sit apart.
    auto* item = new ViewTest::RectObject(theObjectType, this, aCanvas, aView, QRect(anIndex, anIndex, 4, 4));
    theScObjects.insert(anIndex, item);
    return item;
}

void GraphTool::clearItems()
{
    qDeleteAll(theScObjects);
    theScObjects.clear();
}

void registerTools()
{
    // Only the first call registers; later ones find the map filled and return.
    if (!tools().empty())
        return;
    const int both = 0x80 | 0x200 | 0x1D;
    tools()[kTypeWide] = std::make_unique<GraphTool>(kTypeWide, QStringList{"Width"},
                                                     QStringList{"Width", "Position", "Way dist."}, both, "mm");
    tools()[kTypeTall] = std::make_unique<GraphTool>(kTypeTall, QStringList{"Height", "Width"},
                                                     QStringList{"Height", "Width"}, both, "px");
    tools()[kTypeAnimOnly] =
        std::make_unique<GraphTool>(kTypeAnimOnly, QStringList{"Area"}, QStringList{"Area"}, 0x80, "mm2");
    tools()[kTypeNoFlags] =
        std::make_unique<GraphTool>(kTypeNoFlags, QStringList{"Width"}, QStringList{"Width"}, 0x1D, "mm");
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // Only the first two tools get object names.
    tools()[kTypeWide]->theObjectName = QStringLiteral("Line");
    tools()[kTypeTall]->theObjectName = QStringLiteral("Box");
    for (auto& entry : tools()) {
        // Each tool is registered as an object type and given a descriptor under its own type
        // number.
        EXPECT_TRUE(kd->registerObjectType(entry.second.get(), entry.first));
        EXPECT_TRUE(kd->registerDataDescriptor(makeDescriptor(entry.first), entry.first));
    }
}

GraphTool* tool(int aType)
{
    return tools().at(aType).get();
}

// --- GraphFixture -----------------------------------------------------------------------------------------

void GraphFixture::SetUp()
{
    // Registration comes before the kernel reset, and items left from the last test are deleted.
    registerTools();
    KernelFixtures::resetKernel();
    for (auto& entry : tools())
        entry.second->clearItems();
    VnSFKernelData::getInstance()->setMediaInfo(
        VnMediaInfo(QSize(64, 48), 100, 25.0, 24, QString(), VnMediaInfo::PF_RGB2));
    theView.setCanvas(&theCanvas);
    // The factory ignores the requested name, so every control the container makes is a
    // RecordingPlot.
    VnAxContainer::setControlFactory(
        [](const QString&, QWidget* aParent) -> VnPlotControl* { return new RecordingPlot(aParent); });
}

void GraphFixture::TearDown()
{
    // The graph goes first, while the view, stack and kernel it was attached to still exist.
    theGraph.reset();
    theView.setCurrentTrack(nullptr, false);
    for (auto& entry : tools())
        entry.second->clearItems();
    // Removing the factory keeps code after the test from getting RecordingPlot controls.
    VnAxContainer::setControlFactory(nullptr);
    theStack.clear();
    KernelFixtures::resetKernel();
}

void GraphFixture::addObject(int aType, int anIndex, const QColor& aColor, const Keys& aKeys, bool aVisible)
{
    const VnKernelObjectDataDescr* descr = VnSFKernelData::getInstance()->getDataDescriptor(aType);
    // A fresh keyframe vector with every parameter set: "dispv" empty and "val" 0.
    VnParamKeyframeVector values = descr->createKeyframeVector();
    descr->setValue(values, "vis", aVisible);
    descr->setValue(values, "col", aColor);
    descr->setValue(values, "dispv", QString());
    descr->setValue(values, "val", 0.0);
    // redo() is called directly, so the object exists without an entry on any undo stack.
    CmdCreateObject(aType, anIndex, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
    if (!aKeys.isEmpty()) {
        // Animation is switched on before the keys are written.
        CmdSwitchAnimation(aType, anIndex, true).redo();
        setKeys(aType, anIndex, aKeys);
    }
}

void GraphFixture::setKeys(int aType, int anIndex, const Keys& aKeys)
{
    QList<VnParamKeyframe> keyframes;
    // Each key pair becomes one keyframe; the whole list goes in a single CmdSetAnimation.
    for (const auto& key : aKeys)
        keyframes << VnParamKeyframe(key.first, key.second);
    CmdSetAnimation(aType, anIndex, ParamValue, keyframes).redo();
}

VnGuiPlot* GraphFixture::open(bool aLoaded)
{
    // A graph from an earlier open() is destroyed when the pointer is replaced.
    theGraph = std::make_unique<VnGuiPlot>();
    theGraph->attachToView(&theView, &theStack);
    if (aLoaded)
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    theGraph->show();
    if (RecordingPlot* recording = plot())
        recording->take();
    return theGraph.get();
}

RecordingPlot* GraphFixture::plot() const
{
    // nullptr without a graph or when the control is not a RecordingPlot.
    return theGraph ? dynamic_cast<RecordingPlot*>(theGraph->getControl()->control()) : nullptr;
}

} // namespace GraphTest

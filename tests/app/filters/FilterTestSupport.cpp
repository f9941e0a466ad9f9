/*
 * Shared support for the filter tests: it registers three pass-through filter types once per
 * process, records and answers the dialogs, menus and drags that the code under test raises, and
 * sets up and tears down the ChainTest fixture. SetUp fills the manipulator map before anything
 * reads it. It also points the error-log callback at the fixture's logged list through theLog,
 * builds the control and attaches each manipulator to the control's editor and undo stack.
 * TearDown detaches the manipulators again, so these process-lived objects keep no pointers into a
 * destroyed fixture.
 */
#include "FilterTestSupport.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLayout>
#include <QMenu>

#include <map>

namespace FilterTest {

namespace {
// Non-null only between SetUp and TearDown; while it is null, capture drops any log text.
QStringList* theLog = nullptr;

void capture(const QString& aText)
{
    if (theLog)
        theLog->append(aText);
}

// A function-local static, so the map is built on first use. Its emptiness is also the
// once-per-process guard in registerTypes.
std::map<int, ChainManipulator*>& manipulators()
{
    static std::map<int, ChainManipulator*> theManipulators;
    return theManipulators;
}
} // namespace

// The three test types get titles whose alphabetical order (Blur, Contrast, Edges) differs from
// their id order; every other type gets the generic title.
QString titleOf(int aType)
{
    switch (aType) {
    case kBlur:
        return QStringLiteral("Blur");
    case kEdges:
        return QStringLiteral("Edges");
    case kContrast:
        return QStringLiteral("Contrast");
    default:
        return QStringLiteral("Test filter");
    }
}

ChainManipulator::ChainManipulator(int aType, const QString& aTitle) : TestFilterManipulator(aType), theTitle(aTitle)
{
}

VnImageFilter* ChainManipulator::createImageFilter(int aFilterIndex)
{
    // Every filter it creates is a pass-through ChainFilter carrying theFilterType and the index
    // it was given.
    return new ChainFilter(theFilterType, aFilterIndex);
}

void ChainManipulator::attach(QToolBox* aToolBox, QUndoStack* aStack)
{
    // Cuts every connection from the signal center to this manipulator, so a signal no longer
    // reaches panels of an editor from a previous test. With a null aToolBox, as in TearDown, the
    // manipulator stays detached after the clear.
    QObject::disconnect(theSignalCenter, nullptr, this, nullptr);
    thePanels.clear();
    theToolBox = nullptr;
    theUndoStack = aStack;
    if (aToolBox)
        initManipulator(aToolBox);
}

void registerTypes()
{
    // The kernel fixtures' types are registered on every call. The early return covers only this
    // file's three types, whose manipulators and descriptors are handed to the process-wide
    // kernel.
    KernelFixtures::registerTypes();
    if (!manipulators().empty())
        return;
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    for (int type : {kBlur, kEdges, kContrast}) {
        auto* manipulator = new ChainManipulator(type, titleOf(type)); // lives as long as the process
        auto* descr = new VnKernelObjectDataDescr(type, 1);
        // The single "on" parameter is a keyframe-holding bool, which the preset tests animate and
        // save.
        descr->addParamDescr(0, "on", QMetaType::Bool, ParamDescr::KeyframeHold);
        kernel->registerFilterType(manipulator, type);
        kernel->registerDataDescriptor(descr, type);
        manipulators()[type] = manipulator;
    }
}

ChainManipulator* manipulator(int aType)
{
    // map::at throws std::out_of_range for a type that registerTypes has not added.
    return manipulators().at(aType);
}

QList<int> chainTypes()
{
    QList<int> types;
    const VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // Walks the pipe by position, so the list follows chain order, not type or index order.
    for (int i = 0; i < pipe->getFilterCount(); ++i)
        types << pipe->getFilter(i)->getFilterType();
    return types;
}

// --- prompt -------------------------------------------------------------------------------------

QString FilterPrompt::saveFileName(QWidget*, const QString& aCaption, const QString& aDir, const QString& aFilter,
                                   QString*)
{
    // One record per dialog, as "caption|start|filter". Answers are taken front first, and an
    // empty name once they run out reads as a cancelled dialog.
    theSaveDialogs << aCaption + QLatin1Char('|') + aDir + QLatin1Char('|') + aFilter;
    return theSaveAnswers.isEmpty() ? QString() : theSaveAnswers.takeFirst();
}

QColor FilterPrompt::color(const QColor&, QWidget*, const QString&)
{
    // The same answer comes back whatever the initial colour is; only the count shows how often
    // the dialog was asked.
    ++theColorQuestions;
    return theColorAnswer;
}

QAction* FilterPrompt::menu(QMenu* aMenu, const QPoint&)
{
    QStringList lines;
    QAction* chosen = nullptr;
    // section splits at the first '/': "Filter insert above/Blur" gives top "Filter insert above"
    // and sub "Blur", while "Remove all filters" leaves sub empty.
    const QString top = theMenuChoice.section(QLatin1Char('/'), 0, 0);
    const QString sub = theMenuChoice.section(QLatin1Char('/'), 1);
    // A single pass both describes the menu and picks the entry. A disabled top-level entry is
    // listed but never chosen, and if names repeat, the last match wins.
    for (QAction* action : aMenu->actions()) {
        const QString off = action->isEnabled() ? QString() : QStringLiteral(" (off)");
        if (action->isSeparator()) {
            lines << QStringLiteral("-");
        } else if (QMenu* submenu = action->menu()) {
            QStringList titles;
            for (QAction* entry : submenu->actions()) {
                titles << entry->text();
                // A submenu entry is chosen only when its parent entry is enabled; the entry's own
                // enabled state is not checked.
                if (action->text() == top && entry->text() == sub && action->isEnabled())
                    chosen = entry;
            }
            // For example, "Filter append>[Test filter, Blur]" followed by " (off)" when the
            // parent entry is disabled.
            lines << action->text() + QStringLiteral(">[") + titles.join(QStringLiteral(", ")) + QLatin1Char(']') + off;
        } else {
            lines << action->text() + off;
            // A plain entry matches only a choice that has no '/' part.
            if (action->text() == top && sub.isEmpty() && action->isEnabled())
                chosen = action;
        }
    }
    theMenus << lines;
    // Null when nothing matched, meaning the menu closed without a choice.
    return chosen;
}

// --- drags --------------------------------------------------------------------------------------

Qt::DropAction ScriptedDrag::exec(QDrag* aDrag, Qt::DropActions aSupported)
{
    // The text, picture size and offered actions are recorded before theDuring runs.
    theTexts << aDrag->mimeData()->text();
    thePixmapSizes << aDrag->pixmap().size();
    theActions << aSupported;
    // theDuring stands in for the toolkit's drag loop and its return value becomes the drop
    // result; with theDuring unset, the drag ends as IgnoreAction.
    const Qt::DropAction result = theDuring ? theDuring(aDrag->mimeData()) : Qt::IgnoreAction;
    // Deletion is deferred, so the caller can still read aDrag after exec returns.
    aDrag->deleteLater();
    return result;
}

bool dragEnter(QWidget* aTarget, const QMimeData* aData, const QPoint& aPos)
{
    // Each event offers only CopyAction with the left button. The result is whatever acceptance
    // the target's handler left on the event.
    QDragEnterEvent event(aPos, Qt::CopyAction, aData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(aTarget, &event);
    return event.isAccepted();
}

bool dragMove(QWidget* aTarget, const QMimeData* aData, const QPoint& aPos)
{
    QDragMoveEvent event(aPos, Qt::CopyAction, aData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(aTarget, &event);
    return event.isAccepted();
}

void dragLeave(QWidget* aTarget)
{
    QDragLeaveEvent event;
    QApplication::sendEvent(aTarget, &event);
}

bool drop(QWidget* aTarget, const QMimeData* aData, const QPoint& aPos)
{
    QDropEvent event(aPos, Qt::CopyAction, aData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(aTarget, &event);
    return event.isAccepted();
}

std::unique_ptr<QMimeData> textData(const QString& aText)
{
    // The test owns the data; the drag helpers above only borrow a pointer to it.
    auto data = std::make_unique<QMimeData>();
    data->setText(aText);
    return data;
}

// --- fixture ------------------------------------------------------------------------------------

void ChainTest::SetUp()
{
    // Must come before the attach loop below, because manipulator() reads the map that
    // registerTypes fills.
    registerTypes();
    KernelFixtures::resetKernel();
    // Settings, and with them the presets folder, live in this test's temporary directory, so
    // tests do not see each other's files.
    VnAppSettings::theAppSettingsPath = settings.path();
    VnSFKernelData::getInstance()->setImage(new VnImage(5, 3, 3));
    theLog = &logged;
    VnAppError::theLogCB = capture;
    VnAppError::theLogLimit = VnAppError::CatClip;

    control = std::make_unique<SfGuiFilterPipeCtrl>(nullptr);
    control->setUndoStack(&stack);
    // The editor runs on a hand-moved clock, so nothing depends on real time passing.
    editor()->setClock(clock);
    // Attaching needs the control to exist, since editor() goes through it.
    for (int type : {kBlur, kEdges, kContrast})
        manipulator(type)->attach(editor(), &stack);
    // The fixtures' own filter type is listed too; it only ever needs the stack.
    VnSFKernelData::getInstance()->getFilterManipulator(KernelFixtures::FilterType)->setUndoStack(&stack);
    control->resize(320, 700);
    control->show();
}

void ChainTest::TearDown()
{
    // The undo stack is emptied and the control destroyed before the manipulators are detached and
    // the kernel reset.
    stack.clear();
    control.reset();
    for (int type : {kBlur, kEdges, kContrast})
        manipulator(type)->attach(nullptr, nullptr);
    KernelFixtures::resetKernel();
    VnSFKernelData::getInstance()->setImage(nullptr);
    VnAppError::theLogCB = nullptr;
    // Cleared after the callback is gone, so no late log entry can reach the destroyed logged
    // list.
    theLog = nullptr;
}

void ChainTest::makeChain(const QList<int>& aTypes)
{
    // Each filter is created at editor()->count(), which appends it, so aTypes order becomes chain
    // order. A failed ASSERT returns only from this helper, not from the test.
    for (int type : aTypes)
        ASSERT_TRUE(manipulator(type)->createFilter(editor()->count()));
}

void ChainTest::settle()
{
    // Activating both layouts computes widget geometry without an event loop.
    control->layout()->activate();
    editor()->layout()->activate();
}

QPoint ChainTest::tabMiddle(int anIndex)
{
    settle();
    // value() yields null for an index out of range, and the method then returns a null QPoint.
    const QWidget* button = editor()->collectTabButtons().value(anIndex);
    if (!button)
        return QPoint();
    // A button at x 10, width 60, y 0, height 24 gives (40, 12).
    return QPoint(button->x() + button->width() / 2, button->y() + button->height() / 2);
}

} // namespace FilterTest

#pragma once

// What the tests of the filter library, the filter chain editor and control share: three filter
// types with their manipulators (registered once per process, attached to each test's editor), a
// prompt that also answers save dialogs, colour dialogs and menus, a drag runner that delivers
// the drag events a test scripts, and a fixture with a control, an image and a presets folder.

#include "KernelFixtures.h"
#include "SfDragRunner.h"
#include "SfGuiFilterPipe.h"
#include "SfGuiFilterPipeCtrl.h"
#include "ViewTestSupport.h"
#include "VnImageFilter.h"

#include <QList>
#include <QMimeData>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

class QDomDocument;

namespace FilterTest {

// The test filter types, ascending: their titles sort differently from their ids.
constexpr int kBlur = 2101;
constexpr int kEdges = 2102;
constexpr int kContrast = 2103;
QString titleOf(int aType);

// A pass-through filter of any type.
class ChainFilter : public VnImageFilter
{
public:
    ChainFilter(int aType, int anIndex) : VnImageFilter(anIndex), theType(aType) {}
    int getFilterType() const override { return theType; }
    VnImage* processImage(VnImage* anImage, qint64) override { return anImage; }

private:
    int theType;
};

// The fixtures' test manipulator with a type and title of its own.
class ChainManipulator : public KernelFixtures::TestFilterManipulator
{
public:
    ChainManipulator(int aType, const QString& aTitle);
    QString getFilterTitle() override { return theTitle; }
    QString getFilterName(int) override { return theTitle; }
    VnImageFilter* createImageFilter(int aFilterIndex) override;
    // Forgets the previous test's editor and panels and works on aToolBox and aStack.
    void attach(QToolBox* aToolBox, QUndoStack* aStack);

private:
    QString theTitle;
};

// Registers the three types (once per process) and the kernel fixtures' types.
void registerTypes();
ChainManipulator* manipulator(int aType);

// The kernel's chain as filter types, in chain order.
QList<int> chainTypes();

// The fixtures' prompt, which also answers save dialogs (next scripted name, cancelled when none
// is left), colour dialogs (theColorAnswer) and menus (the entry named by theMenuChoice, e.g.
// "Filter insert above/Blur" or "Remove all filters"; closed without a choice when empty).
class FilterPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QString saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                         QString* aSelectedFilter) override;
    QColor color(const QColor& anInitial, QWidget* aParent, const QString& aTitle) override;
    QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos) override;

    QStringList theSaveDialogs; // "caption|start|filter"
    QStringList theSaveAnswers;
    QColor theColorAnswer;
    int theColorQuestions = 0;
    QString theMenuChoice;
    // Every menu shown, one line per entry: "Filter append>[Test filter, Blur, Edges, Contrast]",
    // "Remove current filter"; " (off)" after a disabled entry, "-" for a separator.
    QList<QStringList> theMenus;
};

// Runs drags by calling theDuring (when set) in place of the toolkit's event loop, and records
// them.
class ScriptedDrag : public SfDragRunner
{
public:
    ScriptedDrag() { SfDragRunner::set(this); }
    ~ScriptedDrag() override { SfDragRunner::set(nullptr); }
    Qt::DropAction exec(QDrag* aDrag, Qt::DropActions aSupported) override;

    std::function<Qt::DropAction(const QMimeData*)> theDuring;
    QStringList theTexts;
    QList<QSize> thePixmapSizes;
    QList<Qt::DropActions> theActions;
};

// Drag events as the toolkit delivers them to aTarget; true when the target accepted.
bool dragEnter(QWidget* aTarget, const QMimeData* aData, const QPoint& aPos);
bool dragMove(QWidget* aTarget, const QMimeData* aData, const QPoint& aPos);
void dragLeave(QWidget* aTarget);
bool drop(QWidget* aTarget, const QMimeData* aData, const QPoint& aPos);
// Plain text mime data carrying aText.
std::unique_ptr<QMimeData> textData(const QString& aText);

// A control as the main window makes it, with the undo stack, a hand-moved clock for its editor,
// the three manipulators attached, a 5 x 3 image in the kernel, a settings folder of its own and
// the error log captured.
class ChainTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SfGuiFilterPipe* editor() const { return control->filterPipe(); }
    // Creates the filters in chain order through their manipulators.
    void makeChain(const QList<int>& aTypes);
    // The middle of tab anIndex in the editor's coordinates, after the layout has run.
    QPoint tabMiddle(int anIndex);
    // Lets the editor's layout place the tabs.
    void settle();

    QTemporaryDir settings;
    FilterPrompt prompt;
    QUndoStack stack;
    std::shared_ptr<ViewTest::ManualClock> clock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<SfGuiFilterPipeCtrl> control;
    QStringList logged;
};

} // namespace FilterTest

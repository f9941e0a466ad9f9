// The label tool as the program runs it: on a tool bar beside two other tools, attached to a shown
// image view and an undo stack, driven by real mouse and key events. The kernel registers a type
// once per process, so every test shares one workbench; each starts from a clean one.
#include "KernelFixtures.h"
#include "LabelTestPrompt.h"
#include "MarkelWorkbench.h"
#include "SfGuiArrowProperties.h"
#include "SfGuiInputBox.h"
#include "ViewTestSupport.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScArrow.h"
#include "VnScManipArrow.h"

#include <QDomDocument>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// Every kernel lookup and item-type filter in this file uses this type.
constexpr int kLabelType = VnScManipArrow::ArrowObjectType;

// Opens the tool's protected object map and state so tests can inspect them and reset them between
// cases.
class TestLabelTool : public VnScManipArrow
{
public:
    using VnScManipArrow::VnScManipArrow;
    // Null both for an index that is not in the map and for an item that is not a VnScArrow.
    VnScArrow* item(int anIndex) const { return dynamic_cast<VnScArrow*>(theScObjects.value(anIndex, nullptr)); }
    QList<int> indexes() const { return theScObjects.keys(); }
    // Back to a tool that was never switched, with nothing open.
    void clearState()
    {
        // The editor is closed while the waiting arrow and the edited label are still set, before
        // they are dropped below.
        if (theInputBox)
            theInputBox->endEdit();
        theNewArrow.reset();
        theEditedLabel = nullptr;
        theEditedIndex = -1;
        theToolMode = NoMode;
        // The same font that createLabel and new arrows are expected to carry, "MS Shell Dlg 12".
        theNewLabelFont = QFont("MS Shell Dlg", 12);
        // The map owns its items: each one is deleted before the map is emptied, so no pointer to
        // a freed item is left behind.
        for (VnScObject* item : std::as_const(theScObjects))
            delete item;
        theScObjects.clear();
    }
};

struct LabelWorkbench : MarkelWorkbench<TestLabelTool>
{
    ~LabelWorkbench()
    {
        // Undo commands are dropped before the tool's items are deleted.
        stack.clear();
        tool.clearState();
    }
    void reset()
    {
        resetAround([this] { tool.clearState(); });
    }
};

// One workbench for the whole process, made on first use by labelBench and destroyed when the
// environment below tears down.
std::unique_ptr<LabelWorkbench> theLabelBench;
QStringList theLabelLog;

class LabelBenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theLabelBench.reset(); }
};

// Registers the environment during static initialisation, so the workbench is destroyed once all
// tests have run; Google Test owns the environment object.
const ::testing::Environment* const theLabelEnvironment =
    ::testing::AddGlobalTestEnvironment(new LabelBenchEnvironment);

LabelWorkbench& labelBench()
{
    if (!theLabelBench)
        theLabelBench = std::make_unique<LabelWorkbench>();
    return *theLabelBench;
}

VnSFKernelData* labelKd()
{
    return VnSFKernelData::getInstance();
}

QString pointText(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

// Fonts are compared by family and point size only.
QString fontText(const QFont& aFont)
{
    return QString("%1 %2").arg(aFont.family()).arg(aFont.pointSize());
}

class LabelTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts from an empty workbench; logged application errors are collected so
        // the stored-label test can count the refused one.
        w.reset();
        theLabelLog.clear();
        VnAppError::theLogCB = [](const QString& aText) { theLabelLog << aText; };
    }
    void TearDown() override
    {
        // The callback is removed so that messages after the test do not write into this test's
        // log.
        VnAppError::theLogCB = nullptr;
        tool.clearState();
    }

    void arrowMode()
    {
        tool.getToolButton()->click();
        ASSERT_EQ(tool.getToolMode(), VnScManipArrow::ArrowMode);
        ASSERT_EQ(view.getManipulator(), &tool);
    }
    void labelMode()
    {
        tool.getLabelButton()->click();
        ASSERT_EQ(tool.getToolMode(), VnScManipArrow::LabelMode);
        ASSERT_EQ(view.getManipulator(), &tool);
    }
    // Canvas points at the view's zoom, no scrolling.
    QPoint onView(const QPoint& aCanvasPoint) const
    {
        // Only m11 is read, so positions are correct only for an equal scale on both axes with no
        // rotation; at zoom 2, (50, 60) becomes (100, 120).
        const double z = view.worldMatrix().m11();
        return QPoint(int(aCanvasPoint.x() * z), int(aCanvasPoint.y() * z));
    }
    void drag(const QPoint& aFrom, const QPoint& aTo)
    {
        QWidget* viewport = view.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onView(aFrom));
        // A click with equal points sends no move event, so it stays a plain click.
        if (aTo != aFrom)
            QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, Qt::NoModifier, onView(aTo));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onView(aTo));
    }
    void click(const QPoint& aPoint)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onView(aPoint));
    }
    // Types aText into the open editor (line feeds as Return keys).
    void type(const QString& aText)
    {
        QTextEdit* edit = tool.getInputBox()->getTextEdit();
        const QStringList lines = aText.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return keys go only between lines: "Cell\nwall " sends "Cell", Return, then "wall ".
            if (i > 0)
                QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, lines[i]);
        }
    }
    // A press on the view far from the editor: the end of typing.
    void finishTyping() { click(QPoint(600, 450)); }
    // A label object put in by a command, the tool making its item from the kernel's signal.
    void createLabel(int anIndex, const QPoint& aTip, const QPoint& anEp, const QString& aText, int aMode,
                     const QFont& aFont = QFont("MS Shell Dlg", 12))
    {
        // Every value of the type is set, so the kernel object is complete. Pushing on the stack
        // makes the creation the first undo step, which later count checks rely on.
        const VnKernelObjectDataDescr* d = labelKd()->getDataDescriptor(kLabelType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::red));
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", aTip);
        d->setValue(v, "ep", anEp);
        d->setValue(v, "tx", aText);
        d->setValue(v, "shm", aMode);
        d->setValue(v, "fnt", aFont);
        stack.push(new CmdCreateObject(kLabelType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
    }
    QVariant value(int anIndex, const char* aName) const
    {
        return KernelFixtures::currentValue(kLabelType, anIndex, aName);
    }
    VnKernelObjectData* object(int anIndex) const { return labelKd()->getObject(kLabelType, anIndex); }
    // A key event handed to the tool as the view routes it; whether the tool took it.
    bool keyAccepted(int aKey, Qt::KeyboardModifiers aModifiers)
    {
        // Ignored first, so isAccepted reports only what the tool did with the event.
        QKeyEvent event(QEvent::KeyPress, aKey, aModifiers);
        event.ignore();
        tool.keyPressEvent(&event);
        return event.isAccepted();
    }

    // Each test binds to the shared workbench, which SetUp has just reset.
    LabelWorkbench& w = labelBench();
    TestLabelTool& tool = w.tool;
    VnScEditor& view = w.view;
    QUndoStack& stack = w.stack;
    LabelTestPrompt prompt;
};

// A click stores the default offset (-15, 15) from the tip. A drag stores the pointer's travel,
// 160 - 100 and 40 - 100. With a viewport at (200, 100) the kernel's "pos" adds that origin, while
// the item's tip stays in canvas coordinates.
TEST_F(LabelTool, ArrowClicksAndDragsStoreOneArrow)
{
    const struct
    {
        const char* what;
        QRect region;
        QPoint from, to;
        QPoint pos, ep;
    } cases[] = {
        {"a click", {}, {100, 100}, {100, 100}, {100, 100}, {-15, 15}},
        {"a drag", {}, {100, 100}, {160, 40}, {100, 100}, {60, -60}},
        {"a click in a viewport at (200,100)", {200, 100, 300, 200}, {100, 100}, {100, 100}, {300, 200}, {-15, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        if (!c.region.isNull())
            labelKd()->getImage()->setQRoi(c.region);
        arrowMode();
        drag(c.from, c.to);
        EXPECT_EQ(tool.getNewArrow(), nullptr);
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Create object");
        ASSERT_EQ(tool.indexes(), QList<int>{1});
        EXPECT_EQ(pointText(value(1, "pos").toPoint()), pointText(c.pos));
        EXPECT_EQ(pointText(value(1, "ep").toPoint()), pointText(c.ep));
        EXPECT_EQ(value(1, "shm"), 1);
        // An arrow drawn without typing stores four blanks as its text and show mode 1.
        EXPECT_EQ(value(1, "tx"), "    ");
        EXPECT_EQ(value(1, "vis"), true);
        EXPECT_EQ(value(1, "col"), w.gridColor);
        EXPECT_EQ(value(1, "dispv"), QString());
        EXPECT_EQ(fontText(value(1, "fnt").value<QFont>()), "MS Shell Dlg 12");
        EXPECT_FALSE(object(1)->isAnimated());
        VnScArrow* item = tool.item(1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getName(), "Arrow");
        EXPECT_EQ(pointText(item->getTip()), pointText(c.from));
        EXPECT_EQ(pointText(item->getLabelPos()), pointText(c.from + c.ep));
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(view.getCurrentTrack(), item);
        EXPECT_TRUE(item->isActive());
    }
}

// The anchor is the middle of the bottom of the typed text, turned back to canvas units by
// dividing by the zoom. The tip goes 10 below the anchor, so "ep" is (0, -10). The kernel's "pos"
// also adds the viewport origin.
TEST_F(LabelTool, ATypedLabelStandsWhereTheEditorWas)
{
    const struct
    {
        const char* what;
        double zoom;
        QRect region;
        QString text;
    } cases[] = {
        {"zoom 1", 1.0, {}, "Nucleus"},
        {"zoom 2", 2.0, {}, "Nucleus"},
        {"two lines in a viewport", 1.0, {200, 100, 300, 200}, "Cell\nwall "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        if (!c.region.isNull())
            labelKd()->getImage()->setQRoi(c.region);
        view.setWorldMatrix(QTransform::fromScale(c.zoom, c.zoom));
        labelMode();
        const QPoint press(50, 60);
        click(press);
        SfGuiInputBox* box = tool.getInputBox();
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(box->pos(), onView(press)) << "the editor opens at the click";
        // At zoom 2 the editor's font is 24 points, the size the 12-point label will appear on
        // screen.
        EXPECT_EQ(box->getTextEdit()->font().pointSizeF(), 12 * c.zoom) << "as large as the label will appear";
        ASSERT_NE(tool.getNewArrow(), nullptr);
        // The waiting arrow is hidden, and nothing is stored until typing ends.
        EXPECT_FALSE(tool.getNewArrow()->isVisible());
        type(c.text);
        EXPECT_EQ(box->getTextEdit()->currentCharFormat().foreground().color(), w.gridColor);
        const QRect r = box->textRect();
        EXPECT_EQ(stack.count(), 0);
        finishTyping();
        EXPECT_FALSE(box->isVisible());
        ASSERT_EQ(stack.count(), 1);
        const QPoint anchor = press + QPoint(int(r.width() * 0.5 / c.zoom), int(r.height() / c.zoom));
        VnScArrow* item = tool.item(1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(pointText(item->getLabelPos()), pointText(anchor));
        EXPECT_EQ(pointText(item->getTip()), pointText(anchor + QPoint(0, 10)));
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(view.getCurrentTrack(), item);
        const QPoint origin = c.region.isNull() ? QPoint() : c.region.topLeft();
        EXPECT_EQ(pointText(value(1, "pos").toPoint()), pointText(anchor + QPoint(0, 10) + origin));
        EXPECT_EQ(pointText(value(1, "ep").toPoint()), pointText(QPoint(0, -10)));
        EXPECT_EQ(value(1, "shm"), 2);
        EXPECT_EQ(value(1, "tx"), c.text) << "as typed, blanks included";
    }
    // The documented case, through the tool's own rule: a 40 x 14 text after a click at (50, 60).
    EXPECT_EQ(pointText(TestLabelTool::typedLabelAnchor(QPoint(50, 60), QRect(0, 0, 40, 14), 1.0)), "(70,74)");
    EXPECT_EQ(pointText(TestLabelTool::typedLabelAnchor(QPoint(50, 60), QRect(0, 0, 40, 14), 2.0)), "(60,67)");
}

TEST_F(LabelTool, BlankTextMakesNothing)
{
    // Empty, spaces only, and blanks with line feeds: none of them may create an object.
    for (const QString& text : {QString(), QString("   "), QString(" \n\n  \n")}) {
        SCOPED_TRACE(text.toStdString());
        w.reset();
        labelMode();
        click(QPoint(50, 60));
        type(text);
        finishTyping();
        EXPECT_EQ(stack.count(), 0);
        EXPECT_TRUE(tool.indexes().isEmpty());
        EXPECT_EQ(tool.getNewArrow(), nullptr);
        int onCanvas = 0;
        // Counts label-type items left on the canvas, which catches a waiting arrow that was
        // hidden but not removed.
        for (QGraphicsItem* item : w.canvas.items())
            onCanvas += item->type() == kLabelType ? 1 : 0;
        EXPECT_EQ(onCanvas, 0) << "the waiting item is gone";
    }
}

TEST_F(LabelTool, WhileTheEditorIsOpenPressesDoNothingElse)
{
    labelMode();
    click(QPoint(50, 60));
    type("A");
    VnScArrow* waiting = tool.getNewArrow();
    // A press inside the editor is the editor's own.
    QTest::mouseClick(tool.getInputBox()->getTextEdit()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(tool.getInputBox()->isVisible());
    EXPECT_EQ(tool.getNewArrow(), waiting);
    // The tool itself does nothing with a press while the editor shows.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 300), QPointF(300, 300), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.ignore();
    tool.mousePressEvent(&press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_EQ(tool.getNewArrow(), waiting);
    EXPECT_EQ(stack.count(), 0);
}

// The label sits 60 above its tip, so (2, 30) from the anchor lies along the shaft. A press on the
// shaft retypes only when the arrow is shown (mode 3), and a press on the text only when the label
// is shown (modes 2 and 3).
TEST_F(LabelTool, AClickOnALabelsTextOpensItForRetyping)
{
    const struct
    {
        const char* what;
        int mode;
        QPoint at; // relative to the label's anchor
        bool retypes;
    } cases[] = {
        {"label only, on the text", 2, {0, -3}, true},
        {"label and arrow, on the text", 3, {0, -3}, true},
        {"label and arrow, by the shaft", 3, {2, 30}, true},
        {"arrow only, on where the text would be", 1, {0, -3}, false},
        {"label only, by where the shaft would be", 2, {2, 30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        QFont font("MS Shell Dlg", 14);
        createLabel(1, QPoint(200, 260), QPoint(0, -60), "Golgi", c.mode, font);
        VnScArrow* item = tool.item(1);
        ASSERT_NE(item, nullptr);
        labelMode();
        click(item->getLabelPos() + c.at);
        SfGuiInputBox* box = tool.getInputBox();
        EXPECT_TRUE(box->isVisible());
        // A new label starts exactly when the press did not hit a shown label.
        EXPECT_EQ(tool.getNewArrow() != nullptr, !c.retypes) << "a new label starts instead";
        EXPECT_EQ(tool.getEditedLabel(), c.retypes ? item : nullptr);
        if (c.retypes) {
            EXPECT_EQ(box->text(), "Golgi");
            EXPECT_EQ(box->pos(), onView(item->getLabelRect().topLeft()));
            EXPECT_EQ(fontText(box->getTextEdit()->font()), "MS Shell Dlg 14");
            // The text shows in the label's colour, and what is typed takes it too.
            QTextCursor cursor(box->getTextEdit()->document());
            cursor.movePosition(QTextCursor::NextCharacter);
            EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
            EXPECT_EQ(box->getTextEdit()->currentCharFormat().foreground().color(), QColor(Qt::red));
        }
        // The only step is createLabel's own.
        EXPECT_EQ(stack.count(), 1) << "nothing created";
    }
}

TEST_F(LabelTool, RetypedTextIsStoredAsOneUndoStep)
{
    createLabel(1, QPoint(200, 260), QPoint(0, -60), "Golgi", 2);
    VnScArrow* item = tool.item(1);
    const QPoint anchor = item->getLabelPos();
    const int left = item->getLabelRect().left();
    labelMode();
    click(anchor + QPoint(0, -3));
    QTextEdit* edit = tool.getInputBox()->getTextEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "Golgi apparatus");
    finishTyping();
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.text(1), "Change object");
    EXPECT_EQ(value(1, "tx"), "Golgi apparatus");
    EXPECT_EQ(item->getText(), "Golgi apparatus");
    // The text grows from where it began; the anchor is the middle of the new label.
    const QRect r = item->getLabelRect();
    // The left edge stays where it was and the anchor moves to the middle of the wider label, so
    // pos + ep follows while the tip stays.
    EXPECT_EQ(r.left(), left);
    EXPECT_EQ(pointText(item->getLabelPos()), pointText(QPoint(r.left() + r.width() / 2, anchor.y())));
    EXPECT_EQ(pointText(value(1, "pos").toPoint() + value(1, "ep").toPoint()), pointText(item->getLabelPos()));
    EXPECT_EQ(pointText(value(1, "pos").toPoint()), "(200,260)") << "the tip stays";
    // A refresh from the kernel keeps it.
    tool.recreateCanvasObjects(QPoint(), 0, true);
    EXPECT_EQ(item->getText(), "Golgi apparatus");
    stack.undo();
    EXPECT_EQ(tool.item(1)->getText(), "Golgi");

    // Unchanged text stores nothing.
    click(anchor + QPoint(0, -3));
    finishTyping();
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.index(), 1);
}

TEST_F(LabelTool, ALabelThatGoesWhileRetypedEndsTheRetyping)
{
    const struct
    {
        const char* what;
        // Each remover takes the label away by a different route while it is being retyped.
        std::function<void(TestLabelTool&, QUndoStack&)> remove;
    } cases[] = {
        {"its creation undone", [](TestLabelTool&, QUndoStack& s) { s.undo(); }},
        {"removed by the tool", [](TestLabelTool& t, QUndoStack&) { t.removeScObject(t.item(1)); }},
        {"removed by a command", [](TestLabelTool&, QUndoStack& s) { s.push(new CmdRemoveObject(kLabelType, 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        createLabel(1, QPoint(200, 260), QPoint(0, -60), "Golgi", 2);
        labelMode();
        click(tool.item(1)->getLabelPos() + QPoint(0, -3));
        ASSERT_NE(tool.getEditedLabel(), nullptr);
        c.remove(tool, stack);
        EXPECT_EQ(tool.item(1), nullptr);
        EXPECT_EQ(tool.getEditedLabel(), nullptr);
        EXPECT_FALSE(tool.getInputBox()->isVisible()) << "the retyping ends with the label";
        const int commands = stack.count();
        // A late report of the editor and the next presses find nothing to touch.
        emit tool.getInputBox()->signalEditFinished("late");
        click(QPoint(400, 400));
        finishTyping();
        EXPECT_EQ(stack.count(), commands);
    }
    // Gone after the retyping ended, before the next press.
    w.reset();
    createLabel(1, QPoint(200, 260), QPoint(0, -60), "Golgi", 2);
    labelMode();
    click(tool.item(1)->getLabelPos() + QPoint(0, -3));
    finishTyping();
    stack.undo();
    EXPECT_EQ(tool.getEditedLabel(), nullptr);
    emit tool.getInputBox()->signalEditFinished("late");
    EXPECT_TRUE(tool.indexes().isEmpty());
}

// Blank text leaves the default "Text"; a case without a radio button keeps mode 2; a rejected
// dialog changes nothing and keeps the old font.
TEST_F(LabelTool, PropertiesChangeTextFontAndShowModeAsOneStep)
{
    const QFont chosen("Serif", 20);
    const struct
    {
        const char* what;
        bool accept;
        QString text;
        // Pointer to the radio button the script checks, or null to leave the show mode as the
        // dialog offered it.
        QRadioButton* SfGuiArrowProperties::*check;
        QString expectedText;
        int expectedMode;
    } cases[] = {
        {"blanks only", true, "  \n ", nullptr, "Text", 2},
        {"label and arrow", true, "Mitochondrion", &SfGuiArrowProperties::theRbBoth, "Mitochondrion", 3},
        {"arrow only", true, "Mitochondrion", &SfGuiArrowProperties::theRbArrow, "Mitochondrion", 1},
        {"cancelled", false, "Other", &SfGuiArrowProperties::theRbBoth, "Golgi", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        createLabel(1, QPoint(200, 260), QPoint(0, -60), "Golgi", 2);
        VnScArrow* item = tool.item(1);
        QString shownText;
        bool labelChecked = false;
        prompt.theFontAnswers = {chosen};
        prompt.theDialogScript = [&](QDialog* aDialog) {
            auto* dialog = static_cast<SfGuiArrowProperties*>(aDialog);
            shownText = dialog->theTeLabelText->toPlainText();
            labelChecked = dialog->theRbLabel->isChecked();
            dialog->theTeLabelText->setPlainText(c.text);
            // Picks the font from prompt.theFontAnswers, "Serif 20".
            dialog->thePbFont->click();
            if (c.check)
                (dialog->*c.check)->setChecked(true);
            return c.accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        tool.editScObject(item, QPoint(10, 10));
        EXPECT_EQ(shownText, "Golgi");
        EXPECT_TRUE(labelChecked) << "the item's show mode";
        // An accepted dialog pushes one step for text, font and show mode together.
        EXPECT_EQ(stack.count(), c.accept ? 2 : 1);
        EXPECT_EQ(value(1, "tx"), c.expectedText);
        EXPECT_EQ(item->getText(), c.expectedText);
        EXPECT_EQ(value(1, "shm"), c.expectedMode);
        EXPECT_EQ(item->getShowMode(), c.expectedMode);
        EXPECT_EQ(fontText(value(1, "fnt").value<QFont>()), c.accept ? "Serif 20" : "MS Shell Dlg 12");
        // The tool's font for new labels follows only a confirmed dialog.
        EXPECT_EQ(fontText(tool.getNewLabelFont()), c.accept ? "Serif 20" : "MS Shell Dlg 12");

        // The next new arrow takes the last confirmed font.
        arrowMode();
        click(QPoint(400, 300));
        EXPECT_EQ(fontText(value(2, "fnt").value<QFont>()), c.accept ? "Serif 20" : "MS Shell Dlg 12");
    }
    // Items of other tools are not edited; one of the tool's type outside its map changes alone.
    prompt.theDialogScript = [](QDialog*) { return int(QDialog::Accepted); };
    const int before = prompt.theDialogsRun;
    // An item of another type: no dialog runs for it, nor for null.
    ViewTest::RectObject rect(kLabelType + 1, &w.other, &w.canvas, &view, QRect(1, 1, 5, 5));
    tool.editScObject(&rect, QPoint());
    tool.editScObject(nullptr, QPoint());
    EXPECT_EQ(prompt.theDialogsRun, before);
    // The tool's own item class, but not in its map: nothing is stored and it keeps its default
    // text.
    VnScArrow stray(&w.other, &w.canvas, "Arrow", &view);
    const int commands = stack.count();
    tool.editScObject(&stray, QPoint());
    EXPECT_EQ(stray.getText(), "Text");
    EXPECT_EQ(stack.count(), commands);
}

TEST_F(LabelTool, DeleteRemovesOnlyTheToolsOwnCurrentArrow)
{
    createLabel(1, QPoint(200, 260), QPoint(0, -60), "Golgi", 3);
    arrowMode();
    // A counter's mark: the same item type, another tool's.
    VnScArrow mark(&w.other, &w.canvas, "Arrow", &view);
    mark.show();
    view.setCurrentTrack(&mark, false);
    EXPECT_FALSE(keyAccepted(Qt::Key_Delete, Qt::NoModifier));
    EXPECT_EQ(stack.count(), 1);
    view.setCurrentTrack(nullptr, false);
    EXPECT_FALSE(keyAccepted(Qt::Key_Delete, Qt::NoModifier)) << "nothing current";

    view.setCurrentTrack(tool.item(1), false);
    // As the view gets a key: the press through the shortcut check, then the release.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    EXPECT_EQ(tool.item(1), nullptr);
    EXPECT_EQ(object(1), nullptr);
    ASSERT_EQ(stack.count(), 2) << "one undo entry";
    EXPECT_EQ(stack.text(1), "Remove object");
    stack.undo();
    ASSERT_NE(tool.item(1), nullptr);

    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
    } keys[] = {
        // A modifier key's own press comes with the state before it; the event answers the state after.
        {Qt::Key_Alt, Qt::NoModifier, true},       {Qt::Key_Control, Qt::NoModifier, true},
        {Qt::Key_Alt, Qt::ControlModifier, false}, {Qt::Key_Delete, Qt::ControlModifier, true},
        {Qt::Key_Shift, Qt::ShiftModifier, false}, {Qt::Key_A, Qt::NoModifier, false},
    };
    // None of these keys may remove the label, not even Ctrl+Delete, although the tool accepts
    // some of them.
    view.setCurrentTrack(tool.item(1), false);
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(keyAccepted(k.key, k.modifiers), k.accepted);
        EXPECT_NE(tool.item(1), nullptr);
    }
}

TEST_F(LabelTool, ButtonsSwitchModesAndCursors)
{
    // Never switched: makeCurrent chooses the label button.
    w.other.getToolButton()->click();
    tool.makeCurrent();
    // qWaitFor processes events while it polls, so a switch delivered through the event loop is
    // seen within two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.getManipulator() == &tool; }, 2000));
    EXPECT_EQ(tool.getToolMode(), VnScManipArrow::LabelMode);
    EXPECT_TRUE(tool.getLabelButton()->isChecked());
    EXPECT_FALSE(tool.getToolButton()->isChecked());
    const QCursor labelCursor = tool.getCursor();
    EXPECT_EQ(labelCursor.hotSpot(), QPoint(18, 10));

    arrowMode();
    EXPECT_FALSE(tool.getLabelButton()->isChecked());
    EXPECT_EQ(tool.getCursor().hotSpot(), QPoint(7, 24));
    w.other.getToolButton()->click();
    tool.makeCurrent();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.getManipulator() == &tool; }, 2000));
    // makeCurrent restores whichever of the two buttons was used last.
    EXPECT_TRUE(tool.getToolButton()->isChecked()) << "the arrow button, switched last";

    // A checked label button stays checked when clicked again.
    labelMode();
    tool.getLabelButton()->click();
    EXPECT_TRUE(tool.getLabelButton()->isChecked());
    EXPECT_EQ(tool.getToolMode(), VnScManipArrow::LabelMode);

    // Another tool holds the mouse: the label button is refused.
    w.other.getToolButton()->click();
    // While the other tool holds the mouse grab, the label button's click is refused and the other
    // tool stays the view's manipulator.
    view.setMouseGrabber(&w.other, true);
    tool.getLabelButton()->click();
    EXPECT_FALSE(tool.getLabelButton()->isChecked());
    EXPECT_EQ(view.getManipulator(), &w.other);
    view.setMouseGrabber(nullptr, false);
}

// Positions scale by the ratio of the widths, and a zero width on either side changes nothing.
// 1280 / 640 = 2 turns (101, -3) into (202, -6). 960 / 640 = 1.5 gives 151.5, -4.5 and -22.5,
// rounded upwards to 152, -4 and -22. The font stays the same and no undo step is pushed.
TEST_F(LabelTool, CameraResolutionScalesPositionsByTheWidths)
{
    const struct
    {
        QSize from, to;
        QPoint pos, ep;
    } cases[] = {
        {{640, 480}, {1280, 720}, {202, -6}, {-30, 40}},
        {{640, 480}, {960, 720}, {152, -4}, {-22, 30}}, // 151.5, -4.5 and -22.5: halves up
        {{0, 480}, {960, 720}, {101, -3}, {-15, 20}},
        {{640, 480}, {0, 0}, {101, -3}, {-15, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 to %2").arg(c.from.width()).arg(c.to.width()).toStdString());
        w.reset();
        createLabel(1, QPoint(101, -3), QPoint(-15, 20), "Golgi", 3, QFont("MS Shell Dlg", 12));
        const int commands = stack.count();
        VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(c.from, c.to);
        EXPECT_EQ(stack.count(), commands) << "no undo step";
        EXPECT_EQ(pointText(value(1, "pos").toPoint()), pointText(c.pos));
        EXPECT_EQ(pointText(value(1, "ep").toPoint()), pointText(c.ep));
        EXPECT_EQ(fontText(value(1, "fnt").value<QFont>()), "MS Shell Dlg 12");
        EXPECT_EQ(pointText(tool.item(1)->getTip()), pointText(c.pos));
    }
}

QString labelStoredObject(int anIndex, const QPoint& aPos, const QPoint& anEp, const QString& aMode)
{
    // Packs x into the low 16 bits and y into the high 16 bits; the mask turns a negative
    // coordinate into its 16-bit two's complement, so -15 becomes 65521.
    auto packed = [](const QPoint& p) { return QString::number(uint(p.x() & 0xFFFF) + uint(p.y() & 0xFFFF) * 65536u); };
    const QList<QPair<QString, QString>> values = {
        {"vis", "1"},         {"col", "4278255360"}, {"dispv", ""},  {"pos", packed(aPos)},
        {"ep", packed(anEp)}, {"tx", "Stored"},      {"shm", aMode}, {"fnt", QFont("MS Shell Dlg", 16).toString()}};
    QString xml = QString("<Object index=\"%1\" anim=\"0\">").arg(anIndex);
    for (const auto& value : values)
        xml += QString("<%1><KF F=\"-1\" V=\"%2\"/></%1>").arg(value.first, value.second);
    return xml + "</Object>";
}

// Existing indexes are 1 and 4. Each loaded object asks for index 1 and instead gets the next free
// one after the highest, 5 then 6. Show mode 7 is refused with one log entry that names "shm".
// Each accepted object adds one step.
TEST_F(LabelTool, StoredLabelsGetFreshIndexesAndTheViewOrigin)
{
    createLabel(1, QPoint(10, 10), QPoint(0, -10), "a", 2);
    createLabel(4, QPoint(10, 10), QPoint(0, -10), "b", 2);
    labelKd()->getImage()->setQRoi(QRect(200, 100, 300, 200));
    const int before = stack.count();
    for (const char* mode : {"3", "3", "7"}) {
        QDomDocument document;
        document.setContent(labelStoredObject(1, QPoint(300, 200), QPoint(-15, 15), mode));
        labelKd()->createObjectDataFromXML(kLabelType, document.documentElement(), nullptr);
    }
    EXPECT_EQ(tool.indexes(), (QList<int>{1, 4, 5, 6}));
    EXPECT_EQ(stack.count(), before + 2);
    for (int index : {5, 6}) {
        SCOPED_TRACE(index);
        VnScArrow* item = tool.item(index);
        ASSERT_NE(item, nullptr);
        // Stored (300, 200) minus the viewport origin (200, 100) gives the tip; the label is at
        // tip + (-15, 15).
        EXPECT_EQ(pointText(item->getTip()), "(100,100)");
        EXPECT_EQ(pointText(item->getLabelPos()), "(85,115)");
        EXPECT_EQ(item->getText(), "Stored");
        EXPECT_EQ(item->getShowMode(), 3);
        EXPECT_EQ(item->getFontSize(), 16);
        EXPECT_EQ(item->getColor(), QColor(0, 255, 0));
        EXPECT_TRUE(item->isVisible());
    }
    ASSERT_EQ(theLabelLog.size(), 1) << "the damaged one is refused";
    EXPECT_TRUE(theLabelLog.first().contains("shm")) << theLabelLog.first().toStdString();
}

TEST_F(LabelTool, UndoAndRedoOfADrawnArrowFollowTheKernel)
{
    arrowMode();
    drag(QPoint(100, 100), QPoint(160, 40));
    stack.undo();
    EXPECT_EQ(tool.item(1), nullptr);
    stack.redo();
    VnScArrow* item = tool.item(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(pointText(item->getTip()), "(100,100)");
    EXPECT_EQ(pointText(item->getLabelPos()), "(160,40)");
    EXPECT_EQ(item->getShowMode(), 1);
    EXPECT_TRUE(item->isVisible());
    // Moved with the pointer tool: one change step with every value.
    item->moveObjectBy(QPoint(10, 5));
    view.emitSignalCanvasObjectChanged(item);
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(pointText(value(1, "pos").toPoint()), "(110,105)");
    EXPECT_EQ(pointText(value(1, "ep").toPoint()), "(60,-60)");
}

} // namespace

namespace {

// The label type is registered once per process, so a second tool stays unregistered: it gets only
// the arrow button, takes no press and pushes no command.
TEST_F(LabelTool, ASecondToolOfTheTypeStaysUnregisteredWithItsArrowButtonOnly)
{
    QToolBar bar;
    VnScManipArrow second;
    second.initManipulator(&bar);
    second.setUndoStack(&stack);
    EXPECT_FALSE(second.isRegistered());
    EXPECT_EQ(second.getLabelButton(), nullptr);
    EXPECT_EQ(bar.findChildren<QToolButton*>("manipulator button").size(), 1);
    // It draws nothing into the registered tool's objects, and has no button to make current.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.ignore();
    second.mousePressEvent(&press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_EQ(second.getNewArrow(), nullptr);
    second.makeCurrent();
    EXPECT_EQ(stack.count(), 0);
}

} // namespace

namespace {

// The label has key frames at 0 and 10; animation is switched on before the key frames are added.
TEST_F(LabelTool, AnimatedLabelsFollowTheFramesAndEditsBecomeKeyFrames)
{
    createLabel(1, QPoint(100, 100), QPoint(0, -20), "early", 2);
    const VnKernelObjectDataDescr* d = labelKd()->getDataDescriptor(kLabelType);
    stack.push(new CmdSwitchAnimation(kLabelType, 1, true));
    for (const auto& key :
         {std::make_tuple(0, QPoint(100, 100), "early"), std::make_tuple(10, QPoint(200, 140), "late")}) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", std::get<0>(key), std::get<1>(key));
        d->setKeyframe(values, "tx", std::get<0>(key), QString(std::get<2>(key)));
        stack.push(new CmdChangeObject(kLabelType, 1, values, false));
    }
    const struct
    {
        qint64 frame;
        QPoint tip;
        const char* text;
    } frames[] = {
        {5, {150, 120}, "early"}, // points move between key frames, the text holds
        {10, {200, 140}, "late"},
        {0, {100, 100}, "early"},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        // Items take the values for the given frame when this signal is emitted.
        VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(f.frame);
        EXPECT_EQ(pointText(tool.item(1)->getTip()), pointText(f.tip));
        EXPECT_EQ(pointText(tool.item(1)->getLabelPos()), pointText(f.tip + QPoint(0, -20)));
        EXPECT_EQ(tool.item(1)->getText(), f.text);
    }

    // Retyped at frame 10: a key frame there; frame 0 keeps its text.
    CmdChangeFrame(10).redo();
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(10);
    labelMode();
    click(tool.item(1)->getLabelPos() + QPoint(0, -3));
    QTextEdit* edit = tool.getInputBox()->getTextEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "retyped");
    finishTyping();
    EXPECT_EQ(value(1, "tx"), "retyped");
    const QList<VnParamKeyframe> texts = d->getAnimation(object(1), "tx");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last().getFrame(), 10);
    EXPECT_EQ(d->getValue(object(1)->getKeyframesAt(0), "tx").toString(), "early");
}

} // namespace

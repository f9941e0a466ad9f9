// Floating labels on the animation graph: the context menu that inserts, removes and edits them,
// dragging by their anchors, and the records that stay in step with the control's labels.

#include "GraphTestSupport.h"

#include "VnAxContainer.h"
#include "VnMediaInfo.h"
#include "VnPlotMarker.h"
#include "VnPlotix.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QTest>
#include <QToolButton>

using namespace GraphTest;

namespace {

// Builds the three calls the control expects when label anIndex is drawn, in this order: its
// creation with the text wrapped in <n>…</>, its shelf at (anX, aY), and its showing. For example,
// labelCalls(0, "peak", "12.5", "3.25") gives "CreateFloatingLabel(<n>peak</>)", "SetShelf(0,
// 12.5, 3.25, 20, 20, 100, 0, 0)" and "ShowLabel(0, 1)". The coordinates come as text so they
// match the recorded calls character for character.
QStringList labelCalls(int anIndex, const QString& aText, const QString& anX, const QString& aY)
{
    const QString i = QString::number(anIndex);
    return {QString("CreateFloatingLabel(<n>%1</>)").arg(aText),
            QString("SetShelf(%1, %2, %3, 20, 20, 100, 0, 0)").arg(i, anX, aY), QString("ShowLabel(%1, 1)").arg(i)};
}

// The call names that concern labels and their dragging; comparisons taken with them leave the
// control's other calls aside.
const QStringList kLabelPrefixes{"CreateFloatingLabel", "SetShelf",  "ShowLabel",
                                 "RemoveLabel",         "SetAnchor", "SetUsersCursor"};

class GraphLabelTests : public GraphFixture
{
protected:
    // The user's way to a new label: a right press at (anX, aY), "Insert label", aText.
    void insertLabel(double anX, double aY, const QString& aText)
    {
        thePrompt.theMenuChoice = "Insert label";
        thePrompt.theTexts << aText;
        plot()->rightPress(anX, aY);
        // Cleared so that a later right press in the same test opens the menu without choosing
        // "Insert label" again.
        thePrompt.theMenuChoice.clear();
    }

    // The records as "text@x,y".
    QStringList records() const
    {
        QStringList shown;
        for (const VnPlotLabel& label : theGraph->getLabels())
            shown << QString("%1@%2,%3").arg(label.theText).arg(label.theX).arg(label.theY);
        return shown;
    }

    // The records' texts as the control was given them.
    QStringList recordTexts() const
    {
        QStringList texts;
        // Wrapped the way labelCalls wraps them so the list can be compared with the control's
        // theLabelTexts; equal lists mean the records and the control's labels are in the same
        // order.
        for (const VnPlotLabel& label : theGraph->getLabels())
            texts << "<n>" + label.theText + "</>";
        return texts;
    }

    // Three labels, A, B and C, their calls forgotten.
    void addThree()
    {
        insertLabel(10, 20, "A");
        insertLabel(30, 40, "B");
        insertLabel(50, 60, "C");
        // Forgetting the calls, inputs and menus lets each test see only what its own steps cause;
        // the labels keep indices 0, 1 and 2.
        plot()->take();
        thePrompt.theInputs.clear();
        thePrompt.theMenus.clear();
    }
};

} // namespace

TEST_F(GraphLabelTests, InsertingALabelPinsItWhereTheMenuWasOpened)
{
    open();
    thePrompt.theMenuChoice = "Insert label";
    thePrompt.theTexts << "peak";
    plot()->rightPress(12.5, 3.25);
    // No label is under this press, so the two items that need one are offered disabled.
    EXPECT_EQ(thePrompt.theMenus,
              (QList<QStringList>{{"Insert label", "Remove label (off)", "Label properties (off)"}}));
    EXPECT_EQ(thePrompt.theInputs, QStringList{"Insert label|Label text:||no parent"});
    EXPECT_EQ(plot()->take(kLabelPrefixes), labelCalls(0, "peak", "12.5", "3.25"));
    EXPECT_EQ(records(), QStringList{"peak@12.5,3.25"});

    // An empty text is a label too; the next one gets the next index.
    thePrompt.theTexts << QString();
    // The menu choice is still "Insert label" from above, so this press inserts a second label; it
    // gets index 1 even though its text is empty.
    plot()->rightPress(1, 2);
    EXPECT_EQ(plot()->take(kLabelPrefixes), labelCalls(1, "", "1", "2"));
    EXPECT_EQ(plot()->theLabelTexts, recordTexts());
}

TEST_F(GraphLabelTests, EditingALabelMakesItTheLastInControlAndRecordsAlike)
{
    open();
    addThree();
    thePrompt.theMenuChoice = "Label properties";
    thePrompt.theTexts << "A2";
    // The third argument is the label under the press, here A at index 0.
    plot()->rightPress(0, 0, 0);
    EXPECT_EQ(thePrompt.theMenus, (QList<QStringList>{{"Insert label", "Remove label", "Label properties"}}));
    EXPECT_EQ(thePrompt.theInputs, QStringList{"Edit label|Label text:|A|no parent"});
    // An edit removes the label and creates it anew at the end with its old anchor. A2 gets index
    // 2, while B and C move down to 0 and 1.
    EXPECT_EQ(plot()->take(kLabelPrefixes), QStringList{"RemoveLabel(0)"} + labelCalls(2, "A2", "10", "20"));
    EXPECT_EQ(records(), QStringList({"B@30,40", "C@50,60", "A2@10,20"}));
    EXPECT_EQ(plot()->theLabelTexts, recordTexts());

    // A double click on a pressed label edits it the same way.
    plot()->pressOnLabel(0, 30, 40);
    thePrompt.theTexts << "B2";
    // After the edit, index 0 is B, so this double click on the pressed label edits B, which in
    // turn moves to the end.
    plot()->doubleClickOnLabel(0);
    EXPECT_EQ(records(), QStringList({"C@50,60", "A2@10,20", "B2@30,40"}));
    EXPECT_EQ(plot()->theLabelTexts, recordTexts());
}

TEST_F(GraphLabelTests, RemovingALabelMovesTheLaterOnesDown)
{
    open();
    addThree();
    thePrompt.theMenuChoice = "Remove label";
    plot()->rightPress(0, 0, 1);
    // Only the removal reaches the control; C is not redrawn, but its record moves from index 2 to
    // index 1.
    EXPECT_EQ(plot()->take(kLabelPrefixes), QStringList{"RemoveLabel(1)"});
    EXPECT_EQ(records(), QStringList({"A@10,20", "C@50,60"}));
    EXPECT_EQ(plot()->theLabelTexts, recordTexts());
    EXPECT_TRUE(thePrompt.theInputs.isEmpty());
}

TEST_F(GraphLabelTests, CancelledOrMissingChoicesChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* choice; // the menu item chosen ("": the menu closed)
        int hitLabel;       // the label under the mouse at the right press
        bool doubleClick;   // a double click on label 0 instead of the menu
        bool pressedBefore; // the double click follows a press on that label
        int inputs;         // input boxes expected
    };
    // No text is queued after addThree, so every input box a case opens gets no text and is
    // cancelled. Index 7 lies past the three records.
    const Case cases[] = {
        {"menu closed", "", -1, false, false, 0},
        {"insert cancelled", "Insert label", -1, false, false, 1},
        {"properties cancelled", "Label properties", 1, false, false, 1},
        {"properties without a label", "Label properties", -1, false, false, 0},
        {"remove without a label", "Remove label", -1, false, false, 0},
        {"remove of a label the records lack", "Remove label", 7, false, false, 0},
        {"double click cancelled", "", -1, true, true, 1},
        {"double click without a press", "", -1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        addThree();
        const QStringList before = records();
        if (c.doubleClick) {
            if (c.pressedBefore)
                plot()->pressOnLabel(0, 10, 20);
            // The release ends the first press, so in the pressed case the double click follows a
            // fresh press on label 0. Without any press on the label, the double click opens no
            // input box.
            plot()->release(10, 20);
            if (c.pressedBefore)
                plot()->pressOnLabel(0, 10, 20);
            plot()->doubleClickOnLabel(0);
        } else {
            thePrompt.theMenuChoice = c.choice;
            plot()->rightPress(5, 5, c.hitLabel);
            thePrompt.theMenuChoice.clear();
        }
        EXPECT_EQ(thePrompt.theInputs.size(), c.inputs);
        EXPECT_EQ(records(), before);
        EXPECT_EQ(plot()->theLabelTexts, recordTexts());
        // Drag calls are not checked here because a press on a label may start a drag; only the
        // calls that would change labels must be absent.
        const QStringList calls = plot()->take({"CreateFloatingLabel", "SetShelf", "ShowLabel", "RemoveLabel"});
        EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    }
}

TEST_F(GraphLabelTests, ZoomModeShowsNoMenuAndDragsNoLabel)
{
    open();
    addThree();
    // In zoom mode a right press opens no menu and a left press drags nothing.
    theGraph->theTbZoomMode->click();
    thePrompt.theMenuChoice = "Insert label";
    plot()->rightPress(10, 20);
    EXPECT_TRUE(thePrompt.theMenus.isEmpty());
    plot()->press(10, 20);
    plot()->move(15, 25);
    EXPECT_TRUE(plot()->take({"SetAnchor", "SetUsersCursor"}).isEmpty());
    EXPECT_EQ(theGraph->getDraggedLabel(), -1);
}

TEST_F(GraphLabelTests, APressWithinTheInclusiveToleranceDragsTheFirstLabelThere)
{
    // 150 frames and values up to 150: the tolerance is 1 in both directions.
    VnSFKernelData::getInstance()->setMediaInfo(
        VnMediaInfo(QSize(64, 48), 150, 25.0, 24, QString(), VnMediaInfo::PF_RGB2));
    addObject(kTypeWide, 1, Qt::red, {{0, 0.0}, {10, 150.0}});
    open();
    ASSERT_EQ(theGraph->getXMax(), 150.0);
    ASSERT_EQ(theGraph->getYMax(), 150.0);
    insertLabel(64, 32, "first");
    insertLabel(64.5, 32, "second");
    plot()->take();

    struct Case
    {
        double x, y;
        int dragged;
    };
    // The labels sit at (64, 32) and (64.5, 32). A press hits a label when both distances are at
    // most 1, and the earlier label wins where both are hit. (65, 32) is 1 from first and 0.5 from
    // second, so first is dragged. (65, 33) is at the corner and still picks first. (65.5, 32) is
    // 1.5 from first but 1 from second, so second is dragged. (66, 32), (64, 33.5) and (62.5, 32)
    // each exceed 1 in some direction for both labels.
    const Case cases[] = {{65, 32, 0},   {63, 32, 0},  {64, 33, 0},    {64, 31, 0},   {65, 33, 0},
                          {65.5, 32, 1}, {66, 32, -1}, {64, 33.5, -1}, {62.5, 32, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("press at %1, %2").arg(c.x).arg(c.y).toStdString());
        plot()->press(c.x, c.y);
        EXPECT_EQ(theGraph->getDraggedLabel(), c.dragged);
        // Only a press that picks a label sets the users cursor.
        EXPECT_EQ(plot()->take({"SetUsersCursor"}),
                  c.dragged >= 0 ? QStringList{"SetUsersCursor(32646)"} : QStringList());
        plot()->release(c.x, c.y);
        EXPECT_EQ(theGraph->getDraggedLabel(), -1);
    }

    // A drag moves the label and its record; after the release the mouse moves nothing.
    plot()->press(64, 32);
    plot()->move(70, 40);
    plot()->move(71, 41);
    plot()->release(71, 41);
    // A move after the release sends no anchor, so only the two moves made during the drag appear
    // below.
    plot()->move(90, 90);
    EXPECT_EQ(plot()->take({"SetAnchor"}), QStringList({"SetAnchor(0, 70, 40)", "SetAnchor(0, 71, 41)"}));
    EXPECT_EQ(records(), QStringList({"first@71,41", "second@64.5,32"}));
}

TEST_F(GraphLabelTests, AMarkerUnderTheMouseIsDraggedBeforeALabel)
{
    open();
    insertLabel(0.5, 5, "on the frame marker");
    plot()->take();
    // This press is on both the label and a marker. The marker takes the drag, so no label is
    // dragged and the move sends no anchor.
    plot()->press(0.5, 5);
    EXPECT_EQ(theGraph->getDraggedLabel(), -1);
    EXPECT_TRUE(theGraph->getMarkers().at(1)->isDragging());
    plot()->move(3, 5);
    EXPECT_TRUE(plot()->take({"SetAnchor"}).isEmpty());
    plot()->release(3, 5);
}

TEST_F(GraphLabelTests, LabelsOutliveAMediaLoad)
{
    open();
    addThree();
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
    const QStringList calls = plot()->take();
    const qsizetype cleared = calls.indexOf("RemoveAll()");
    ASSERT_GE(cleared, 0);
    QStringList drawn;
    // Only the calls from RemoveAll() on are kept, so the check sees the redraw after the
    // clearing: the labels return in their old order with their old indices.
    for (const QString& call : calls.mid(cleared)) {
        if (call.startsWith("CreateFloatingLabel") || call.startsWith("SetShelf") || call.startsWith("ShowLabel"))
            drawn << call;
    }
    EXPECT_EQ(drawn, labelCalls(0, "A", "10", "20") + labelCalls(1, "B", "30", "40") + labelCalls(2, "C", "50", "60"));
    EXPECT_EQ(records(), QStringList({"A@10,20", "B@30,40", "C@50,60"}));
    EXPECT_EQ(plot()->theLabelTexts, recordTexts());

    // Still addressed by the same indices: removing the second removes B.
    thePrompt.theMenuChoice = "Remove label";
    plot()->rightPress(0, 0, 1);
    EXPECT_EQ(records(), QStringList({"A@10,20", "C@50,60"}));
    EXPECT_EQ(plot()->theLabelTexts, recordTexts());
}

TEST_F(GraphLabelTests, TheRealControlShowsMovesAndKeepsALabel)
{
    // With no factory set, the graph makes the real chart control instead of the recording one.
    VnAxContainer::setControlFactory(nullptr);
    addObject(kTypeWide, 1, Qt::red, {{0, 1.0}, {99, 9.0}});
    theGraph = std::make_unique<VnGuiPlot>();
    ASSERT_TRUE(theGraph->isControlReady());
    theGraph->attachToView(&theView, &theStack);
    VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    theGraph->resize(640, 480);
    theGraph->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(theGraph.get()));
    auto* plotix = static_cast<VnPlotix*>(theGraph->getControl()->control());
    QWidget* area = plotix->mouseArea();
    // Maps a graph point to a pixel of the control's mouse area. toPoint rounds to whole pixels,
    // so positions read back are compared within 0.5 on x and 0.1 on y.
    auto at = [plotix](double anX, double aY) { return plotix->toMouseArea(QPointF(anX, aY)).toPoint(); };
    auto rightClick = [area](const QPoint& aPoint) {
        QTest::mousePress(area, Qt::RightButton, {}, aPoint);
        QTest::mouseRelease(area, Qt::RightButton, {}, aPoint);
    };

    // Away from the series (from 1 to 9) and the markers on the axes.
    thePrompt.theMenuChoice = "Insert label";
    thePrompt.theTexts << "peak";
    rightClick(at(50, 8));
    ASSERT_EQ(plotix->CountLabel(), 1);
    EXPECT_EQ(plotix->labelText(0), "peak");
    ASSERT_EQ(theGraph->getLabels().size(), 1);
    const VnPlotLabel placed = theGraph->getLabels().first();
    EXPECT_NEAR(placed.theX, 50, 0.5);
    EXPECT_NEAR(placed.theY, 8, 0.1);

    // Dragged by its anchor.
    QTest::mousePress(area, Qt::LeftButton, {}, at(placed.theX, placed.theY));
    EXPECT_EQ(theGraph->getDraggedLabel(), 0);
    QTest::mouseMove(area, at(70, 7));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(70, 7));
    EXPECT_EQ(theGraph->getDraggedLabel(), -1);
    const VnPlotLabel moved = theGraph->getLabels().first();
    EXPECT_NEAR(moved.theX, 70, 0.5);
    EXPECT_NEAR(moved.theY, 7, 0.1);

    // The control finds it where it went: its menu offers its properties.
    thePrompt.theMenuChoice = "Label properties";
    thePrompt.theTexts << "moved";
    // The right click reaches the label at its new place. The edit recreates the label, so the
    // control still holds one, renamed.
    rightClick(at(moved.theX, moved.theY));
    EXPECT_EQ(thePrompt.theMenus.last(), QStringList({"Insert label", "Remove label", "Label properties"}));
    ASSERT_EQ(plotix->CountLabel(), 1);
    EXPECT_EQ(plotix->labelText(0), "moved");

    // A new clip clears the control; the label comes back.
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
    // The count is one, neither zero nor two: the reload cleared the control and the graph redrew
    // its single record.
    ASSERT_EQ(plotix->CountLabel(), 1);
    EXPECT_EQ(plotix->labelText(0), "moved");
    EXPECT_EQ(theGraph->getLabels().size(), 1);
}

/*
 * Tests the filter library panel: entries sort by title in a single "Filter type" column, and a
 * drag starts only when a left press on an entry is followed by a long enough move. The fixture's
 * ScriptedDrag is installed as the drag runner for its lifetime, so drags are recorded instead of
 * entering the toolkit's loop. Presses and moves are sent to the list's viewport at item centres
 * computed from visualItemRect.
 */
#include "FilterTestSupport.h"
#include "SfGuiFilterLib.h"

#include <QHeaderView>
#include <QPixmap>
#include <QTest>

namespace {

using namespace FilterTest;

class FilterLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed, visible size gives the items real rectangles to press on.
        library.resize(244, 314);
        library.show();
    }

    // An entry as plug-in loading adds it: a 35 x 35 picture and the title.
    QTreeWidgetItem* addEntry(const QString& aTitle)
    {
        QPixmap picture(35, 35);
        picture.fill(Qt::darkCyan);
        // Entries are added in the order given; any sorting comes from the list itself.
        auto* item = new QTreeWidgetItem(library.theFilterList, {aTitle});
        item->setIcon(0, QIcon(picture));
        item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
        return item;
    }

    QPoint centreOf(QTreeWidgetItem* anItem) const { return list()->visualItemRect(anItem).center(); }
    SfGuiFilterListView* list() const { return library.theFilterList; }

    // A press with aButton at aStart, a move by aMove with it held, a release.
    void pressAndMove(Qt::MouseButton aButton, const QPoint& aStart, const QPoint& aMove)
    {
        QTest::mousePress(list()->viewport(), aButton, Qt::NoModifier, aStart);
        QTest::mouseMove(list()->viewport(), aStart + aMove);
        QTest::mouseRelease(list()->viewport(), aButton, Qt::NoModifier, aStart + aMove);
    }

    SfGuiFilterLib library{nullptr};
    ScriptedDrag drags;
};

TEST_F(FilterLibrary, entriesShowInTitleOrderUnderOneColumn)
{
    for (const char* title : {"Edges", "Blur", "Contrast"})
        addEntry(QString::fromLatin1(title));
    QStringList titles;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        titles << list()->topLevelItem(i)->text(0);
    EXPECT_EQ(titles, QStringList({"Blur", "Contrast", "Edges"}));
    EXPECT_EQ(list()->columnCount(), 1);
    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("Filter type"));
    EXPECT_EQ(library.objectName(), QStringLiteral("SfGuiFilterLibData"));
    EXPECT_EQ(library.windowTitle(), QStringLiteral("Filter library"));
}

TEST_F(FilterLibrary, aLeftPressStartsADragAtTwentyPixelsWithTheEntrysTitleAndPicture)
{
    QTreeWidgetItem* blur = addEntry(QStringLiteral("Blur"));
    addEntry(QStringLiteral("Edges"));
    const struct
    {
        QPoint theMove;
        bool theDrag;
    } cases[] = {
        {{19, 0}, false}, {{9, -10}, false}, {{20, 0}, true}, {{-10, 10}, true}, {{0, -25}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theMove.x() << "," << c.theMove.y());
        drags.theTexts.clear();
        pressAndMove(Qt::LeftButton, centreOf(blur), c.theMove);
        EXPECT_EQ(drags.theTexts, c.theDrag ? QStringList({"Blur"}) : QStringList());
    }
    // The first drag carries the entry's 35 x 35 picture and offers only CopyAction.
    EXPECT_EQ(drags.thePixmapSizes.value(0), QSize(35, 35));
    EXPECT_EQ(drags.theActions.value(0), Qt::DropActions(Qt::CopyAction));
}

TEST_F(FilterLibrary, onlyAnArmedPressStartsADrag)
{
    QTreeWidgetItem* blur = addEntry(QStringLiteral("Blur"));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        pressAndMove(button, centreOf(blur), QPoint(30, 0));
        EXPECT_TRUE(drags.theTexts.isEmpty());
    }

    // One drag per press: after the drag has ended a further move starts nothing.
    const QPoint start = centreOf(blur);
    // Both moves pass the threshold, but only one drag is recorded, because the press is no longer
    // armed once the scripted drag has returned.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(list()->viewport(), start + QPoint(25, 0));
    QTest::mouseMove(list()->viewport(), start + QPoint(50, 0));
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(50, 0));
    EXPECT_EQ(drags.theTexts, QStringList({"Blur"}));
}

TEST_F(FilterLibrary, aPressIntoAnEmptyListDragsNothing)
{
    // A press with no item under it starts nothing, even after a 30-pixel move.
    pressAndMove(Qt::LeftButton, QPoint(20, 20), QPoint(30, 0));
    EXPECT_TRUE(drags.theTexts.isEmpty());
}

TEST_F(FilterLibrary, theDraggedEntryIsThePressedOneAmongOthers)
{
    addEntry(QStringLiteral("Blur"));
    QTreeWidgetItem* edges = addEntry(QStringLiteral("Edges"));
    // Dragging from Edges records "Edges", not the first entry.
    pressAndMove(Qt::LeftButton, centreOf(edges), QPoint(0, 30));
    EXPECT_EQ(drags.theTexts, QStringList({"Edges"}));
}

} // namespace

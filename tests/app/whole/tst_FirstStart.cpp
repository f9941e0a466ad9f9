// What a new user sees at the first start on a fresh profile, on the screen sizes of laptops and
// desktops (the program runs once on each): the whole window on the screen, the image with most of
// it, every dock where it starts with the camera panel among them, a filter chain to drop filters
// on, file dialogs and the capture file in the user's own folders, Help under the locale of a
// minimal installation, and no missing picture.
#include "WholeProgram.h"

#include "SfGuiDeviceControler.h"
#include "SfGuiHelp.h"
#include "SfGuiMainWindow.h"
#include "VnFilterManipulator.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPdfDocument>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolBox>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

QRect screenArea()
{
    return window().screen()->availableGeometry();
}

qint64 area(const QSize& aSize)
{
    return qint64(aSize.width()) * aSize.height();
}

TEST(FirstStart, TheWholeWindowFitsTheScreenAndTheDocksStartWhereTheyBelong)
{
    // The screen is the one the test program was started on, not one the window assumed.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    ASSERT_TRUE(screen == QSize(1600, 1000) || screen == QSize(1366, 768)) << screen.width() << "x" << screen.height();
    const QRect frame = window().frameGeometry();
    EXPECT_TRUE(screenArea().contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

    const struct
    {
        const char* theTitle;
        bool theVisible;
        bool theFloating;
        Qt::DockWidgetArea theArea;
    } docks[] = {
        {"Camera Control", true, true, Qt::LeftDockWidgetArea},
        {"Image processing", true, false, Qt::RightDockWidgetArea},
        {"Histogram", true, false, Qt::RightDockWidgetArea},
        {"Image filters", true, false, Qt::RightDockWidgetArea},
        {"Measurements", true, false, Qt::TopDockWidgetArea},
        {"Animation graph", false, false, Qt::BottomDockWidgetArea},
    };
    for (const auto& d : docks) {
        SCOPED_TRACE(d.theTitle);
        QDockWidget* found = dock(QLatin1String(d.theTitle));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->isVisible(), d.theVisible);
        EXPECT_EQ(found->isFloating(), d.theFloating);
        EXPECT_EQ(window().dockWidgetArea(found), d.theArea);
        // View > Windows shows which are open.
        QAction* entry = menuAction({"View", "Windows", d.theTitle});
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isChecked(), d.theVisible);
        // A floating dock is a window of its own: on the screen too.
        if (d.theVisible && d.theFloating)
            EXPECT_TRUE(screenArea().contains(found->frameGeometry()));
    }
    // The camera panel floats beside the window, not over the image.
    EXPECT_FALSE(dock(QStringLiteral("Camera Control"))->frameGeometry().intersects(frame));
}

TEST(FirstStart, TheImageGetsHalfTheWindowOnADesktopScreenAndFitFillsItsRoom)
{
    QWidget* middle = window().centralWidget();
    if (QGuiApplication::primaryScreen()->size().width() >= 1600)
        EXPECT_GE(area(middle->size()) * 2, area(window().frameGeometry().size()))
            << middle->width() << "x" << middle->height() << " of " << window().width() << "x" << window().height();

    // Fit scales the blank image to the room between the rulers, the view buttons and the clip
    // player: as large as that room allows in one direction, without scroll bars.
    const QWidget* player = middle->findChild<QWidget*>(QStringLiteral("SfGuiMovieControlData"));
    ASSERT_NE(player, nullptr);
    const QSize room(middle->width() - window().theRulVert->width() - window().theTbFit->width(),
                     middle->height() - window().theRulHoriz->height() - player->height());
    VnScEditor* view = window().getScEditor();
    const auto fills = [&] {
        return view->contentsWidth() * 10 >= room.width() * 9 || view->contentsHeight() * 10 >= room.height() * 9;
    };
    QTest::mouseClick(window().theTbFit, Qt::LeftButton);
    EXPECT_TRUE(waitFor(fills, 5000)) << view->contentsWidth() << "x" << view->contentsHeight() << " in "
                                      << room.width() << "x" << room.height();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
}

TEST(FirstStart, AFilterDraggedFromTheLibraryDropsOnTheEmptyChain)
{
    QToolBox* chain = window().getFilterChainEditor();
    ASSERT_EQ(chain->count(), 0);
    // The drop area is on the screen, of a size a pointer finds, and nothing covers it.
    EXPECT_GE(chain->width(), 200);
    EXPECT_GE(chain->height(), 3 * chain->fontMetrics().height());
    const QPoint middle = chain->mapToGlobal(chain->rect().center());
    const QWidget* processing = dock(QStringLiteral("Image processing"));
    EXPECT_TRUE(QRect(processing->mapToGlobal(QPoint(0, 0)), processing->size()).contains(middle));
    QWidget* under = window().childAt(window().mapFromGlobal(middle));
    EXPECT_TRUE(under == chain || chain->isAncestorOf(under));

    QTreeWidget* library = window().getFilterLibraryList();
    const QList<QTreeWidgetItem*> items = library->findItems(QStringLiteral("Blur + Enhance"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    library->scrollToItem(items.first());
    const QPoint press = library->visualItemRect(items.first()).center();
    DropOn runner(middle);
    QTest::mousePress(library->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(library->viewport(), press + QPoint(30, 0));
    QTest::mouseRelease(library->viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 0));
    EXPECT_EQ(runner.theTexts, QStringList{"Blur + Enhance"});

    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    ASSERT_EQ(pipe->getFilterCount(), 1);
    EXPECT_EQ(chain->count(), 1);
    VnFilterManipulator* kind =
        VnSFKernelData::getInstance()->getFilterManipulator(pipe->getFilter(0)->getFilterType());
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->getFilterTitle(), QStringLiteral("Blur + Enhance"));
    // One step, which leaves the chain empty again.
    window().getUndoStack()->undo();
    EXPECT_EQ(pipe->getFilterCount(), 0);
    EXPECT_EQ(chain->count(), 0);
}

TEST(FirstStart, TheFirstLoadDialogAndTheCaptureFileAreInTheUsersFolders)
{
    // A fresh home without Pictures and Videos folders: the home itself.
    ASSERT_FALSE(QDir(home()).exists(QStringLiteral("Pictures")));
    prompt().clear();
    // Whatever was done before, the user goes on to the dialog (and then cancels it).
    prompt().theButtons = {QMessageBox::Yes};
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    QStringList folders;
    for (const Prompt::Question& question : prompt().theAsked) {
        if (question.theKind == QLatin1String("open"))
            folders << question.theText.section(QLatin1Char('|'), 0, 0);
    }
    EXPECT_EQ(folders, QStringList{home()});

    const auto* capture = window().getDeviceControler()->findChild<QLineEdit*>(QStringLiteral("theLeCapFile"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->text(), QDir(home()).filePath(QStringLiteral("ScCapture.avi")));
    prompt().clear();
}

TEST(FirstStart, HelpShowsTheEnglishManualUnderTheLocaleOfAMinimalInstallation)
{
    // The test runs under the C or POSIX locale (its ctest entries set it).
    ASSERT_EQ(QLocale::system().language(), QLocale::C) << QLocale::system().name().toStdString();
    prompt().clear();
    ASSERT_TRUE(trigger({"Help", "Help"}));
    EXPECT_EQ(prompt().asked(), QStringList());
    SfGuiHelp* help = window().findChild<SfGuiHelp*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->getPath().endsWith(QLatin1String("/doc/Tavrel_manual_en.pdf")));
    ASSERT_NE(help->getDocument(), nullptr);
    EXPECT_GE(help->getDocument()->pageCount(), 1);
    help->close();
}

TEST(FirstStart, NoPictureTheWindowAndItsPanelsAskForIsMissing)
{
    // The automation panel draws the disabled pictures of its play, pause and record buttons.
    ASSERT_TRUE(trigger({"Tools", "Automation..."}));
    QWidget* automation = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == QLatin1String("VnGuiAutomationData"))
                automation = top;
        }
        return automation != nullptr;
    }));
    automation->grab();
    window().grab();
    for (const QString& message : toolkitMessages())
        EXPECT_FALSE(message.contains(QLatin1String("':/"))) << message.toStdString();
    automation->close();
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

} // namespace

// The report plug-in object in the real main window: its one key, the "Tools" menu and its entry.
#include "AppTestSupport.h"
#include "SfDossiel.h"
#include "SfGuiReportSelector.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTranslator>

namespace {

// Translates every text by putting "xx:" before it.
class MarkingTranslator : public QTranslator
{
public:
    // No file is loaded into this translator, so isEmpty is overridden to report that it has
    // content; translate ignores context and plural and only prefixes the source text.
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* aSource, const char*, int) const override
    {
        return QStringLiteral("xx:") + QString::fromUtf8(aSource);
    }
};

class DossielPluginTest : public AppTest::ProgramTest
{
protected:
    SfDossiel plugin;
};

TEST_F(DossielPluginTest, OnlyReportIsAFeatureAndNoneIsAViewTool)
{
    EXPECT_EQ(plugin.featureList(), QStringList({"Report"}));
    // A sentinel address that is never dereferenced: it shows createManipulator leaves the
    // out-pointer untouched.
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    // Even the plug-in's own feature key "Report" yields no view tool.
    for (const QString key : {"Report", "report", "Tool", ""}) {
        SCOPED_TRACE(key.toStdString());
        VnScManipulator* tool = untouched;
        EXPECT_FALSE(plugin.createManipulator(key, &tool, nullptr));
        EXPECT_EQ(tool, untouched);
    }
}

TEST_F(DossielPluginTest, OtherKeysAndANullMenuAddressAddNothing)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    // Counted first, so the checks below show that refused calls add no entry.
    const int entries = tools->actions().size();
    for (const QString key : {"report", "REPORT", "Reports", ""}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(plugin.addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr));
    }
    // The right key is refused too when no address for the menu pointer is given.
    EXPECT_FALSE(plugin.addFeatures("Report", window.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(tools->actions().size(), entries);
    EXPECT_EQ(window->findChild<SfGuiReportSelector*>(), nullptr);
}

TEST_F(DossielPluginTest, EntryIsAppendedToTheToolsMenuAndRunsTheModalSelector)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    ASSERT_TRUE(tools);
    // An existing entry, to show the plug-in appends after it rather than replacing the menu's
    // contents.
    tools->addAction("Before");
    ASSERT_TRUE(plugin.addFeatures("Report", window.get(), &tools, nullptr, nullptr, nullptr));
    // The pointer already held the window's menu, so it is reused and left unchanged.
    EXPECT_EQ(tools, window->getToolsMenu());
    QAction* entry = tools->actions().last();
    EXPECT_EQ(entry->text(), "Reports...");
    EXPECT_EQ(tools->actions().at(tools->actions().size() - 2)->text(), "Before");
    auto* selector = window->findChild<SfGuiReportSelector*>("report selector");
    ASSERT_TRUE(selector);
    // Being modal, the selector runs its own event loop inside trigger; the zero-delay timer fires
    // in that loop, records that the dialog is shown and rejects it, which lets trigger return.
    EXPECT_TRUE(selector->isModal());
    bool ran = false;
    QTimer::singleShot(0, selector, [&] {
        ran = selector->isVisible();
        selector->QDialog::reject();
    });
    entry->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(DossielPluginTest, WithoutToolsMenuOneIsMadeAtTheFourthPlaceWithTheEntryUntranslated)
{
    auto window = makeWindow();
    MarkingTranslator translator;
    // The translator is installed only around addFeatures, so texts translated during that call
    // gain "xx:": the new menu's title does, while the entry's text "Reports..." does not.
    QCoreApplication::installTranslator(&translator);
    QMenu* tools = nullptr;
    const bool added = plugin.addFeatures("Report", window.get(), &tools, nullptr, nullptr, nullptr);
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(added);
    ASSERT_TRUE(tools);
    // Because the pointer was null, a new menu is made under the window at the bar's fourth place
    // rather than reusing the window's own one.
    EXPECT_NE(tools, window->getToolsMenu());
    EXPECT_EQ(tools->parent(), window.get());
    EXPECT_EQ(window->menuBar()->actions().at(3)->menu(), tools);
    EXPECT_EQ(tools->title(), "xx:Tools");
    ASSERT_EQ(tools->actions().size(), 1);
    EXPECT_EQ(tools->actions().first()->text(), "Reports...");
}

} // namespace

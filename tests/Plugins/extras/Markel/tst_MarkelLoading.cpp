// The basic annotation plug-in as Tavrel finds it: the library in a "Plugins" folder, loaded by the
// main window, which puts both of its tools on the annotation tool bar.
#include "AppTestSupport.h"
#include "VnScManipulator.h"
#include "VnScManipulatorPluginInterface.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPluginLoader>
#include <QToolBar>
#include <QToolButton>

namespace {

// The fixture adds nothing of its own, so the window comes from the inherited makeWindow().
class MarkelLoadingTest : public AppTest::ProgramTest
{
};

TEST_F(MarkelLoadingTest, MainWindowPutsBothToolsOnTheAnnotationToolBar)
{
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath("Plugins");
    const QString library = folder + "/Plugins/libMarkel.so";
    // The built library is linked, not copied, into a "Plugins" folder under the test folder, and
    // setProgramFolder must point there before makeWindow() runs, because the window looks for
    // plug-ins when it is built.
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_MARKEL_PLUGIN), library));
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();

    QStringList tips;
    // Only tool buttons named "manipulator button" are counted; requiring four tips and each
    // expected tip exactly once means a duplicated or missing tool fails even when the total
    // matches.
    for (QToolButton* button : window->getAnnotationToolBar()->findChildren<QToolButton*>("manipulator button"))
        tips << button->toolTip();
    EXPECT_EQ(tips.size(), 4) << tips.join(", ").toStdString();
    for (const char* tip : {"Ellipse tool", "Rectangle tool", "Arrow tool", "Label tool"})
        EXPECT_EQ(tips.count(tip), 1) << tip << " in " << tips.join(", ").toStdString();

    // A loader of its own gets the same one instance.
    QPluginLoader loader(library);
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr);
    // A second loader on the same path must hand back the very same root object, not a new
    // instance.
    EXPECT_EQ(QPluginLoader(library).instance(), root);
    // The root must answer qt_metacast for its class name, the interface name and the interface
    // id, and must refuse an unrelated class name.
    for (const char* name : {"VnMarkel", "VnScManipulatorPluginInterface", VnScManipulatorPluginInterface_iid})
        EXPECT_NE(root->qt_metacast(name), nullptr) << name;
    EXPECT_EQ(root->qt_metacast("VnNotavo"), nullptr);
    auto* plugin = qobject_cast<VnScManipulatorPluginInterface*>(root);
    ASSERT_NE(plugin, nullptr);
    // Only two features are listed, although four tools reach the tool bar.
    EXPECT_EQ(plugin->featureList(), (QStringList{"Ellipse", "Label"}));

    QObject parent;
    for (const char* key : {"ellipse", "Label ", "label", "", "Arrow"}) {
        SCOPED_TRACE(key);
        // The out pointer starts at a dummy non-null value so the test can see that a refused key
        // writes null; case differences, a trailing space, an empty key and an unlisted feature
        // are all refused.
        VnScManipulator* tool = reinterpret_cast<VnScManipulator*>(0x1);
        EXPECT_FALSE(plugin->createManipulator(key, &tool, &parent));
        EXPECT_EQ(tool, nullptr);
    }
    VnScManipulator* first = nullptr;
    VnScManipulator* second = nullptr;
    ASSERT_TRUE(plugin->createManipulator("Ellipse", &first, &parent));
    ASSERT_TRUE(plugin->createManipulator("Ellipse", &second, &parent));
    EXPECT_NE(first, second) << "two independent tools";
    EXPECT_EQ(first->parent(), &parent);
    VnScManipulator* label = nullptr;
    ASSERT_TRUE(plugin->createManipulator("Label", &label, &parent));
    // A "Label" tool is built from the class VnScManipArrow and reports object type 1105.
    EXPECT_STREQ(label->metaObject()->className(), "VnScManipArrow");
    EXPECT_EQ(label->getObjectType(), 1105);

    QMenu sentinel;
    for (const char* key : {"Ellipse", "Label", "Other"}) {
        SCOPED_TRACE(key);
        // addFeatures refuses every key here, even the two listed features, and the sentinel shows
        // that the menu out pointer is never overwritten.
        QMenu* tools = &sentinel;
        EXPECT_FALSE(plugin->addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr));
        EXPECT_EQ(tools, &sentinel) << "the menu pointer is left alone";
    }
}

} // namespace

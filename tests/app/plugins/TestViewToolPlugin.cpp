// A view-tool plug-in for the tests, built several times under other names (TEST_PLUGIN_NAME) with
// other keys (TEST_PLUGIN_KEYS). Keys:
//   tool     a RecordingTool named "<name>:tool"
//   refused  a tool that the kernel refused (not registered); it records its deletion
//   empty    answers true without storing a tool
//   menu     no tool; addFeatures adds "<name> menu" to the "Tools" menu (creating it when null)
//   dock     no tool; addFeatures adds the dock "Test dock" and a label at row 3, column 2 of the grid
// Every addFeatures call is recorded as "<name>:<key>".
#include "SfGuiMainWindow.h"
#include "TestPluginRecord.h"
#include "ViewTestSupport.h"
#include "VnScManipulatorPluginInterface.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QObject>

namespace {

const QString NAME = QStringLiteral(TEST_PLUGIN_NAME);

class RefusedTool : public ViewTest::RecordingTool
{
public:
    explicit RefusedTool(QObject* aParent) : RecordingTool(ViewTest::kTypeC, aParent) { theRegistered = false; }
    ~RefusedTool() override { TestPluginRecord::add(QStringLiteral("deleted ") + objectName()); }
};

} // namespace

class TestViewToolPlugin : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override { return QString::fromLatin1(TEST_PLUGIN_KEYS).split(QLatin1Char(',')); }

    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override
    {
        VnScManipulator* tool = nullptr;
        if (aFeature == QLatin1String("tool"))
            tool = new ViewTest::RecordingTool(ViewTest::kTypeA, aParent);
        else if (aFeature == QLatin1String("refused"))
            tool = new RefusedTool(aParent);
        else if (aFeature == QLatin1String("empty"))
            return true;
        if (!tool)
            return false;
        tool->setObjectName(NAME + QLatin1Char(':') + aFeature);
        *aManipulator = tool;
        return true;
    }

    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack*,
                     VnPhotoEditor*, VnScEditor*) override
    {
        TestPluginRecord::add(NAME + QLatin1Char(':') + aFeature);
        if (aFeature == QLatin1String("menu")) {
            if (!*aToolsMenu)
                *aToolsMenu = aMainWindow->menuBar()->addMenu(QStringLiteral("Tools"));
            (*aToolsMenu)->addAction(NAME + QStringLiteral(" menu"));
        } else if (aFeature == QLatin1String("dock")) {
            auto* dock = new QDockWidget(QStringLiteral("Test dock"), aMainWindow);
            dock->setObjectName(QStringLiteral("Test dock"));
            // Resolved against the program that loaded the plug-in.
            dock->setToolTip(SfGuiMainWindow::programFolder());
            aMainWindow->addDockWidget(Qt::RightDockWidgetArea, dock);
            auto* label = new QLabel(QStringLiteral("grid"), aMainWindow->theMainWindowWidget);
            label->setObjectName(QStringLiteral("test grid widget"));
            aMainWindow->gridLayout->addWidget(label, 3, 2);
        }
        return true;
    }
};

#include "TestViewToolPlugin.moc"

/*
 * Gives each window test a clean start and built-in tools that record what the window does with
 * them. ProgramTest::SetUp isolates the temporary folder, gives the window and the device director
 * fresh empty program folders, clears the built-in tools and the settings store, puts the
 * settings' static fields back to their defaults, resets the kernel and routes the error log into
 * loggedTexts(); TearDown removes the log route, the tools and the folders. registerTestTools
 * installs, per role, a factory making a RecordingTool and a wiring step, both logging into
 * toolLog(). testFolder and makeProgramFolder hand out new folders, the latter filled with links
 * to the test plug-ins.
 */
#include "AppTestSupport.h"

#include "PeerTestSupport.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnSFKernelData.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

namespace AppTest {

namespace {

// SetUp installs this as VnAppError::theLogCB, so each logged text lands in loggedTexts().
void captureLog(const QString& aText)
{
    loggedTexts() << aText;
}

int typeOf(SfToolRole aRole)
{
    // Each role gets its own tool type by offsetting ViewTest::kTypeA by the role's enum value.
    return ViewTest::kTypeA + int(aRole);
}

// The connections the real tools' wiring makes, recorded.
void wireTestTool(SfGuiMainWindow& aWindow, VnScManipulator* aTool, SfToolRole aRole)
{
    toolLog() << QStringLiteral("wire ") + SfBuiltinTools::roleName(aRole);
    // Each connection logs the call name when the button is clicked or toggled; the window is the
    // context, so the connections end with it.
    const auto record = [&aWindow](QToolButton* aButton, const QString& aCall) {
        QObject::connect(aButton, &QToolButton::clicked, &aWindow, [aCall] { toolLog() << aCall; });
    };
    const auto recordToggle = [&aWindow](QToolButton* aButton, const QString& aCall) {
        QObject::connect(aButton, &QToolButton::toggled, &aWindow,
                         [aCall](bool anOn) { toolLog() << aCall + (anOn ? " true" : " false"); });
    };
    switch (aRole) {
    case SfToolRole::Calibration:
        aWindow.setAfterLoadReset([] { toolLog() << QStringLiteral("resetObjectsPos"); });
        break;
    case SfToolRole::Zoom:
        record(aWindow.theTbShrink, QStringLiteral("zoomOut"));
        record(aWindow.theTbGrow, QStringLiteral("zoomIn"));
        record(aWindow.theTbFit, QStringLiteral("zoomFit"));
        record(aWindow.theTb11, QStringLiteral("zoom11"));
        break;
    case SfToolRole::Mask: {
        // The mask wiring looks up the pointer tool, so the log shows whether Pointer was created
        // before Mask was wired.
        VnScManipulator* pointer = aWindow.builtinTool(SfToolRole::Pointer);
        toolLog() << QStringLiteral("pointer for mask: ") + (pointer ? pointer->objectName() : QStringLiteral("none"));
        recordToggle(aWindow.theTbMaskOn, QStringLiteral("showMasks"));
        recordToggle(aWindow.theTbMaskInv, QStringLiteral("invertMasks"));
        break;
    }
    case SfToolRole::Viewport:
        record(aWindow.theTbResetView, QStringLiteral("resetView"));
        break;
    default:
        break;
    }
    Q_UNUSED(aTool);
}

} // namespace

QStringList& loggedTexts()
{
    // Function-local statics keep both logs alive across tests; SetUp clears them.
    static QStringList theTexts;
    return theTexts;
}

QStringList& toolLog()
{
    static QStringList theLog;
    return theLog;
}

QList<SfToolRole> allRoles()
{
    return {SfToolRole::Calibration, SfToolRole::Pointer,  SfToolRole::Zoom,
            SfToolRole::Mask,        SfToolRole::Viewport, SfToolRole::AnimationPaths};
}

void registerTestTools(const QList<SfToolRole>& aRoles)
{
    for (SfToolRole role : aRoles) {
        SfToolEntry entry;
        entry.create = [role](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
            // The tool is made on the tool bar, then reparented to aParent, and named after the
            // role, the name the mask wiring logs.
            auto* tool = new ViewTest::RecordingTool(typeOf(role), aToolBar);
            tool->setParent(aParent);
            tool->setObjectName(SfBuiltinTools::roleName(role));
            toolLog() << QStringLiteral("create %1 on %2").arg(SfBuiltinTools::roleName(role), aToolBar->objectName());
            return tool;
        };
        entry.wire = [role](SfGuiMainWindow& aWindow, VnScManipulator* aTool) { wireTestTool(aWindow, aTool, role); };
        SfBuiltinTools::set(role, entry);
    }
}

QString testFolder()
{
    // A new UUID in the name gives each call its own folder, so two calls in one test return
    // different folders.
    const QString folder =
        QDir(TestSupport::home()).filePath(QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    return folder;
}

QString makeProgramFolder(const QMap<QString, QStringList>& aPlugins)
{
    const QString folder = testFolder();
    for (auto entry = aPlugins.constBegin(); entry != aPlugins.constEnd(); ++entry) {
        QDir dir(folder);
        dir.mkpath(entry.key());
        dir.cd(entry.key());
        // Each named file becomes a link in the sub-folder named by the map key, pointing to the
        // built test plug-in of that name.
        for (const QString& file : entry.value())
            QFile::link(QStringLiteral(TAVREL_TEST_APP_PLUGINS "/") + file, dir.filePath(file));
    }
    return folder;
}

void ProgramTest::SetUp()
{
    PeerTest::isolateTemp();
    // Built-in tools are cleared here, so a test gets only the roles it registers itself.
    SfBuiltinTools::clearAll();
    SfGuiMainWindow::setProgramFolder(testFolder());
    // No camera drivers unless a test brings its own (the test drivers lie beside the program).
    VnDeviceDirector::setProgramFolder(testFolder());
    // An empty store and the defaults, so that nothing one test stored reaches the next.
    QSettings(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel")).clear();
    // Clearing the store leaves these static fields as the last test set them, so their defaults
    // are put back by hand.
    VnAppSettings::theDockLayout.clear();
    VnAppSettings::theMWindowX = 350;
    VnAppSettings::theMWindowY = 64;
    VnAppSettings::theMWindowWidth = 675;
    VnAppSettings::theMWindowHeight = 606;
    VnAppSettings::theHelpX = 30;
    VnAppSettings::theHelpY = 30;
    VnAppSettings::theHelpWidth = 500;
    VnAppSettings::theHelpHeight = 700;
    VnAppSettings::theLastImageDirectory = QDir::currentPath();
    getAppSettings();
    KernelFixtures::resetKernel();
    loggedTexts().clear();
    toolLog().clear();
    VnAppError::theLogCB = captureLog;
    VnAppError::theLogLimit = VnAppError::CatClip;
}

void ProgramTest::TearDown()
{
    // The callback is removed first, so nothing logged during teardown reaches a finished test's
    // captured texts.
    VnAppError::theLogCB = nullptr;
    SfBuiltinTools::clearAll();
    SfGuiMainWindow::setProgramFolder(QString());
    VnDeviceDirector::setProgramFolder(QString());
}

std::unique_ptr<SfGuiMainWindow> ProgramTest::makeWindow(QSplashScreen* aSplash)
{
    return std::make_unique<SfGuiMainWindow>(aSplash);
}

} // namespace AppTest

#pragma once

// What the program's tests share: a clean start for every test (its own temporary and program
// folders, an empty settings store, a reset kernel, the error log captured), built-in tools that
// record what the window does with them, and program folders holding the test plug-ins.

#include "KernelFixtures.h"
#include "SfBuiltinTools.h"
#include "SfGuiMainWindow.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

namespace AppTest {

// Every test of a window starts here: empty program folders (no plug-ins, no drivers), no built-in
// tools, the settings store emptied and its values back to their defaults, the kernel reset, the
// log captured and a scripted prompt in place.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new window as main() builds it (no splash unless given).
    std::unique_ptr<SfGuiMainWindow> makeWindow(QSplashScreen* aSplash = nullptr);

    KernelFixtures::ScriptedPrompt prompt;
};

// What reached the error log (VnAppError's callback) since the test began.
QStringList& loggedTexts();

// Built-in tools that record: each role gets a RecordingTool named after the role; creation and
// wiring are recorded in toolLog() ("create pointer on Annotation tools", "wire pointer"), and the
// view buttons the wiring connects record their calls ("zoomOut", "showMasks true", ...).
void registerTestTools(const QList<SfToolRole>& aRoles);
QList<SfToolRole> allRoles();
QStringList& toolLog();

// A folder (removed with the test's home) whose sub-folders hold the named test plug-ins, e.g.
// {{"Manipulators", {"libalpha_tools.so"}}}.
QString makeProgramFolder(const QMap<QString, QStringList>& aPlugins);

// The test's own folder for files (inside the test program's home).
QString testFolder();

} // namespace AppTest

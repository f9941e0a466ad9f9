// Files made to hurt, chosen as a user chooses them in the real window: a filter preset nested a
// hundred and forty thousand levels deep (under the presets' size limit) and a report template of
// tables nested twenty deep. Each is refused at once, and the program goes on.
#include "WholeProgram.h"

#include "SfGuiFilterPipeCtrl.h"
#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

void writeHostile(const QString& aPath, const QByteArray& aBytes)
{
    QDir().mkpath(QFileInfo(aPath).path());
    QFile file(aPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(aBytes), aBytes.size());
}

TEST(WholeProgramHostile, APresetNestedAHundredThousandLevelsIsRefusedAtOnce)
{
    SfGuiFilterPipeCtrl* control = window().getFilterChainControl();
    ASSERT_NE(control, nullptr);
    const QString presets = VnAppSettings::theAppSettingsPath + QStringLiteral("/filter_sets");
    writeHostile(presets + QStringLiteral("/deep.fset"),
                 "<Filter_preset><Filters><Filter Type=\"2101\" index=\"1\">" + QByteArray("<x>").repeated(140000));
    // A save lists the folder anew, as the user sees it after saving a preset of their own.
    prompt().clear();
    prompt().theFiles << presets + QStringLiteral("/mine.fset");
    control->thePBSave->click();
    const int deep = control->theCBPreset->findText(QStringLiteral("deep"));
    ASSERT_GE(deep, 0) << prompt().asked().join("\n").toStdString();

    const int chain = VnSFKernelData::getInstance()->getImageFilterPipe()->getFilterCount();
    prompt().clear();
    QElapsedTimer clock;
    clock.start();
    control->theCBPreset->setCurrentIndex(deep);
    emit control->theCBPreset->activated(deep);
    // Without the nesting check before parsing, minutes and then a crash.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(prompt().errorBoxes(), QStringList{QStringLiteral("Load failed|Invalid file")});
    EXPECT_EQ(VnSFKernelData::getInstance()->getImageFilterPipe()->getFilterCount(), chain);
    EXPECT_EQ(control->theCBPreset->currentText(), QStringLiteral("Current"));
}

TEST(WholeProgramHostile, ATemplateOfTablesNestedTwentyDeepMakesNoReport)
{
    const QString reports = VnAppSettings::theAppSettingsPath + QStringLiteral("/reports");
    writeHostile(reports + QStringLiteral("/templates/nested.sctpl"),
                 QByteArray("<table border=1><tr><td>cell</td><td>").repeated(20) + "#DATE");
    prompt().clear();
    bool stayedOpen = false;
    // The selector runs its own modal loop: the user's steps come from inside it.
    QTimer::singleShot(0, [&] {
        auto* selector = window().findChild<QDialog*>(QStringLiteral("report selector"));
        ASSERT_NE(selector, nullptr);
        auto* list = selector->findChild<QListWidget*>(QStringLiteral("theLbTemplates"));
        auto* name = selector->findChild<QLineEdit*>(QStringLiteral("theLeName"));
        auto* ok = selector->findChild<QPushButton*>(QStringLiteral("thePbOk"));
        ASSERT_TRUE(list && name && ok);
        const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("nested"), Qt::MatchExactly);
        if (!items.isEmpty()) {
            list->setCurrentItem(items.first());
            name->setText(QStringLiteral("Week 1"));
            ok->click();
            stayedOpen = selector->isVisible();
        }
        selector->reject();
    });
    ASSERT_TRUE(trigger({"Tools", "Reports..."}));
    EXPECT_TRUE(stayedOpen) << "the template is listed and refused: the selector stays open";
    EXPECT_FALSE(QFileInfo::exists(reports + QStringLiteral("/Week 1")));
    EXPECT_TRUE(prompt().errorBoxes().isEmpty()) << prompt().errorBoxes().join("\n").toStdString();
}

} // namespace

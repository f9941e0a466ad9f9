#pragma once

// What the report plug-in's tests share: a settings folder of each test's own (its "reports"
// folder), a prompt that also answers colour dialogs, print dialogs and menus, the error log, and
// a document holding a pure red picture.

#include "KernelFixtures.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class QTextDocument;

namespace DossielTest {

class ReportPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QColor color(const QColor& anInitial, QWidget* aParent, const QString& aTitle) override;
    int dialog(QDialog* aDialog) override;
    QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos) override;

    QList<QColor> theColors;    // answers of colour dialogs; cancelled when none is left
    int theDialogAnswer = 0;    // QDialog::Rejected unless set
    QString theMenuChoice;      // the entry chosen by its text; none when empty
    QStringList theMenuEntries; // the entries of the last menu
};

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The document's image: aWidth x aHeight pure red (blue, green, red in memory).
    static void setRedImage(int aWidth = 40, int aHeight = 30);
    static void dropImage();
    // The current media's path (an existing file, as the kernel keeps only those).
    static void setMediaPath(const QString& aPath);

    static void writeFile(const QString& aPath, const QByteArray& aBytes);
    static QByteArray readFile(const QString& aPath);

    QString theSettings; // the settings folder of this test
    ReportPrompt prompt;
};

// Lines passed to the error log since the test began.
QStringList& loggedLines();
// The paragraphs of aDocument, each as its text with every image written "[img NAME]".
QStringList paragraphs(const QTextDocument& aDocument);
// The sources of aDocument's images that carry aMarker ("TEMPLATE_IMG", "INSERTED_IMG").
QStringList markedSources(const QTextDocument& aDocument, const QString& aMarker);
// Today's date as reports show it.
QString today();

} // namespace DossielTest

/*
 * Builds the automation panel for a test, destroys it before the director fixture is torn down,
 * and picks list entries the way a user does.
 */
#include "AutomationTestSupport.h"

#include <gtest/gtest.h>

void AutomationPanelTest::TearDown()
{
    // The panel goes first, while the director it was built over still exists.
    thePanel.reset();
    DirectorTest::TearDown();
}

VnGuiAutomation& AutomationPanelTest::makePanel(VnScEditor* anEditor, QUndoStack* anUndoStack, QWidget* aParent)
{
    thePanel = std::make_unique<VnGuiAutomation>(aParent, anEditor, anUndoStack, Qt::Window);
    return *thePanel;
}

void AutomationPanelTest::chooseEntry(QComboBox* aList, const QString& aName)
{
    const int index = aList->findText(aName);
    ASSERT_GE(index, 0) << aName.toStdString();
    aList->setCurrentIndex(index);
    emit aList->activated(index);
    emit aList->textActivated(aName);
}

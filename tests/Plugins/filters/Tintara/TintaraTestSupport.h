#pragma once

// What the tests of Tintara's filters share: the colour correction and colour threshold
// manipulators, registered once per process on one tool box and one undo stack, and a fixture that
// makes filters through them and takes them away again after each test.

#include "MyQCanvas.h"
#include "RastrelTestImages.h"
#include "SfFilterManipColor.h"
#include "SfFilterManipColorSelect.h"
#include "SfFilterTypes.h"
#include "VnImage.h"
#include "VnScEditor.h"

#include <QEvent>
#include <QToolBox>
#include <QUndoStack>
#include <QVariant>

#include <gtest/gtest.h>

class VnGuiColorAdjust;
class VnGuiColorSelect;
class VnImageFilter;

namespace TintaraTest {

SfFilterManipColor* colorManipulator();
SfFilterManipColorSelect* thresholdManipulator();
QUndoStack* undoStack();

class TintaraFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new colour correction at the end of the chain, through its manipulator; its index.
    int addFilter();
    VnImageFilter* imageFilter(int anIndex) const;
    // Parameter aName of the filter at the current frame.
    QVariant value(int anIndex, const char* aName) const;
    // Changes parameters as another view would: one change command, no key frame.
    void setValues(int anIndex, const QList<QPair<const char*, QVariant>>& aValues);
    VnGuiColorAdjust* panel(int anIndex) const;
    // Runs anImage through the filter as a worker does; the image that goes on down the chain.
    VnImage* process(int anIndex, VnImage* anImage);

    // The same for colour thresholds.
    int addThreshold();
    VnImageFilter* thresholdFilter(int anIndex) const;
    QVariant thresholdValue(int anIndex, const char* aName) const;
    void setThresholdValues(int anIndex, const QList<QPair<const char*, QVariant>>& aValues);
    VnGuiColorSelect* thresholdPanel(int anIndex) const;

private:
    static int addFilterWith(SfFilterManipBase* aManipulator);
    static VnImageFilter* filterOf(int aType, int anIndex);
    static void setValuesOf(int aType, int anIndex, const QList<QPair<const char*, QVariant>>& aValues);
};

// A mouse event of aType at aPos sent to aWidget; anAccepted tells whether a filter or the widget
// took it.
void sendMouse(QWidget* aWidget, QEvent::Type aType, const QPoint& aPos, bool* anAccepted = nullptr);

// The same with an image view at zoom 2 over a canvas, which both manipulators' panels watch for
// their eyedroppers; the view's own cursor is the cross.
class TintaraViewFixture : public TintaraFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The viewport position over canvas point aCanvas.
    QPoint over(const QPoint& aCanvas) const { return aCanvas * 2; }

    MyQCanvas canvas{1000, 800};
    VnScEditor view;
};

} // namespace TintaraTest

#pragma once

// What the tests of Tintara's filters share: the colour correction manipulator, registered once per
// process on one tool box and one undo stack, and a fixture that makes filters through it and takes
// them away again after each test.

#include "RastrelTestImages.h"
#include "SfFilterManipColor.h"
#include "SfFilterTypes.h"
#include "VnImage.h"

#include <QToolBox>
#include <QUndoStack>
#include <QVariant>

#include <gtest/gtest.h>

class VnGuiColorAdjust;
class VnImageFilter;

namespace TintaraTest {

SfFilterManipColor* colorManipulator();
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
};

} // namespace TintaraTest

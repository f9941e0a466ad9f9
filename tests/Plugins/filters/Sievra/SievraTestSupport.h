#pragma once

// What the tests of Sievra's filters share: the manipulators, registered once per process on
// one tool box and one undo stack, and a fixture that makes filters through them and takes them
// away again after each test.

#include "RastrelTestImages.h"
#include "SfFilterManipBase.h"
#include "SfFilterTypes.h"
#include "SievraFilters.h"
#include "VnImage.h"

#include <QList>
#include <QPair>
#include <QToolBox>
#include <QUndoStack>
#include <QVariant>

#include <gtest/gtest.h>

class VnImageFilter;
class VnKernelObjectData;

namespace SievraTest {

// The filter types in the order of the plug-in's keys.
inline const QList<int> kTypes{ChannelSeparationFilterType, BlurFilterType,      AdaptiveThresholdFilterType,
                               DilateErodeFilterType,       OpenCloseFilterType, DeconvolutionFilterType,
                               ObjectSeparationFilterType};

SfFilterManipBase* manipulator(int aType);
QUndoStack* undoStack();
QToolBox* toolBox();

// A 4 x 3 image of aChannels channels with the pixels aPacked (row after row).
VnImage* newImage(int aChannels, const RastrelTest::Bytes& aPacked);

class SievraFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new filter of aType at the end of the chain, through its manipulator; its index.
    int addFilter(int aType);
    VnKernelObjectData* object(int aType, int anIndex) const;
    // The filter's image filter in the chain.
    VnImageFilter* imageFilter(int aType, int anIndex) const;
    // Parameter aName of the filter at the current frame.
    QVariant value(int aType, int anIndex, const char* aName) const;
    // Changes parameter aName as another view would: one change command, no key frame.
    void setValue(int aType, int anIndex, const char* aName, const QVariant& aValue);
    // Turns the filter's animation on and sets key frames of aName, each (frame, value).
    void animate(int aType, int anIndex, const char* aName, const QList<QPair<qint64, QVariant>>& aKeys);
    // The filter's controls.
    template <class Controls> Controls* controls(int aType, int anIndex) const
    {
        return qobject_cast<Controls*>(controlsOf(aType, anIndex));
    }

private:
    QWidget* controlsOf(int aType, int anIndex) const;
    QList<QPair<int, int>> theFilters;
};

} // namespace SievraTest

#pragma once

// A Markel tool as the program runs it: registered for its object type, on a tool bar beside a
// pointer tool and a tool of another type, attached to a shown image view and an undo stack. The
// kernel registers a type once per process, so a test program keeps one workbench for all its
// tests and cleans it between them.

#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnScManipulator.h"

#include <QColor>
#include <QTest>
#include <QToolBar>
#include <QTransform>
#include <QUndoStack>

#include <gtest/gtest.h>

template <class Tool> struct MarkelWorkbench
{
    MarkelWorkbench()
    {
        ViewTest::registerTypes();
        KernelFixtures::resetKernel();
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setMaximumAllowedSize(QSize(640, 480));
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        view.resize(640, 480);
        for (ViewTest::RecordingTool* recording : {static_cast<ViewTest::RecordingTool*>(&pointer), &other}) {
            recording->setUndoStack(&stack);
            recording->setScEditor(&view);
        }
        // As the program sets up a plug-in's tool.
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // No commands, no current or selected object, no grab; the kernel without objects or
    // calibrations, a 640 x 480 main image with its whole region of interest, zoom 1, frame 0. The
    // tool's own items go first (aClearTool), while the kernel still has their objects.
    template <class ClearTool> void resetAround(ClearTool aClearTool)
    {
        stack.clear();
        view.setMouseGrabber(nullptr, false);
        view.setCurrentTrack(nullptr, false);
        view.clearSelection();
        aClearTool();
        KernelFixtures::resetKernel();
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        kd->setImage(new VnImage(640, 480, 3));
        kd->setCurrentZoom(1.0);
        view.setWorldMatrix(QTransform());
        view.setContentsPos(0, 0);
        VnScManipulator::theLastUsedValueName.clear();
        VnScManipulator::theCurrentViewAnimated = false;
        VnAppSettings::theGridColor = gridColor;
    }

    MyQCanvas canvas{640, 480};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
    ViewTest::RecordingTool other{ViewTest::kTypeB, &bar};
    Tool tool;
    QColor gridColor{10, 200, 30};
};

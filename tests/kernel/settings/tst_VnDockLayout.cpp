// The stored dock layout is checked before the toolkit restores it: what the main window writes
// passes, a damaged layout is refused with its reason, and whatever passes restores without harm.
#include "TavrelDocks.h"
#include "VnDockLayout.h"

#include <QDataStream>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window with the docks and tool bars of Tavrel's main window and its plug-ins.
struct Window
{
    Window()
    {
        theDocks = KernelFixtures::addTavrelDocks(theWindow);
        theWindow.resize(1200, 800);
    }
    QMainWindow theWindow;
    QList<QDockWidget*> theDocks;
};

// Layouts the window writes, as a user may leave it.
QList<QByteArray> writtenLayouts()
{
    QList<QByteArray> layouts;
    Window plain;
    layouts << plain.theWindow.saveState(0);

    Window tabs; // the filter docks tabbed, the histogram hidden, a second row of tool bars
    tabs.theWindow.tabifyDockWidget(tabs.theDocks.at(1), tabs.theDocks.at(3));
    tabs.theDocks.at(2)->hide();
    tabs.theWindow.insertToolBarBreak(tabs.theWindow.findChild<QToolBar*>(QStringLiteral("Calibration tools")));
    layouts << tabs.theWindow.saveState(0);

    Window nested; // docks split inside one another, the camera docked
    nested.theDocks.at(0)->setFloating(false);
    nested.theWindow.splitDockWidget(nested.theDocks.at(1), nested.theDocks.at(2), Qt::Horizontal);
    nested.theWindow.splitDockWidget(nested.theDocks.at(2), nested.theDocks.at(3), Qt::Vertical);
    nested.theWindow.splitDockWidget(nested.theDocks.at(3), nested.theDocks.at(4), Qt::Horizontal);
    layouts << nested.theWindow.saveState(0);
    return layouts;
}

// A layout written field by field.
QByteArray written(const std::function<void(QDataStream&)>& aWrite)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    aWrite(stream);
    return bytes;
}

// One area of one dock, its sequences nested aDepth deep.
QByteArray nestedLayout(int aDepth)
{
    return written([aDepth](QDataStream& aStream) {
        aStream << qint32(0xff) << qint32(0) << quint8(0xfd) << qint32(1) << qint32(0) << QSize(300, 400);
        for (int level = 0; level < aDepth; ++level)
            aStream << quint8(0xfc) << quint8(Qt::Vertical) << qint32(1) << quint8(0xfc) << qint32(0) << qint32(100)
                    << qint32(0) << qint32(0xffffff);
        aStream << quint8(0xfc) << quint8(Qt::Vertical) << qint32(1) << quint8(0xfb) << QStringLiteral("Histogram")
                << quint8(1) << qint32(0) << qint32(100) << qint32(0) << qint32(0xffffff);
        aStream << QSize(600, 400) << qint32(1) << qint32(2) << qint32(4) << qint32(8);
    });
}

// aLayout with the 32-bit number at anOffset replaced.
QByteArray withNumber(QByteArray aLayout, int anOffset, qint32 aNumber)
{
    QByteArray number;
    QDataStream(&number, QIODevice::WriteOnly) << aNumber;
    return aLayout.replace(anOffset, 4, number);
}

TEST(DockLayout, WhatTheWindowWritesIsSoundAndNothingIsSoundToo)
{
    for (const QByteArray& layout : writtenLayouts()) {
        QString reason;
        EXPECT_TRUE(VnDockLayout::isSound(layout, 0, &reason)) << reason.toStdString();
        Window window;
        EXPECT_TRUE(window.theWindow.restoreState(layout, 0));
    }
    EXPECT_TRUE(VnDockLayout::isSound(QByteArray(), 0));
    EXPECT_TRUE(VnDockLayout::isSound(nestedLayout(VnDockLayout::kMaxNesting - 1), 0));
}

TEST(DockLayout, ADamagedLayoutIsRefusedWithItsReason)
{
    const QByteArray sound = writtenLayouts().first();
    // After the version marker, the version, the docks' marker and their count: the first area.
    constexpr int kFirstArea = 4 + 4 + 1 + 4;
    const struct
    {
        const char* theName;
        QByteArray theLayout;
        const char* theReason;
    } cases[] = {
        // The toolkit writes through such an area number (a crash found by the fuzzer).
        {"dock area 7", withNumber(sound, kFirstArea, 7), "dock area 7 of none"},
        {"dock area -1", withNumber(sound, kFirstArea, -1), "dock area -1 of none"},
        {"nine dock areas", withNumber(sound, kFirstArea - 4, 9), "more dock areas than a window has"},
        {"another version", withNumber(sound, 4, 1), "not a layout of this version"},
        {"not a layout", QByteArray("Tavrel"), "not a layout of this version"},
        {"nested too deep", nestedLayout(VnDockLayout::kMaxNesting + 1), "docks nested too deep"},
        {"a corner of no area", written([](QDataStream& aStream) {
             aStream << qint32(0xff) << qint32(0) << quint8(0xfd) << qint32(0) << QSize(600, 400) << qint32(1)
                     << qint32(3) << qint32(4) << qint32(8);
         }),
         "a corner given to no dock area"},
        {"a name longer than the layout", written([](QDataStream& aStream) {
             aStream << qint32(0xff) << qint32(0) << quint8(0xfd) << qint32(1) << qint32(0) << QSize(300, 400)
                     << quint8(0xfc) << quint8(Qt::Vertical) << qint32(1) << quint8(0xfb) << quint32(0x7ffffff0);
             aStream.writeRawData(QByteArray(32, '\0').constData(), 32);
         }),
         "a name longer than the layout"},
        {"a billion tool bars", written([](QDataStream& aStream) {
             aStream << qint32(0xff) << qint32(0) << quint8(0xfc) << qint32(1) << qint32(2) << qint32(1 << 30);
         }),
         "a count beyond the layout"},
        {"an unknown part", sound + QByteArray(1, '\x42'), "an unknown part"},
        {"cut in the last tool bar", sound.left(sound.size() - 10), "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        QString reason;
        EXPECT_FALSE(VnDockLayout::isSound(c.theLayout, 0, &reason));
        EXPECT_EQ(reason, QLatin1String(c.theReason));
    }
}

// Every layout that passes, however it came about, restores without harm (the sanitizers watch):
// each written layout cut at every length, and the richest one with every byte changed.
TEST(DockLayout, WhateverPassesRestoresWithoutHarm)
{
    Window window;
    int passed = 0;
    const auto tryLayout = [&window, &passed](const QByteArray& aLayout) {
        if (!VnDockLayout::isSound(aLayout, 0))
            return;
        ++passed;
        window.theWindow.restoreState(aLayout, 0);
    };
    const QList<QByteArray> layouts = writtenLayouts();
    for (const QByteArray& layout : layouts) {
        for (qsizetype length = 0; length <= layout.size(); ++length)
            tryLayout(layout.left(length));
    }
    const QByteArray& nested = layouts.last();
    for (qsizetype at = 0; at < nested.size(); ++at) {
        QByteArray damaged = nested;
        damaged[at] = '\xff';
        tryLayout(damaged);
    }
    // The walk does not refuse everything: many changes only move or resize docks.
    EXPECT_GT(passed, 100);
}

} // namespace

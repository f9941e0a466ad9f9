#pragma once

// What the Vidora tests that graph ellipses over a playing clip share: the ellipse tool and a wait
// on the clip player, which decodes on its own thread.

#include "VnScManipElipse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace VidoraEllipses {

// The kernel registers an object type once per process: one ellipse tool, with its button on a bar
// of its own, serves every test of a program and goes with the last one.
struct Holder
{
    Holder() { theTool.initManipulator(&theBar); }
    QToolBar theBar;
    VnScManipElipse theTool;
};

inline std::unique_ptr<Holder>& holder()
{
    static std::unique_ptr<Holder> theHolder;
    return theHolder;
}

class Environment : public ::testing::Environment
{
public:
    void TearDown() override { holder().reset(); }
};

inline const ::testing::Environment* const theEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

inline VnScManipElipse* tool()
{
    if (!holder())
        holder() = std::make_unique<Holder>();
    return &holder()->theTool;
}

// Processes events until aDone holds; false after 20 s.
inline bool waitUntil(const std::function<bool()>& aDone)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!aDone()) {
        if (elapsed.hasExpired(20000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace VidoraEllipses

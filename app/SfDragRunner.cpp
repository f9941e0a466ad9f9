/*
 * A function-local static pointer holds the installed runner; get() falls back to a static runner
 * that calls QDrag::exec, and an installed runner clears the pointer when destroyed.
 */
#include "SfDragRunner.h"

#include <QDrag>

namespace {
SfDragRunner*& installed()
{
    static SfDragRunner* theRunner = nullptr;
    return theRunner;
}
} // namespace

SfDragRunner::~SfDragRunner()
{
    if (installed() == this)
        installed() = nullptr;
}

SfDragRunner* SfDragRunner::get()
{
    static SfDragRunner theToolkit;
    return installed() ? installed() : &theToolkit;
}

void SfDragRunner::set(SfDragRunner* aRunner)
{
    installed() = aRunner;
}

Qt::DropAction SfDragRunner::exec(QDrag* aDrag, Qt::DropActions aSupported)
{
    return aDrag->exec(aSupported);
}

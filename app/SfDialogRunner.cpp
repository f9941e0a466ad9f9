/*
 * Keeps the installed runner in a function-local static pointer; get() falls back to a static
 * runner whose exec just calls QDialog::exec, and an installed runner clears the pointer when
 * destroyed.
 */
#include "SfDialogRunner.h"

#include <QDialog>

namespace {
SfDialogRunner*& installedDialogRunner()
{
    static SfDialogRunner* theRunner = nullptr;
    return theRunner;
}
} // namespace

SfDialogRunner::~SfDialogRunner()
{
    if (installedDialogRunner() == this)
        installedDialogRunner() = nullptr;
}

SfDialogRunner* SfDialogRunner::get()
{
    static SfDialogRunner theToolkit;
    return installedDialogRunner() ? installedDialogRunner() : &theToolkit;
}

void SfDialogRunner::set(SfDialogRunner* aRunner)
{
    installedDialogRunner() = aRunner;
}

int SfDialogRunner::exec(QDialog* aDialog)
{
    return aDialog->exec();
}

#pragma once

class QDialog;

// Runs the program's modal dialogs. QDialog::exec runs a nested event loop that only a user's
// click ends; tests install a runner of their own that fills the dialog and presses OK or Cancel,
// so that no test waits in a modal loop. GUI thread only.
class SfDialogRunner
{
public:
    virtual ~SfDialogRunner();

    // The runner in force: the one installed last, else the toolkit's.
    static SfDialogRunner* get();
    // Installs aRunner (not owned; it must outlive its use); null puts the toolkit's back.
    static void set(SfDialogRunner* aRunner);

    // Runs aDialog modally; its result (QDialog::Accepted or QDialog::Rejected).
    virtual int exec(QDialog* aDialog);
};

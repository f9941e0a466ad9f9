#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QPdfDocument;
class QPdfView;

// The help window: the user manual, a PDF file in the "doc" folder beside the program, in a PDF
// viewer that fills the window. A non-modal window of the main window, deleted when it closes; the
// main window keeps at most one and stores its geometry when it closes.
//
// GUI thread only.
class SfGuiHelp : public QDialog
{
    Q_OBJECT

public:
    SfGuiHelp(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
              Qt::WindowFlags aFlags = {});

    // The manual in aProgramFolder for language aLang: "doc/Tavrel_manual_" + the code + ".pdf",
    // where every code beginning with "en" in any letter case is "en", and so is the C or POSIX
    // locale ("c", "C.UTF-8", "posix"); any other code is used whole.
    static QString manualPath(const QString& aProgramFolder, const QString& aLang);

    // Hands the manual to the viewer: 0 when done, -1 when the viewer could not be made, -2 when
    // the manual file does not exist. A manual the viewer cannot read shows an empty window.
    int loadFile();

    const QString& getPath() const { return thePath; }
    QPdfDocument* getDocument() const { return theDocument; }

signals:
    void signalHelpClosed();

protected:
    void closeEvent(QCloseEvent* anEvent) override;

private:
    QString thePath;                     // the manual, fixed at construction
    QPdfView* theAxAcrobat = nullptr;    // the viewer, filling the window
    QPdfDocument* theDocument = nullptr; // the manual in the viewer; made by loadFile
};

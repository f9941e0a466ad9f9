/*
 * Shows the user manual, a PDF chosen by language at construction, in a viewer that fills a dialog
 * deleted when it closes. loadFile must run before the window shows anything, and closing emits
 * signalHelpClosed so the owner can store the window's place.
 */
#include "SfGuiHelp.h"

#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QPdfDocument>
#include <QPdfView>

SfGuiHelp::SfGuiHelp(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    setModal(aModal);
    // Deleted on close, so the owner must drop its pointer when signalHelpClosed arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    thePath = manualPath(SfGuiMainWindow::programFolder(), VnAppSettings::theLangExt);

    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("SfGuiHelpDataLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    theAxAcrobat = new QPdfView(this);
    layout->addWidget(theAxAcrobat, 0, 0);
    setWindowTitle(QStringLiteral("Tavrel") + tr(" help"));
}

QString SfGuiHelp::manualPath(const QString& aProgramFolder, const QString& aLang)
{
    // The C and POSIX locales, what minimal installations and containers run under, speak English.
    const QString language = aLang.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const bool plain = language.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0 ||
                       language.compare(QLatin1String("posix"), Qt::CaseInsensitive) == 0;
    const bool english = plain || aLang.left(2).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
    const QString lang = english ? QStringLiteral("en") : aLang;
    return aProgramFolder + QStringLiteral("/doc/Tavrel_manual_") + lang + QStringLiteral(".pdf");
}

int SfGuiHelp::loadFile()
{
    // The document is made on the first call and reused by later ones.
    if (!theDocument)
        theDocument = new QPdfDocument(this);
    if (!theAxAcrobat || !theDocument)
        return -1;
    // Only an existing regular file is handed on; a directory of that name also gives -2.
    if (!QFileInfo(thePath).isFile())
        return -2;
    theDocument->load(thePath);
    theAxAcrobat->setPageMode(QPdfView::PageMode::MultiPage);
    theAxAcrobat->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    theAxAcrobat->setDocument(theDocument);
    return 0;
}

void SfGuiHelp::closeEvent(QCloseEvent* anEvent)
{
    anEvent->accept();
    emit signalHelpClosed();
}

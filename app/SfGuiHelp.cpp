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
    const QString lang =
        aLang.left(2).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("en") : aLang;
    return aProgramFolder + QStringLiteral("/doc/Tavrel_manual_") + lang + QStringLiteral(".pdf");
}

int SfGuiHelp::loadFile()
{
    if (!theDocument)
        theDocument = new QPdfDocument(this);
    if (!theAxAcrobat || !theDocument)
        return -1;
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

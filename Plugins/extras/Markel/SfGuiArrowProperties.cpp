/*
 * Builds the label dialog from its form and keeps theFont equal to the font the label text shows
 * in, whether the caller sets it or the user picks it through the font prompt.
 */
#include "SfGuiArrowProperties.h"

#include "VnPrompt.h"

SfGuiArrowProperties::SfGuiArrowProperties(QWidget* aParent, const char* aName, bool, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags), theFont(QStringLiteral("MS Shell Dlg"), 8)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(false);
    setupUi(this);
    connect(thePbFont, &QPushButton::clicked, this, &SfGuiArrowProperties::slotSelectFont);
}

void SfGuiArrowProperties::setLabelFont(const QFont& aFont)
{
    theTeLabelText->setFont(aFont);
    theFont = aFont;
}

void SfGuiArrowProperties::slotSelectFont()
{
    bool ok = false;
    // The prompt opens on the font chosen so far, so cancelling keeps it.
    const QFont chosen = VnPrompt::get()->font(&ok, theFont, this);
    if (!ok)
        return;
    theTeLabelText->setFont(chosen);
    theFont = chosen;
}

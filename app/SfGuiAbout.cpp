/*
 * Builds the About dialog from its designer form, with an optional object name and modality.
 */
#include "SfGuiAbout.h"

SfGuiAbout::SfGuiAbout(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    setModal(aModal);
    setupUi(this);
}

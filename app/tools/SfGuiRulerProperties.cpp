/*
 * Builds the ruler dialog from its form after applying the optional object name and the modality.
 */
#include "SfGuiRulerProperties.h"

SfGuiRulerProperties::SfGuiRulerProperties(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(aModal);
    setupUi(this);
}

SfGuiRulerProperties::~SfGuiRulerProperties() = default;

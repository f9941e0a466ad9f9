/*
 * Applies a text to a combo box through three fallbacks; it does nothing for a null box, or for a
 * non-editable box without a current entry.
 */
#include "VnComboText.h"

#include <QComboBox>
#include <QLineEdit>

namespace VnComboText {

void setCurrentText(QComboBox* aBox, const QString& aText)
{
    if (!aBox)
        return;
    const int index = aBox->findText(aText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        aBox->setCurrentIndex(index);
    else if (aBox->lineEdit())
        aBox->lineEdit()->setText(aText);
    else if (aBox->currentIndex() >= 0)
        aBox->setItemText(aBox->currentIndex(), aText);
}

} // namespace VnComboText

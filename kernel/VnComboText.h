#pragma once

#include <QString>

class QComboBox;

// Puts a text into a combo box the way the system's dialogs expect: the entry reading exactly that
// text becomes current; without such an entry the text goes into the edit field of an editable
// box, and otherwise replaces the text of the current entry. (QComboBox::setCurrentText only
// selects, and does nothing for a text the list lacks.) Emits no activated(). GUI thread only.
namespace VnComboText {

void setCurrentText(QComboBox* aBox, const QString& aText);

} // namespace VnComboText

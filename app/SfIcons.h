#pragma once

#include <QIcon>
#include <QString>

// A button's icon with a picture of its own for the disabled state (none when aDisabled is empty),
// as the main window's actions and the panels' tool buttons show them.
inline QIcon twoStateIcon(const QString& aNormal, const QString& aDisabled)
{
    QIcon icon(aNormal);
    if (!aDisabled.isEmpty())
        icon.addFile(aDisabled, QSize(), QIcon::Disabled);
    return icon;
}

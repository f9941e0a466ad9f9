/*
 * Sets the Qt object name from aName, and only when a name is given.
 */
#include "VnVideoPreview.h"

VnVideoPreview::VnVideoPreview(QObject* aParent, const char* aName) : QObject(aParent)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
}

/*
 * Holds the registered main widget in a guarded pointer, so get() returns null once it is
 * destroyed.
 */
#include "VnMainWidget.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& registered()
{
    static QPointer<QWidget> theWidget;
    return theWidget;
}
} // namespace

void VnMainWidget::set(QWidget* aWidget)
{
    registered() = aWidget;
}

QWidget* VnMainWidget::get()
{
    return registered().data();
}

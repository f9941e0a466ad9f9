#include "SfGuiTrack.h"

#include <QLayout>
#include <QMainWindow>

#include <algorithm>

SfGuiTrack::SfGuiTrack(QMainWindow* aParent, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags)
{
    // Named before the form is built, so that the form keeps this name.
    setObjectName(QStringLiteral("Tracking widget"));
    setupUi(this);
    // The advanced rows take room only while they are asked for.
    theGBAdvanced->setVisible(false);
    setFixedHeight(kBasicHeight);
    // The form was drawn for smaller type than desktops use now: the panel is as wide as its widest
    // rows need (the two tracking types side by side, the advanced rows), and never narrower than
    // it was drawn.
    const QMargins margins = layout()->contentsMargins();
    const int rows = std::max(layout()->minimumSize().width(),
                              theGBAdvanced->minimumSizeHint().width() + margins.left() + margins.right());
    setMaximumWidth(std::max(maximumWidth(), rows));
    resize(std::max(width(), rows), height());
    connect(theGBCheck, &QGroupBox::toggled, this, &SfGuiTrack::slotUpdateSize);
    connect(theChBTrackOnly, &QCheckBox::toggled, theSBTrackFrames, &QWidget::setEnabled);
}

void SfGuiTrack::slotUpdateSize(bool anAdvancedMode)
{
    setFixedHeight(anAdvancedMode ? kAdvancedHeight : kBasicHeight);
}

void SfGuiTrack::showEvent(QShowEvent* anEvent)
{
    QWidget::showEvent(anEvent);
    emit signalShow(true);
}

void SfGuiTrack::hideEvent(QHideEvent* anEvent)
{
    QWidget::hideEvent(anEvent);
    emit signalShow(false);
}

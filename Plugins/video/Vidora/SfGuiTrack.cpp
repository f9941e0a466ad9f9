#include "SfGuiTrack.h"

#include <QMainWindow>

SfGuiTrack::SfGuiTrack(QMainWindow* aParent, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags)
{
    // Named before the form is built, so that the form keeps this name.
    setObjectName(QStringLiteral("Tracking widget"));
    setupUi(this);
    // The advanced rows take room only while they are asked for.
    theGBAdvanced->setVisible(false);
    setFixedHeight(kBasicHeight);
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

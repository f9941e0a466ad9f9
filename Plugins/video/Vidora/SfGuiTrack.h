#pragma once

#include "ui_SfGuiTrackData.h"

#include <QWidget>

class QMainWindow;

// The small tool window in which the user sets up and runs object tracking. It holds no tracking
// logic: the tracking tool takes it over, reads its settings when a run starts and enables it
// while there is an object to track. The panel reports when it is shown or hidden, and grows
// while its advanced settings are open.
class SfGuiTrack : public QWidget, public Ui_SfGuiTrackData
{
    Q_OBJECT

public:
    static constexpr int kBasicHeight = 140;
    static constexpr int kAdvancedHeight = 270;

    SfGuiTrack(QMainWindow* aParent, Qt::WindowFlags aFlags);

signals:
    // True when the panel was shown, false when it was hidden.
    void signalShow(bool aShown);

public slots:
    void slotUpdateSize(bool anAdvancedMode);

protected:
    void showEvent(QShowEvent* anEvent) override;
    void hideEvent(QHideEvent* anEvent) override;
};

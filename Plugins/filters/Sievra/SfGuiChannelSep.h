#pragma once

#include "ui_SfGuiChannelSepData.h"

#include <QWidget>

// The controls of a channel separation filter: the six channel buttons in the exclusive group
// theChannelGroup, whose ids are the "Channel" codes, and "Invert", which belongs to no group (a
// grouped check box would turn the radio buttons off).
class SfGuiChannelSep : public QWidget, public Ui::SfGuiChannelSepData
{
    Q_OBJECT

public:
    explicit SfGuiChannelSep(QWidget* aParent = nullptr);
};

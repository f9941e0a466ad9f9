#pragma once

#include "ui_SfGuiArrowPropertiesData.h"

#include <QDialog>
#include <QFont>

// "Label Properties": the text, the font and what shows (label, arrow or both) of one label. The
// label tool fills it, runs it and reads it back when it was accepted; the dialog changes no
// kernel data. The form's widgets are public members.
class SfGuiArrowProperties : public QDialog, public Ui::SfGuiArrowPropertiesData
{
    Q_OBJECT

public:
    // Runs modally only through exec(): aModal is not used.
    SfGuiArrowProperties(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                         Qt::WindowFlags aFlags = {});

    // The text shows in aFont, which becomes the chosen font.
    void setLabelFont(const QFont& aFont);

    // The font chosen so far.
    QFont theFont;

public slots:
    // Asks for a font; a cancelled choice changes nothing.
    void slotSelectFont();
};

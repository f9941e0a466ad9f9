#pragma once

#include "ui_SfGuiAboutData.h"

#include <QDialog>

// The About dialog: a picture, the program's name with its version and the maker's name. The main
// window fills it once and shows it again on every request.
class SfGuiAbout : public QDialog, public Ui_SfGuiAboutData
{
    Q_OBJECT

public:
    SfGuiAbout(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
               Qt::WindowFlags aFlags = {});
};

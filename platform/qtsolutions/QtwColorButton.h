#pragma once

#include <QColor>
#include <QList>
#include <QPushButton>
#include <QString>

class QFrame;

// The colour button of the panels and tools: a button showing a swatch of its current colour.
// A click opens a pop-up of colour swatches in a grid and, when the colour dialog is enabled, a
// "More..." button that asks for any colour through the user prompt (VnPrompt).
//
// colorChanged is emitted only when the user picks a colour (a swatch, or a colour from
// "More..."), even when it equals the current one; setCurrentColor never emits, so a panel can
// show the kernel's colour without its own reaction pushing an undo step.
class QtwColorButton : public QPushButton
{
    Q_OBJECT

public:
    // aColumns: swatches per row of the pop-up; -1 lays them out as a square.
    explicit QtwColorButton(QWidget* aParent = nullptr, int aColumns = -1, bool anEnableColorDialog = true);
    ~QtwColorButton() override;

    // Adds a swatch at anIndex (at the end when out of range). aText is its tool tip.
    void insertColor(const QColor& aColor, const QString& aText = QString(), int anIndex = -1);
    // The usual named colours, appended in a fixed order.
    void setStandardColors();
    int colorCount() const { return int(theColors.size()); }
    // Invalid for an index out of range.
    QColor color(int anIndex) const;

    QColor currentColor() const { return theCurrent; }
    void setColorDialogEnabled(bool anEnabled) { theDialogEnabled = anEnabled; }
    bool colorDialogEnabled() const { return theDialogEnabled; }

    // The pop-up, while it is open; null otherwise.
    QFrame* popup() const;

    // The standard swatches (and "More...") as a pop-up of their own at aGlobalPos, waited for: the
    // colour picked, invalid when the pop-up closed without one. The user prompt's pop-up colour
    // question in the program.
    static QColor popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent);

public slots:
    void setCurrentColor(const QColor& aColor);

signals:
    void colorChanged(const QColor& aColor);

private:
    struct Swatch
    {
        QColor theColor;
        QString theText;
    };

    void showPopup();
    void showPopupAt(const QPoint& aGlobalPos);
    void closePopup();
    void pick(const QColor& aColor);
    void askMore();
    void updateFace();

    QList<Swatch> theColors;
    QColor theCurrent{Qt::black};
    int theColumns;
    bool theDialogEnabled;
    QFrame* thePopup = nullptr; // a child window, rebuilt on every opening
};

/*
 * A push button whose icon is a swatch of its current colour; a click builds a pop-up frame of
 * checkable swatch buttons, plus an optional button that asks VnPrompt for any colour. Every user
 * choice runs through pick(), which hides the pop-up, sets the current colour and redraws the
 * face, then emits colorChanged; setCurrentColor alone only redraws. The static popupColor builds
 * a hidden chooser with the standard colours, shows its pop-up and runs a local event loop until
 * the pop-up hides, answering the last colour picked.
 */
#include "QtwColorButton.h"

#include "VnPrompt.h"

#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A filled square with a dark border, so that white and light colours still show their edge.
QIcon swatchIcon(const QColor& aColor, const QSize& aSize)
{
    QPixmap pixmap(aSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.setBrush(aColor.isValid() ? aColor : QColor(Qt::black));
    // A pen-drawn rectangle covers one pixel more than its size, so the rectangle is one pixel
    // smaller than the pixmap; otherwise the right and bottom edges of the border would fall
    // outside.
    painter.drawRect(QRect(QPoint(0, 0), aSize - QSize(1, 1)));
    return QIcon(pixmap);
}

// Ends a wait for a pop-up when the pop-up goes: a pick, Escape or a click elsewhere all hide it.
class QtwColorPopupWatch : public QObject
{
public:
    explicit QtwColorPopupWatch(QEventLoop* aLoop) : theLoop(aLoop) {}
    bool eventFilter(QObject*, QEvent* anEvent) override
    {
        // Returning false lets the Hide event reach the pop-up as usual; the filter only watches.
        if (anEvent->type() == QEvent::Hide)
            theLoop->quit();
        return false;
    }

private:
    QEventLoop* theLoop;
};
} // namespace

QtwColorButton::QtwColorButton(QWidget* aParent, int aColumns, bool anEnableColorDialog)
    : QPushButton(aParent), theColumns(aColumns), theDialogEnabled(anEnableColorDialog)
{
    connect(this, &QPushButton::clicked, this, &QtwColorButton::showPopup);
    updateFace();
}

QtwColorButton::~QtwColorButton() = default;

void QtwColorButton::insertColor(const QColor& aColor, const QString& aText, int anIndex)
{
    const Swatch swatch{aColor, aText};
    // An index equal to the size is a valid position, the end; negative or larger indices append.
    if (anIndex < 0 || anIndex > theColors.size())
        theColors.append(swatch);
    else
        theColors.insert(anIndex, swatch);
}

void QtwColorButton::setStandardColors()
{
    const struct
    {
        Qt::GlobalColor theColor;
        const char* theText;
    } standard[] = {
        {Qt::black, QT_TR_NOOP("Black")},
        {Qt::white, QT_TR_NOOP("White")},
        {Qt::red, QT_TR_NOOP("Red")},
        {Qt::darkRed, QT_TR_NOOP("Dark red")},
        {Qt::green, QT_TR_NOOP("Green")},
        {Qt::darkGreen, QT_TR_NOOP("Dark green")},
        {Qt::blue, QT_TR_NOOP("Blue")},
        {Qt::darkBlue, QT_TR_NOOP("Dark blue")},
        {Qt::cyan, QT_TR_NOOP("Cyan")},
        {Qt::darkCyan, QT_TR_NOOP("Dark cyan")},
        {Qt::magenta, QT_TR_NOOP("Magenta")},
        {Qt::darkMagenta, QT_TR_NOOP("Dark magenta")},
        {Qt::yellow, QT_TR_NOOP("Yellow")},
        {Qt::darkYellow, QT_TR_NOOP("Dark yellow")},
        {Qt::gray, QT_TR_NOOP("Gray")},
        {Qt::darkGray, QT_TR_NOOP("Dark gray")},
        {Qt::lightGray, QT_TR_NOOP("Light gray")},
    };
    for (const auto& entry : standard)
        insertColor(QColor(entry.theColor), tr(entry.theText));
}

QColor QtwColorButton::color(int anIndex) const
{
    return anIndex >= 0 && anIndex < theColors.size() ? theColors[anIndex].theColor : QColor();
}

QFrame* QtwColorButton::popup() const
{
    return thePopup && thePopup->isVisible() ? thePopup : nullptr;
}

void QtwColorButton::setCurrentColor(const QColor& aColor)
{
    theCurrent = aColor;
    updateFace();
}

void QtwColorButton::updateFace()
{
    const QSize side = iconSize();
    setIcon(swatchIcon(theCurrent, side));
}

QColor QtwColorButton::popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent)
{
    // The chooser lives on the stack and the pop-up is its child, so both go when this function
    // returns.
    QtwColorButton chooser(aParent);
    chooser.hide();
    chooser.setStandardColors();
    chooser.setCurrentColor(anInitial);
    QColor picked;
    // picked stays invalid unless the user chooses. With "More...", the hide asks the loop to quit
    // before the prompt runs, but exec returns only after that click's slot has finished, so the
    // dialog's colour still lands in picked.
    connect(&chooser, &QtwColorButton::colorChanged, &chooser, [&picked](const QColor& aColor) { picked = aColor; });
    chooser.showPopupAt(aGlobalPos);
    QEventLoop loop;
    QtwColorPopupWatch watch(&loop);
    chooser.thePopup->installEventFilter(&watch);
    // The filter is installed after the pop-up is shown, so a pop-up already hidden again would
    // never send the Hide that ends the loop; this check skips the wait then.
    if (chooser.thePopup->isVisible())
        loop.exec();
    chooser.thePopup->removeEventFilter(&watch);
    return picked;
}

void QtwColorButton::showPopup()
{
    // Opens just below the button's bottom-left corner, in screen coordinates.
    showPopupAt(mapToGlobal(QPoint(0, height())));
}

void QtwColorButton::showPopupAt(const QPoint& aGlobalPos)
{
    // The old pop-up is deleted and the new one is built from the list, so swatches added since
    // and the check mark of the current colour are up to date at each opening.
    delete thePopup;
    thePopup = new QFrame(this, Qt::Popup);
    thePopup->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* column = new QVBoxLayout(thePopup);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(3);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    column->addLayout(grid);

    const int count = int(theColors.size());
    // Without a column count the grid is as near square as it can be: 17 standard colours give
    // ceil(sqrt 17) = 5 columns, four rows, the last holding two. qMax keeps one column for an
    // empty list.
    const int columns = theColumns > 0 ? theColumns : qMax(1, int(std::ceil(std::sqrt(double(count)))));
    for (int i = 0; i < count; ++i) {
        const Swatch& swatch = theColors[i];
        auto* button = new QToolButton(thePopup);
        button->setAutoRaise(true);
        button->setIcon(swatchIcon(swatch.theColor, QSize(16, 16)));
        button->setToolTip(swatch.theText);
        button->setAccessibleName(swatch.theText);
        button->setCheckable(true);
        button->setChecked(swatch.theColor == theCurrent);
        // The slot gets its own copy of the colour, so it does not refer into the list of
        // swatches.
        const QColor colour = swatch.theColor;
        connect(button, &QToolButton::clicked, this, [this, colour] { pick(colour); });
        grid->addWidget(button, i / columns, i % columns);
    }
    if (theDialogEnabled) {
        auto* more = new QPushButton(tr("More..."), thePopup);
        connect(more, &QPushButton::clicked, this, &QtwColorButton::askMore);
        column->addWidget(more);
    }
    thePopup->adjustSize();
    thePopup->move(aGlobalPos);
    thePopup->show();
}

void QtwColorButton::closePopup()
{
    if (thePopup)
        thePopup->hide();
}

void QtwColorButton::pick(const QColor& aColor)
{
    closePopup();
    // The face is redrawn before the signal, so a handler already sees currentColor() equal to the
    // picked colour.
    setCurrentColor(aColor);
    emit colorChanged(aColor);
}

void QtwColorButton::askMore()
{
    // The pop-up goes first: a modal dialog behind a pop-up could not be reached.
    closePopup();
    const QColor chosen = VnPrompt::get()->color(theCurrent, this);
    // An invalid answer from the prompt means nothing was chosen; then no signal is emitted.
    if (chosen.isValid())
        pick(chosen);
}

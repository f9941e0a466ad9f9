#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QFont;
class QGridLayout;
class QTextEdit;

// The small editor the label tool lays over the image view, so that a label's text is typed where
// the label will stand. It fits itself to its text as the user types (lines never wrap) and, while
// editing, watches the view: every event of the view is kept from it, and a press on the view
// outside the box reports the text with signalEditFinished. The box does not hide itself then; its
// owner ends the edit with endEdit().
class SfGuiInputBox : public QWidget
{
    Q_OBJECT

public:
    // aWatched is the widget whose events the box takes while editing (the label tool passes the
    // view, which is also the parent).
    SfGuiInputBox(QWidget* aWatched, QWidget* aParent, Qt::WindowFlags aFlags = {});

    virtual void setEditFont(const QFont& aFont);
    // Stops watching and hides the box.
    virtual void endEdit();
    // Watches, shows the box fitted to its text, with the cursor at the start and the focus.
    virtual void startEdit();

    QString text() const;
    void setText(const QString& aText);
    // The colour of the text typed from now on.
    void setTextColor(const QColor& aColor);
    // The text's extent in the editor's font, without margins: what the label will measure.
    QRect textRect() const;
    QTextEdit* getTextEdit() const { return theTextEdit; }

    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

signals:
    void signalEditFinished(QString aText);

public slots:
    void slotAdjustSize();

private:
    // Gives the text and what is typed next the chosen colour.
    void applyTextColor();

    QWidget* theWatched;
    QTextEdit* theTextEdit;
    QGridLayout* theLayout;
    // The colour of the text; invalid until one is set.
    QColor theTextColor;
};

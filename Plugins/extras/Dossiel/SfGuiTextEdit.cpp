/*
 * Sets up the report editor's rich-text area. Its context menu offers only the four Feature
 * entries and reports the chosen one through signalInsertFeature.
 */
#include "SfGuiTextEdit.h"

#include "VnPrompt.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

SfGuiTextEdit::SfGuiTextEdit(QWidget* aParent, const char* aName) : QTextEdit(aParent)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setAcceptRichText(true);
}

void SfGuiTextEdit::contextMenuEvent(QContextMenuEvent* anEvent)
{
    // Accepting the event keeps the default editing menu from showing.
    anEvent->accept();
    QMenu menu(this);
    const QList<QPair<QString, int>> entries = {
        {tr("Insert current image"), InsertCurrentImage},
        {tr("Insert .jpg image..."), InsertJpegImage},
        {tr("Insert current date"), InsertDate},
        {tr("Insert current image file name"), InsertImageFileName},
    };
    for (const auto& entry : entries)
        menu.addAction(entry.first)->setData(entry.second);
    if (QAction* chosen = VnPrompt::get()->menu(&menu, anEvent->globalPos()))
        emit signalInsertFeature(chosen->data().toInt());
}

#pragma once

#include <QTextEdit>

// The report editor's rich-text area. Its context menu offers what a report needs instead of the
// usual editing commands: the report's picture, a picture file, today's date and the image's file
// name; the editor inserts them.
class SfGuiTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    // The context menu's entries, as signalInsertFeature carries them.
    enum Feature
    {
        InsertCurrentImage = 0,
        InsertJpegImage = 1,
        InsertDate = 2,
        InsertImageFileName = 3
    };

    explicit SfGuiTextEdit(QWidget* aParent = nullptr, const char* aName = nullptr);

signals:
    void signalInsertFeature(int aFeature);

protected:
    void contextMenuEvent(QContextMenuEvent* anEvent) override;
};

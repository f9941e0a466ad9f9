#pragma once

#include "TransferData.h"

#include <QEvent>

// One live frame, posted by a camera driver's thread to the receiver given to setLiveVideo.
// The poster may fill in the frame's size and the frame rate it measured (-1.0: not measured,
// the receiver measures it). With auto-delete the event deletes the record.
class PreviewReadyEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1103);

    PreviewReadyEvent(TransferData* aData, bool anAutoDelete);
    PreviewReadyEvent(const PreviewReadyEvent&) = delete;
    PreviewReadyEvent& operator=(const PreviewReadyEvent&) = delete;
    ~PreviewReadyEvent() override;

    TransferData* data() const { return theData; }
    bool isAutoDelete() const { return theAutoDelete; }

    int width = 0;
    int height = 0;
    float fps = -1.0f;

private:
    bool theAutoDelete;
    TransferData* theData;
};

#pragma once

#include "TransferData.h"

// One live frame, posted by a camera driver's thread to the receiver given to setLiveVideo.
// The poster may fill in the frame's size and the frame rate it measured (-1.0: not measured,
// the receiver measures it).
class PreviewReadyEvent : public TransferEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1103);

    PreviewReadyEvent(TransferData* aData, bool anAutoDelete) : TransferEvent(EventType, aData, anAutoDelete) {}

    int width = 0;
    int height = 0;
    float fps = -1.0f;
};

#pragma once

#include "VnImage.h"
#include "VnImageFilterPipe.h"

#include <QCoreApplication>

#include <functional>

// Feeds aFrames frames from aMakeFrame into aPipe as the document does (pushed without pacing,
// again while the input is full), numbered on from aNumber, and returns when every ticket is gone:
// a frame finishing more than the ticket depth behind a slow one is dropped by design, so a round
// ends when nothing is left in flight, not at a count of deliveries.
inline void feedAndDrain(VnImageFilterPipe& aPipe, int aFrames, qint64& aNumber,
                         const std::function<VnImage*()>& aMakeFrame)
{
    for (int f = 0; f < aFrames; ++f) {
        VnImage* frame = aMakeFrame();
        while (!aPipe.pushImageToInput(frame, aNumber, true))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ++aNumber;
    }
    while (!aPipe.getTicketStates().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents();
}

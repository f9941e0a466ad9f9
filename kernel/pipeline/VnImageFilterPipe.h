#pragma once

#include "VnKernelTypes.h"

#include <QList>
#include <mutex>
#include <QObject>

class VnImage;
class VnImageFilter;

// The one frame pipeline: the user's chain of filters, run over every frame that a feeder pushes.
// The chain operations change only the chain; their callers (the undo commands, the document)
// announce the change through the signal centre.
class VnImageFilterPipe : public QObject
{
    Q_OBJECT

public:
    explicit VnImageFilterPipe(QObject* aParent = nullptr, const char* aName = nullptr);
    ~VnImageFilterPipe() override;

    VnImageFilterPipe(const VnImageFilterPipe&) = delete;
    VnImageFilterPipe& operator=(const VnImageFilterPipe&) = delete;

    void appendFilter(VnImageFilter* aFilter);
    void prependFilter(VnImageFilter* aFilter);
    // With anAfter null the filter goes to the head; false when anAfter is not in the chain.
    bool insertFilter(VnImageFilter* aFilter, const VnImageFilter* anAfter);
    // Takes the filter out of the chain. The chain lets go of it; it is deleted only when nothing
    // else (an undo command, a worker) holds it.
    bool removeFilter(VnImageFilter* aFilter);
    // Null for a negative position or one beyond the end.
    VnImageFilter* getFilter(int aPosition) const;
    // The filter behind aFilter; the first one when aFilter is null or not in the chain.
    VnImageFilter* getFilter(const VnImageFilter* aFilter) const;
    int getFilterPosition(const VnImageFilter* aFilter) const;
    int getFilterCount() const;

signals:
    void signalImageProcessed(VnImage* anImage, Int64 aFrame);
    void signalThreadProcessingStarted(int aStarted);

private:
    // Guards the chain: the GUI thread edits it while workers read it.
    mutable std::mutex theChainLock;
    QList<VnImageFilter*> theChain; // each held (VnImageFilter::retain) while in the chain
};

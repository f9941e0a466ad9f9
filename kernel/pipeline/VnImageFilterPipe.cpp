#include "VnImageFilterPipe.h"

#include "VnImageFilter.h"

VnImageFilterPipe::VnImageFilterPipe(QObject* aParent, const char* aName) : QObject(aParent)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
}

VnImageFilterPipe::~VnImageFilterPipe()
{
    for (VnImageFilter* filter : std::as_const(theChain))
        VnImageFilter::release(filter);
}

void VnImageFilterPipe::appendFilter(VnImageFilter* aFilter)
{
    VnImageFilter::retain(aFilter);
    std::lock_guard lock(theChainLock);
    theChain.append(aFilter);
}

void VnImageFilterPipe::prependFilter(VnImageFilter* aFilter)
{
    VnImageFilter::retain(aFilter);
    std::lock_guard lock(theChainLock);
    theChain.prepend(aFilter);
}

bool VnImageFilterPipe::insertFilter(VnImageFilter* aFilter, const VnImageFilter* anAfter)
{
    std::lock_guard lock(theChainLock);
    qsizetype at = 0;
    if (anAfter) {
        at = theChain.indexOf(const_cast<VnImageFilter*>(anAfter)) + 1;
        if (at == 0)
            return false;
    }
    VnImageFilter::retain(aFilter);
    theChain.insert(at, aFilter);
    return true;
}

bool VnImageFilterPipe::removeFilter(VnImageFilter* aFilter)
{
    {
        std::lock_guard lock(theChainLock);
        if (!theChain.removeOne(aFilter))
            return false;
    }
    VnImageFilter::release(aFilter);
    return true;
}

VnImageFilter* VnImageFilterPipe::getFilter(int aPosition) const
{
    std::lock_guard lock(theChainLock);
    return aPosition >= 0 && aPosition < theChain.size() ? theChain.at(aPosition) : nullptr;
}

VnImageFilter* VnImageFilterPipe::getFilter(const VnImageFilter* aFilter) const
{
    std::lock_guard lock(theChainLock);
    if (theChain.isEmpty())
        return nullptr;
    const qsizetype at = aFilter ? theChain.indexOf(const_cast<VnImageFilter*>(aFilter)) : -1;
    if (at < 0)
        return theChain.first();
    return at + 1 < theChain.size() ? theChain.at(at + 1) : nullptr;
}

int VnImageFilterPipe::getFilterPosition(const VnImageFilter* aFilter) const
{
    std::lock_guard lock(theChainLock);
    return int(theChain.indexOf(const_cast<VnImageFilter*>(aFilter)));
}

int VnImageFilterPipe::getFilterCount() const
{
    std::lock_guard lock(theChainLock);
    return int(theChain.size());
}

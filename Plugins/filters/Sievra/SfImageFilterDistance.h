#pragma once

#include "SfImageFilterBase.h"
#include "VnKit.h"

#include <QMutex>
#include <QSize>

// Touching objects of a frame's region split apart: one marker at each peak of the objects'
// distance transform that stands out by more than a share of the highest peak ("Det"), grown by a
// watershed. The result is a new grey image of the frame's size: the regions white on black
// separated by black lines ("Type" 0), or the lines alone, white on black (any other "Type");
// everything outside the region is black. The planes and buffers are kept between frames under a
// lock of the filter's own.
class SfImageFilterDistance : public SfImageFilterBase
{
public:
    explicit SfImageFilterDistance(int aFilterIndex);
    ~SfImageFilterDistance() override;

    // How often the filter allocated a plane or a buffer.
    int allocations() const;

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;

private:
    // The markers of aGrey's region (one channel) as an 8-bit image of the region's size, every
    // marker above 0: the domes of the distance transform of height up to the highest peak / aShare.
    bool findDomes(const VnImage& aGrey, float aShare, VnImage& aMarkers);
    // The segments grown from aMarkers on anInverted's region (the frame inverted: its 0 pixels,
    // now 255, are the background), written into aMarkers as the output of aType.
    bool growRegions(const VnImage& anInverted, VnImage& aMarkers, int aType);

    mutable QMutex theLock;
    QSize theKeptSize{0, 0};
    VnKit::Plane32f thePlane1;
    VnKit::Plane32f thePlane2;
    VnKit::Plane32s theLabels;
    // Shared by the distance transform and the watershed; each grows to the largest need.
    VnKit::Buffer theWorkBuffer;
    VnKit::Buffer theReconstructionBuffer;
    int thePlaneAllocations = 0;
};

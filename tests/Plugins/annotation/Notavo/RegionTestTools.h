#pragma once
// The region and automatic creation tools beside the workbench's own (one of each per process,
// made at first use), with what the tests look at, and stored regions put in by commands.
#include "NotavoExtraTools.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScManipAutoCreate.h"
#include "VnScManipRegion.h"
#include "VnScRegion.h"

#include <QByteArray>
#include <QColor>
#include <QPolygon>

namespace NotavoTest {

constexpr int kRegionType = VnScManipRegion::RegionObjectType;

class TestRegionTool : public VnScManipRegion
{
public:
    using VnScManipRegion::VnScManipRegion;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    VnScRegion* item(int anIndex) const { return dynamic_cast<VnScRegion*>(theScObjects.value(anIndex, nullptr)); }
};

inline TestRegionTool& regionTool()
{
    return extraTool<TestRegionTool>();
}

// A closed or open outline with a corner node on every anchor (both control points on it).
inline QPolygon cornerNodes(const QList<QPoint>& anAnchors)
{
    QPolygon points;
    for (const QPoint& p : anAnchors)
        points << p << p << p;
    return points;
}

// A stored region anIndex: its reference point and its points relative to it.
inline void createRegion(int anIndex, const QPoint& aPos, const QPolygon& aPoints, bool aClosed,
                         const QColor& aColor = QColor(Qt::red), const QString& aValueName = QString(),
                         bool aVisible = true)
{
    const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kRegionType);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", aVisible);
    d->setValue(v, "col", aColor);
    d->setValue(v, "dispv", aValueName);
    d->setValue(v, "cl", aClosed);
    d->setValue(v, "pts", QVariant::fromValue(aPoints));
    d->setValue(v, "nst", QByteArray(int(aPoints.size()), '\0'));
    d->setValue(v, "pos", aPos);
    bench().stack.push(new CmdCreateObject(kRegionType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

inline QVariant regionValue(int anIndex, const char* aName)
{
    return KernelFixtures::currentValue(kRegionType, anIndex, aName);
}

} // namespace NotavoTest

/*
 * Builds the plug-in's view tools from feature keys. featureList names seven keys, and
 * createManipulator constructs the matching tool, passing aParent to its constructor and the new
 * pointer to the caller. Nothing is kept between calls, and addFeatures leaves the main window as
 * it is.
 */
#include "VnNotavo.h"

#include "VnScManipAngle.h"
#include "VnScManipAutoCreate.h"
#include "VnScManipCounter.h"
#include "VnScManipDim.h"
#include "VnScManipDist.h"
#include "VnScManipMeasure.h"
#include "VnScManipRegion.h"

QStringList VnNotavo::featureList() const
{
    return QStringList{QStringLiteral("Region"),     QStringLiteral("Counter"), QStringLiteral("Dimension"),
                       QStringLiteral("Distance"),   QStringLiteral("Angle"),   QStringLiteral("Measure_window"),
                       QStringLiteral("Auto_create")};
}

bool VnNotavo::createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent)
{
    VnScManipulator* tool = nullptr;
    // Keys are compared exactly and case-sensitively; an unknown key leaves tool null.
    if (aFeature == QLatin1String("Distance"))
        tool = new VnScManipDist(aParent);
    else if (aFeature == QLatin1String("Angle"))
        tool = new VnScManipAngle(aParent);
    else if (aFeature == QLatin1String("Dimension"))
        tool = new VnScManipDim(aParent);
    else if (aFeature == QLatin1String("Counter"))
        tool = new VnScManipCounter(aParent);
    else if (aFeature == QLatin1String("Measure_window"))
        tool = new VnScManipMeasure(aParent);
    else if (aFeature == QLatin1String("Auto_create"))
        tool = new VnScManipAutoCreate(aParent);
    // Region is tried after the chain, so it is reached only when no other key matched.
    if (!tool && aFeature == QLatin1String("Region"))
        tool = new VnScManipRegion(aParent);
    // A null aManipulator is allowed; the return value still tells whether a tool was made.
    if (aManipulator)
        *aManipulator = tool;
    return tool != nullptr;
}

bool VnNotavo::addFeatures(const QString&, SfGuiMainWindow*, QMenu**, QUndoStack*, VnPhotoEditor*, VnScEditor*)
{
    return false;
}

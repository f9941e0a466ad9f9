/*
 * Exposes Tintara's filters to the host: both the feature names and the manipulator factory come
 * from Tintara::features().
 */
#include "SfFilterPluginColor.h"

#include "SfFilterFeatures.h"
#include "TintaraFilters.h"

QStringList SfFilterPluginColor::featureList() const
{
    return SfFilterFeatures::names(Tintara::features());
}

bool SfFilterPluginColor::createManipulator(const QString& aName, VnFilterManipulator** aManipulator, QObject* aParent)
{
    return SfFilterFeatures::create(Tintara::features(), aName, aManipulator, aParent);
}

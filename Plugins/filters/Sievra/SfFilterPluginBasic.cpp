/*
 * Both plug-in entry points read the same Sievra::features() table through SfFilterFeatures, one
 * for the list of names and one to build a manipulator by name.
 */
#include "SfFilterPluginBasic.h"

#include "SfFilterFeatures.h"
#include "SievraFilters.h"

QStringList SfFilterPluginBasic::featureList() const
{
    return SfFilterFeatures::names(Sievra::features());
}

bool SfFilterPluginBasic::createManipulator(const QString& aName, VnFilterManipulator** aManipulator, QObject* aParent)
{
    return SfFilterFeatures::create(Sievra::features(), aName, aManipulator, aParent);
}

/*
 * Answers a plug-in's two feature calls, the list of names and making a manipulator, from its
 * table of names and maker functions.
 */
#include "SfFilterFeatures.h"

namespace SfFilterFeatures {

QStringList names(const QList<SfFilterFeature>& aFeatures)
{
    QStringList list;
    for (const SfFilterFeature& feature : aFeatures)
        list << QString::fromLatin1(feature.theName);
    return list;
}

bool create(const QList<SfFilterFeature>& aFeatures, const QString& aName, VnFilterManipulator** aManipulator,
            QObject* aParent)
{
    // A null output pointer gives false, and nothing is written.
    if (!aManipulator)
        return false;
    *aManipulator = nullptr;
    for (const SfFilterFeature& feature : aFeatures) {
        // The first matching entry with a maker decides. An entry with a matching name but no
        // maker is passed over, and the search goes on.
        if (aName == QLatin1String(feature.theName) && feature.theCreate) {
            *aManipulator = feature.theCreate(aParent);
            return *aManipulator != nullptr;
        }
    }
    return false;
}

} // namespace SfFilterFeatures

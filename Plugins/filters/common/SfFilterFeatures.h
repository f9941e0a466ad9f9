#pragma once

#include "SfFilterDescr.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class VnFilterManipulator;

// The two calls every filter plug-in answers, worked out from its feature table.
namespace SfFilterFeatures {

QStringList names(const QList<SfFilterFeature>& aFeatures);

// Makes the manipulator of the feature named exactly aName (case included) with aParent as parent;
// any other name, or a feature without a maker, stores null and gives false.
bool create(const QList<SfFilterFeature>& aFeatures, const QString& aName, VnFilterManipulator** aManipulator,
            QObject* aParent);

} // namespace SfFilterFeatures

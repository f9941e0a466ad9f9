/*
 * Offers one feature key and, for that key only, creates the ND2 reader under the main window; no
 * manipulator is offered for any key.
 */
#include "SfNodric.h"

#include "SfGuiMainWindow.h"
#include "SfNd2Reader.h"

namespace {
const QString nodricReaderFeature = QStringLiteral("Nd2Reader");
}

QStringList SfNodric::featureList() const
{
    return {nodricReaderFeature};
}

bool SfNodric::createManipulator(const QString&, VnScManipulator**, QObject*)
{
    return false;
}

bool SfNodric::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu**, QUndoStack* anUndoStack,
                           VnPhotoEditor*, VnScEditor* anEditor)
{
    if (aFeature != nodricReaderFeature)
        return false;
    // Parented to the main window, which owns and deletes it; no pointer is kept here.
    new SfNd2Reader(aMainWindow, anUndoStack, anEditor, "Nd2 Reader");
    return true;
}

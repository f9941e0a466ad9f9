#pragma once

#include <QColor>
#include <QCursor>
#include <QPointF>
#include <QPointer>

class QObject;
class QWidget;
class VnImageFilter;
class VnScEditor;

// What the eyedroppers of Tintara's panels share. While one is on, the pipeline runs only the
// filters in front of the panel's own filter, the view's cursor is the eyedropper and the panel
// watches the view's viewport; the mode ends with the first release over the view, with the eye
// button, or with the panel.
class TintaraEyedropper
{
public:
    // The image filter of type aType on the filter page that holds aPanel, found by the page's
    // index: a filter handed over at creation could belong to another filter after undo or a
    // preset. Null when the panel has no page or its filter is not in the chain.
    static VnImageFilter* ownImageFilter(const QWidget* aPanel, int aType);

    // Frames leave the pipeline as they enter anOwn (every filter runs when it is not in the
    // chain), and one frame of the document goes in at once so that the view shows such a frame
    // without waiting for the next one.
    static void stopInFrontOf(const VnImageFilter* anOwn);
    // Every filter runs again.
    static void runWholeChain();

    // The eyedropper cursor on anEditor's viewport, whose events go to aWatcher first.
    void watch(VnScEditor* anEditor, QObject* aWatcher);
    // The viewport's own cursor and events again.
    void unwatch(QObject* aWatcher);
    bool isWatched(const QObject* anObject) const { return theViewport && anObject == theViewport; }

    // The document colour of the pixel under viewport position aPos, alone (a mean over its
    // neighbours would blend a one-pixel feature with what lies beside it), from the image the
    // view shows (the processed frame in the segmented and overlay previews). False outside the
    // image or without one.
    static bool sampleAt(const VnScEditor* anEditor, const QPointF& aPos, QColor& aColor);

private:
    QPointer<QWidget> theViewport;
    QCursor theSavedCursor;
};

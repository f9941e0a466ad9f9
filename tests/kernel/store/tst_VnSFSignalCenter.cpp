/*
 * Tests the signal hub singleton: which signals it declares and in what order, request signals
 * whose listeners claim a request through a bool passed by reference, query signals whose
 * listeners all add to one map, and the emit wrappers. Listeners connect with a stack QObject as
 * context. Qt cuts those connections when the context is destroyed, so each test leaves the shared
 * hub without its listeners.
 */
#include "VnSFSignalCenter.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SignalCenter, DeclaresItsSignalsInOrder)
{
    const char* expected[] = {
        "signalMediaLoaded()",
        "signalCalibrationCreated(QString,VnCalibData)",
        "signalCalibrationChanged(QString,VnCalibData)",
        "signalAfterCalibrationChanged(QString,VnCalibData)",
        "signalCalibrationCurrent(QString,VnCalibData)",
        "signalCalibrationRemoved(QString)",
        "signalCalibrationRenamed(QString,QString)",
        "signalObjectShow(int,int,bool)",
        "signalObjectShowValue(int,int,QString)",
        "signalObjectCreated(int,int,const VnKernelObjectData*)",
        "signalObjectRemoved(int,int)",
        "signalObjectBeforeRemove(int,int)",
        "signalObjectChanged(int,int,const VnKernelObjectData*)",
        "signalObjectColorChanged(int,int,QColor)",
        "signalGetLoadExtensions(QMap<QString,QStringList>&)",
        "signalGetSaveExtensions(QMap<QString,QStringList>&)",
        "signalGetExportExtensions(QMap<QString,QStringList>&)",
        "signalMediaLoadRequest(QString,bool,bool&,VnAppError&)",
        "signalNewMediaReady(VnMediaInfo,bool&)",
        "signalMediaSaveRequest(QString,bool&,VnAppError&)",
        "signalMediaExportRequest(QString,bool&,VnAppError&)",
        "signalMetadataAboutToSave(QDomDocument&,QDomElement&)",
        "signalMetadataAboutToLoad(QDomElement&)",
        "signalCanvasEditorPressed()",
        "signalPlayoutStarted(Int64)",
        "signalFrameChanged(Int64)",
        "signalFrameReadyPlayout(Int64)",
        "signalFrameReadyStop(Int64)",
        "signalProcessedFrameReady(Int64)",
        "signalFrameArrived(Int64)",
        "signalFilterInserted(const VnImageFilter*,int)",
        "signalFilterRemoved(const VnImageFilter*,int)",
        "signalFilterMoved(const VnImageFilter*,int,int)",
        "signalManipulatorsLoaded()",
        "signalPreviewSettingsChanged(PreviewStyle,QColor)",
        "signalCurrentView(int,int)",
        "signalExclusiveCameraAccess(void*,bool)",
        "signalAppAboutToClose()",
        "signalCurrentResChangedByCamera(QSize,QSize)",
    };
    // The loop starts at methodOffset(), so only signals declared by the class itself are listed,
    // not those of QObject such as destroyed().
    const QMetaObject* mo = VnSFSignalCenter::getInstance()->metaObject();
    QStringList declared;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        if (mo->method(i).methodType() == QMetaMethod::Signal)
            declared << QString::fromLatin1(mo->method(i).methodSignature());
    }
    // Any added, removed or reordered signal changes this count or a position, and the expected
    // list must then be updated to match.
    ASSERT_EQ(declared.size(), 39);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(declared[i], expected[i]) << "signal " << i;
}

namespace {
// A component that opens files of one suffix, the way the document and the plug-ins answer.
struct Opener {
    // Matched with endsWith(), so ".png" takes "a.png".
    QString suffix;
    int opened = 0;
    bool fail = false;
    void handle(const QString& aName, bool, bool& isHandled, VnAppError& anError)
    {
        // A request already claimed by an earlier listener, or a file with another suffix, leaves
        // the flag, the error and the count untouched.
        if (isHandled || !aName.endsWith(suffix))
            return;
        isHandled = true;
        ++opened;
        // A failing opener still claims the file, and reports the failure through the error
        // reference.
        if (fail)
            anError.setError(VnAppError::CatGeneral, 0, 0, nullptr, "load()", "Opener", "File read error");
    }
};
} // namespace

TEST(SignalCenter, FirstTakerWinsForRequests)
{
    VnSFSignalCenter* sc = VnSFSignalCenter::getInstance();
    // Aggregate order is suffix, opened, fail. Two openers take .png, and clips takes .avi and
    // fails.
    Opener images{".png"}, alsoImages{".png"}, clips{".avi", 0, true};
    QObject context;
    // The hub and its listeners share a thread, so the calls are direct. The lambdas run in
    // connection order during the emit, and each one sees what earlier ones set in the handled
    // flag.
    QObject::connect(sc, &VnSFSignalCenter::signalMediaLoadRequest, &context,
                     [&](const QString& n, bool a, bool& h, VnAppError& e) { images.handle(n, a, h, e); });
    QObject::connect(sc, &VnSFSignalCenter::signalMediaLoadRequest, &context,
                     [&](const QString& n, bool a, bool& h, VnAppError& e) { alsoImages.handle(n, a, h, e); });
    QObject::connect(sc, &VnSFSignalCenter::signalMediaLoadRequest, &context,
                     [&](const QString& n, bool a, bool& h, VnAppError& e) { clips.handle(n, a, h, e); });

    // The expected counts add up over the rows, because the openers live through the whole loop.
    struct Case {
        const char* file;
        bool handled;
        bool error;
        int images, alsoImages, clips;
    } cases[] = {
        {"a.png", true, false, 1, 0, 0},
        {"b.avi", true, true, 1, 0, 1},
        {"c.xyz", false, false, 1, 0, 1},
    };
    // Trace: a.png is claimed by images, so alsoImages sees it handled and stays at 0. b.avi
    // passes both .png openers, and clips claims it and sets the error. c.xyz matches no opener,
    // so handled stays false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        bool handled = false;
        // A fresh error for each case, so an error from b.avi can't carry over into c.xyz.
        VnAppError error;
        sc->emitSignalMediaLoadRequest(c.file, true, handled, error);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(error.isError(), c.error);
        EXPECT_EQ(images.opened, c.images);
        EXPECT_EQ(alsoImages.opened, c.alsoImages);
        EXPECT_EQ(clips.opened, c.clips);
    }
}

TEST(SignalCenter, ExtensionQueriesCollectFromEveryListener)
{
    VnSFSignalCenter* sc = VnSFSignalCenter::getInstance();
    QMap<QString, QStringList> none;
    // With no listeners connected, emitting leaves the map empty.
    sc->emitSignalGetLoadExtensions(none);
    EXPECT_TRUE(none.isEmpty());

    QObject context;
    // Every listener appends to the same map through the reference, so "Images" collects *.png,
    // *.tif and then *.nd2, in connection order.
    QObject::connect(sc, &VnSFSignalCenter::signalGetLoadExtensions, &context,
                     [](QMap<QString, QStringList>& m) { m["Images"] << "*.png" << "*.tif"; });
    QObject::connect(sc, &VnSFSignalCenter::signalGetLoadExtensions, &context,
                     [](QMap<QString, QStringList>& m) { m["Images"] << "*.nd2"; m["Video"] << "*.avi"; });
    QMap<QString, QStringList> map;
    sc->emitSignalGetLoadExtensions(map);
    EXPECT_EQ(map["Images"], QStringList({"*.png", "*.tif", "*.nd2"}));
    EXPECT_EQ(map["Video"], QStringList({"*.avi"}));
}

TEST(SignalCenter, WrappersEmitTheirSignals)
{
    VnSFSignalCenter* sc = VnSFSignalCenter::getInstance();
    QSignalSpy pressed(sc, &VnSFSignalCenter::signalCanvasEditorPressed);
    QSignalSpy resolution(sc, &VnSFSignalCenter::signalCurrentResChangedByCamera);
    QSignalSpy frame(sc, &VnSFSignalCenter::signalFrameReadyStop);
    sc->emitSignalCanvasEditorPresssed();
    sc->emitSignalCurentResChangedByCamera(QSize(640, 480), QSize(1280, 960));
    // 1 shifted left by 40 doesn't fit in 32 bits, so the check shows that the Int64 argument
    // reaches the spy whole, read back through toLongLong().
    sc->emitSignalFrameReadyStop(Int64(1) << 40);
    EXPECT_EQ(pressed.count(), 1);
    ASSERT_EQ(resolution.count(), 1);
    // Argument index 1 is the second QSize passed.
    EXPECT_EQ(resolution[0][1].toSize(), QSize(1280, 960));
    ASSERT_EQ(frame.count(), 1);
    EXPECT_EQ(frame[0][0].toLongLong(), Int64(1) << 40);
}

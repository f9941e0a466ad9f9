// Loading images into the document: the media-load request, the installation sequence, refused
// files, captured pictures, the extension answers and the loaders themselves.
#include "DepthImageFiles.h"
#include "DocumentFixture.h"

#include "VnCalibData.h"
#include "VnMainWidget.h"
#include "VnSFKernelCommands.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QImage>
#include <QScopeGuard>
#include <QWidget>

#include <FreeImage.h>

#include <functional>
#include <initializer_list>

using namespace DocTest;
using namespace DepthImageFiles;

namespace {
QColor gradient(int aX, int aY)
{
    return QColor(40 * aX % 256, 60 * aY % 256, (aX * 7 + aY * 13) % 256);
}

// A PNG file that is all header: signature, the IHDR chunk declaring aWidth x aHeight, an IDAT
// chunk of no pixels and IEND. Some 60 bytes that FreeImage would take for an image of any size
// until it reads the missing pixels.
QByteArray headerOnlyPng(quint32 aWidth, quint32 aHeight, quint8 aBitDepth, quint8 aColourType)
{
    auto crc32 = [](const QByteArray& aBytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : aBytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    auto be32 = [](quint32 aValue) {
        const char bytes[4] = {char(aValue >> 24), char(aValue >> 16), char(aValue >> 8), char(aValue)};
        return QByteArray(bytes, 4);
    };
    auto chunk = [&](const char* aType, const QByteArray& aData) {
        const QByteArray typed = QByteArray(aType) + aData;
        return be32(quint32(aData.size())) + typed + be32(crc32(typed));
    };
    QByteArray header = be32(aWidth) + be32(aHeight);
    header += char(aBitDepth);
    header += char(aColourType);
    header += QByteArray(3, '\0');                                    // compression, filter, interlace
    const QByteArray noPixels("\x78\x9c\x03\x00\x00\x00\x00\x01", 8); // zlib's stream of nothing
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", noPixels) +
           chunk("IEND", QByteArray());
}

QByteArray bytes(std::initializer_list<int> aValues)
{
    QByteArray result;
    for (const int value : aValues)
        result += char(value);
    return result;
}

QByteArray le16(int aValue)
{
    const char bytes[2] = {char(aValue), char(aValue >> 8)};
    return QByteArray(bytes, 2);
}

QByteArray le32(qint64 aValue)
{
    return le16(int(aValue & 0xFFFF)) + le16(int((aValue >> 16) & 0xFFFF));
}

// The colour of pixel (x, y) in the hand-made files below (each channel distinct).
QColor tint(int aX, int aY)
{
    return QColor(20 + 40 * aX, 30 + 50 * aY, 200 - 10 * aX - 20 * aY);
}

// A 24-bit bitmap whose header declares aWidth x aHeight and whose pixels are those of a picture
// of aRealWidth x aRealHeight (rows bottom-up, padded to 4 bytes).
QByteArray bitmap24(int aWidth, int aHeight, int aRealWidth, int aRealHeight)
{
    QByteArray pixels;
    for (int y = aRealHeight - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < aRealWidth; ++x)
            row += bytes({char(tint(x, y).blue()), char(tint(x, y).green()), char(tint(x, y).red())});
        pixels += row + QByteArray((4 - row.size() % 4) % 4, '\0');
    }
    const QByteArray info = le32(40) + le32(aWidth) + le32(aHeight) + le16(1) + le16(24) + le32(0) +
                            le32(pixels.size()) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return "BM" + le32(54 + pixels.size()) + le32(0) + le32(54) + info + pixels;
}

// An icon of one 24-bit picture declaring aWidth x aHeight that holds the pixels of aRealWidth x
// aRealHeight (tint), with its mask.
QByteArray icon24(int aWidth, int aHeight, int aRealWidth, int aRealHeight)
{
    const QByteArray bitmap = bitmap24(aWidth, aHeight, aRealWidth, aRealHeight);
    // The bitmap's information header and pixels, its height doubled for the mask that follows.
    QByteArray picture = bitmap.mid(14);
    picture.replace(8, 4, le32(2 * aHeight));
    picture += QByteArray(4 * aRealHeight, '\0');
    const QByteArray entry =
        bytes({char(aWidth), char(aHeight), 0, 0}) + le16(1) + le16(24) + le32(picture.size()) + le32(6 + 16);
    return le16(0) + le16(1) + le16(1) + entry + picture;
}

// An 8-bit run-length bitmap declaring aWidth x aHeight whose stream codes aRows rows of aRealWidth
// pixels, each one run of its row's palette entry (grey, 60 apart), the rows ended by end-of-line
// codes and the last by the end of the bitmap.
QByteArray bitmapRuns(int aWidth, int aHeight, int aRealWidth, int aRows)
{
    QByteArray palette;
    for (int i = 0; i < 4; ++i)
        palette += bytes({char(60 * i), char(60 * i), char(60 * i), '\0'});
    QByteArray stream;
    for (int y = 0; y < aRows; ++y)
        stream += bytes({char(aRealWidth), char(y % 4), '\0', char(y == aRows - 1 ? 1 : 0)});
    const int offset = 54 + int(palette.size());
    const QByteArray info = le32(40) + le32(aWidth) + le32(aHeight) + le16(1) + le16(8) + le32(1) +
                            le32(stream.size()) + le32(2835) + le32(2835) + le32(4) + le32(0);
    return "BM" + le32(offset + stream.size()) + le32(0) + le32(offset) + info + palette + stream;
}

// A 24-bit Targa, rows top-down, declaring aWidth x aHeight with the pixels of aRealWidth x
// aRealHeight; run-length coded as one repeated packet a row (each row one colour) or plain.
QByteArray targa(int aWidth, int aHeight, int aRealWidth, int aRealHeight, bool aRuns)
{
    QByteArray pixels;
    for (int y = 0; y < aRealHeight; ++y) {
        if (aRuns) {
            pixels += char(0x80 | (aRealWidth - 1));
            pixels += bytes({char(tint(0, y).blue()), char(tint(0, y).green()), char(tint(0, y).red())});
            continue;
        }
        for (int x = 0; x < aRealWidth; ++x)
            pixels += bytes({char(tint(x, y).blue()), char(tint(x, y).green()), char(tint(x, y).red())});
    }
    return bytes({'\0', '\0', char(aRuns ? 10 : 2)}) + QByteArray(9, '\0') + le16(aWidth) + le16(aHeight) +
           bytes({char(24), char(0x20)}) + pixels;
}

// A grey 8-bit TIFF of one strip declaring aWidth x aHeight, the strip at anOffset (0: right after
// the directory) with aCount bytes, compressed by aCompression; aData follows the directory.
QByteArray tiff(int aWidth, int aHeight, int aCompression, qint64 anOffset, qint64 aCount, const QByteArray& aData)
{
    constexpr int entries = 9;
    constexpr int dataStart = 8 + 2 + entries * 12 + 4;
    auto entry = [](int aTag, int aType, qint64 aValue) {
        return le16(aTag) + le16(aType) + le32(1) + (aType == 3 ? le16(int(aValue)) + le16(0) : le32(aValue));
    };
    return "II*" + QByteArray(1, '\0') + le32(8) + le16(entries) + entry(256, 4, aWidth) + entry(257, 4, aHeight) +
           entry(258, 3, 8) + entry(259, 3, aCompression) + entry(262, 3, 1) +
           entry(273, 4, anOffset ? anOffset : dataStart) + entry(277, 3, 1) + entry(278, 4, aHeight) +
           entry(279, 4, aCount) + le32(0) + aData;
}

// The grey value of pixel (x, y) in the TIFFs above.
int greyAt(int aX, int aY)
{
    return 10 + 16 * aX + 50 * aY;
}

QByteArray greyPixels(int aWidth, int aHeight)
{
    QByteArray pixels;
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            pixels += char(greyAt(x, y));
    return pixels;
}

bool writeBytes(const QString& aPath, const QByteArray& aBytes)
{
    QFile out(aPath);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(aBytes) == aBytes.size();
}

QByteArray readAll(const QString& aPath)
{
    QFile in(aPath);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What the error log receives while a test runs.
QStringList theLog;
void collectLog(const QString& aText)
{
    theLog << aText;
}

// Loads aFile through the signal centre as "Load Image" does.
bool request(const QString& aFile, VnAppError& anError)
{
    bool handled = false;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(aFile, true, handled, anError);
    return handled;
}
} // namespace

TEST_F(DocumentTest, LoadRequestIsAnsweredByTheFileSuffixInAnyLetterCase)
{
    struct Case
    {
        const char* name;
        bool write;
        bool handled;
    } cases[] = {
        {"shot.JPG", true, true},      {"shot.Png", true, true},   {"shot.tiff", true, true},
        {"scan.TIF", true, true},      {"clip.avi", false, false}, {"notes.txt", false, false},
        {"noextension", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        if (c.write) {
            ASSERT_TRUE(writeFile(file, 6, 4, gradient));
        }
        VnImage* before = kd()->getImage();
        VnAppError error;
        EXPECT_EQ(request(file, error), c.handled);
        EXPECT_FALSE(error.isError());
        if (c.handled) {
            EXPECT_EQ(kd()->getCurrentImageSize(), QSize(6, 4));
            EXPECT_EQ(kd()->getMediaInfo().getMediaFilePath(), QFileInfo(file).absoluteFilePath());
            EXPECT_TRUE(kd()->getMediaInfo().isImage());
        } else {
            EXPECT_EQ(kd()->getImage(), before);
        }
    }
}

TEST_F(DocumentTest, LoadRequestInstallsTheFileInOrder)
{
    // A file whose packet holds a calibration, a view object and a filter.
    install(makeImage(8, 6, Qt::gray));
    ASSERT_TRUE(theStack.count() == 0);
    theStack.push(new CmdCreateCalibration("Objective 10x", VnCalibData(0.85, "mm", 0.0)));
    theStack.push(new CmdCurrentCalibration("Objective 10x"));
    rectTool()->addObject(1, QRect(1, 1, 3, 2), Qt::red, true, "saved");
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    kd()->setCurrentZoom(2.0);
    const QString file = path("with-packet.png");
    ASSERT_TRUE(theDoc->savePhoto(file));

    // What belongs to the image shown now: another calibration set-up, object and filter.
    theStack.push(new CmdRemoveCalibration("Objective 10x"));
    install(makeImage(5, 5, Qt::white));
    rectTool()->addObject(4, QRect(0, 0, 2, 2), Qt::blue, true, "old");
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    ASSERT_EQ(chain().size(), 2);
    VnImage* oldImage = kd()->getImage();

    KernelFixtures::SignalRecorder recorder(center());
    QStringList seenAtNewMedia, seenAtLoaded;
    auto probe = [&](QStringList& aSeen) {
        aSeen << QStringLiteral("image %1x%2 %3")
                     .arg(kd()->getImage()->getWidth())
                     .arg(kd()->getImage()->getHeight())
                     .arg(kd()->getImage()->isNull() ? "empty" : "pixels")
              << QStringLiteral("chain %1").arg(chain().size())
              << QStringLiteral("objects %1").arg(rectTool()->itemCount())
              << QStringLiteral("media %1").arg(QFileInfo(kd()->getMediaInfo().getMediaFilePath()).fileName())
              << QStringLiteral("zoom %1").arg(kd()->getCurrentZoom());
    };
    auto atNewMedia =
        QObject::connect(center(), &VnSFSignalCenter::signalNewMediaReady, [&] { probe(seenAtNewMedia); });
    auto atLoaded = QObject::connect(center(), &VnSFSignalCenter::signalMediaLoaded, [&] { probe(seenAtLoaded); });
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);

    VnAppError error;
    ASSERT_TRUE(request(file, error));
    QObject::disconnect(atNewMedia);
    QObject::disconnect(atLoaded);

    // Each signal where it first appears: the old chain goes, then the old objects, then the new
    // media is announced, and its packet is applied before it is declared loaded.
    const QStringList names = recorder.takeNames();
    QStringList order;
    for (const QString& name : names) {
        const QString bare = name.section(QLatin1Char('('), 0, 0);
        if (!order.contains(bare) && QStringList({"signalFilterRemoved", "signalObjectRemoved", "signalNewMediaReady",
                                                  "signalCalibrationCreated", "signalCalibrationCurrent",
                                                  "signalObjectCreated", "signalFilterInserted", "signalMediaLoaded"})
                                         .contains(bare))
            order << bare;
    }
    EXPECT_EQ(order, QStringList({"signalFilterRemoved", "signalObjectRemoved", "signalNewMediaReady",
                                  "signalCalibrationCreated", "signalCalibrationCurrent", "signalObjectCreated",
                                  "signalFilterInserted", "signalMediaLoaded"}));
    auto last = [&](const QString& aPrefix) {
        for (int i = int(names.size()) - 1; i >= 0; --i)
            if (names[i].startsWith(aPrefix))
                return i;
        return -1;
    };
    auto first = [&](const QString& aPrefix) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].startsWith(aPrefix))
                return i;
        return -1;
    };
    EXPECT_LT(last("signalFilterRemoved"), first("signalObjectRemoved(1310,4)")) << "filters go before the clean state";
    EXPECT_LT(last("signalObjectRemoved"), first("signalNewMediaReady"));
    // The old image is cleaned before the announcement; the new one is in place with its packet
    // applied before the media-loaded signal.
    EXPECT_EQ(seenAtNewMedia, QStringList({"image 0x0 empty", "chain 0", "objects 0", "media ", "zoom 1"}));
    EXPECT_EQ(seenAtLoaded,
              QStringList({"image 8x6 pixels", "chain 1", "objects 1", "media with-packet.png", "zoom 2"}));
    EXPECT_NE(kd()->getImage(), oldImage);
    EXPECT_TRUE(kd()->isSavedState());
    EXPECT_EQ(theDoc->getCanvas()->size(), QSize(8, 6));
    EXPECT_GT(theView->transform().m11(), 1.0) << "the view is fitted to the new image";
    // The image goes through the pipeline once (behind a frame of the old image still in flight).
    for (int i = 0; i < 100 && kd()->getImageSegmented()->getWidth() != 8; ++i)
        processed.wait(50);
    EXPECT_EQ(kd()->getImageSegmented()->getWidth(), 8);
}

TEST_F(DocumentTest, FileWithoutFiltersKeepsTheChain)
{
    install(makeImage(6, 4, Qt::gray));
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    const QStringList before = chain();
    const QString plain = path("plain.png");
    ASSERT_TRUE(writeFile(plain, 6, 4, gradient));
    VnAppError error;
    ASSERT_TRUE(request(plain, error));
    EXPECT_EQ(chain(), before);
}

TEST_F(DocumentTest, RefusedFileLeavesEverythingAsItWas)
{
    struct Case
    {
        const char* name;
        QByteArray content; // written as is; empty: a 3 x 5 image
        const char* message;
    } cases[] = {
        {"narrow.png", QByteArray(), "Image too narrow (less than 4 pixels)"},
        {"broken.png", QByteArray("\x89PNG but not really an image", 28), "File read error"},
        // A 5 x 3 run-length Targa whose name claims to run 200 bytes past its end.
        {"cut.tga",
         QByteArray("\xc8\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\x00\x03\x00\x18\x20"
                    "\x84\x10\x20\x30\x84\x10\x20\x30\x84\x10\x20\x30",
                    30),
         "File read error"},
    };
    install(makeImage(6, 4, Qt::darkCyan));
    rectTool()->addObject(2, QRect(0, 0, 2, 2), Qt::red, true, "kept");
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    const int commands = theStack.count();
    VnImage* image = kd()->getImage();
    const QColor pixel = pixelOf(*image, 5, 3);
    const QStringList chainBefore = chain();
    const QString mediaBefore = kd()->getMediaInfo().getMediaName();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        if (c.content.isEmpty()) {
            ASSERT_TRUE(writeFile(file, 3, 5, gradient));
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        VnAppError error;
        EXPECT_FALSE(request(file, error));
        EXPECT_EQ(error.getMessage(), QString::fromLatin1(c.message));
        EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
        EXPECT_EQ(error.getOperation(), "loadImageFile()");
        EXPECT_EQ(kd()->getImage(), image);
        EXPECT_EQ(pixelOf(*image, 5, 3), pixel);
        EXPECT_EQ(chain(), chainBefore);
        EXPECT_EQ(rectTool()->itemCount(), 1);
        EXPECT_EQ(theStack.count(), commands);
        EXPECT_EQ(kd()->getMediaInfo().getMediaName(), mediaBefore);
        EXPECT_EQ(theDoc->getCanvas()->size(), QSize(6, 4));
    }
}

TEST_F(DocumentTest, ImageDeclaringAHugeSizeIsRefusedBeforeItsPixels)
{
    // Loading such a file would make FreeImage allocate and clear the declared size before it
    // finds no pixels: gigabytes for a file of 60 bytes. 1 GB of memory is left in this test.
    VnPhotoEditor::setAvailableMemoryForLoading(qint64(1) << 30);
    const QString tooBig = QStringLiteral("Image too big (%1 x %2 pixels)");
    struct Case
    {
        const char* what;
        QByteArray file;
        QString message;
    } cases[] = {
        {"60000 x 60000 colour", headerOnlyPng(60000, 60000, 8, 2), tooBig.arg(60000).arg(60000)},
        {"60000 x 60000 in one bit a pixel", headerOnlyPng(60000, 60000, 1, 0), tooBig.arg(60000).arg(60000)},
        {"wider than any image", headerOnlyPng(70000, 4, 8, 2), tooBig.arg(70000).arg(4)},
        {"a small size but no pixels", headerOnlyPng(5, 3, 8, 2), "File read error"},
    };
    install(makeImage(6, 4, Qt::darkCyan));
    VnImage* image = kd()->getImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.file.size(), 80);
        const QString file = path("huge.png");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.file);
        out.close();

        VnAppError error;
        EXPECT_FALSE(request(file, error));
        EXPECT_EQ(error.getMessage(), c.message);
        EXPECT_EQ(error.getOperation(), "loadImageFile()");
        EXPECT_EQ(kd()->getImage(), image);

        VnAppError fromMemory;
        EXPECT_EQ(theDoc->loadPhoto(c.file.constData(), c.file.size(), fromMemory), nullptr);
        EXPECT_EQ(fromMemory.getMessage(), c.message);
        EXPECT_EQ(fromMemory.getOperation(), "loadImageBuffer()");
    }
    // What fits is loaded as ever.
    const QString small = path("small.png");
    ASSERT_TRUE(writeFile(small, 5, 3, gradient));
    VnAppError error;
    EXPECT_TRUE(request(small, error));
    EXPECT_EQ(kd()->getCurrentImageSize(), QSize(5, 3));
    VnPhotoEditor::setAvailableMemoryForLoading(0);
}

TEST_F(DocumentTest, RequestAlreadyHandledOrArrivingDuringALoadIsIgnored)
{
    const QString file = path("a.png");
    ASSERT_TRUE(writeFile(file, 6, 4, gradient));
    install(makeImage(5, 5, Qt::white));
    VnImage* image = kd()->getImage();

    bool handled = true;
    VnAppError error;
    center()->emitSignalMediaLoadRequest(file, true, handled, error);
    EXPECT_EQ(kd()->getImage(), image);
    EXPECT_FALSE(error.isError());

    // A component that asks for another file while the document announces its new media.
    bool nestedHandled = false;
    VnAppError nestedError;
    auto nested = QObject::connect(center(), &VnSFSignalCenter::signalNewMediaReady, [&] {
        center()->emitSignalMediaLoadRequest(file, true, nestedHandled, nestedError);
    });
    handled = false;
    center()->emitSignalMediaLoadRequest(file, true, handled, error);
    QObject::disconnect(nested);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(nestedHandled);
    EXPECT_EQ(kd()->getCurrentImageSize(), QSize(6, 4));
}

TEST_F(DocumentTest, CapturedPictureBecomesTheUnsavedDocumentImage)
{
    QWidget mainWindow;
    VnMainWidget::set(&mainWindow);
    install(makeImage(6, 4, Qt::gray));
    mainWindow.setWindowTitle("Tavrel - old.png");
    rectTool()->addObject(1, QRect(0, 0, 2, 2), Qt::red, true, "on the old image");
    ASSERT_GT(theStack.count(), 0);

    KernelFixtures::SignalRecorder recorder(center());
    VnImage* captured = makeImage(10, 7, Qt::yellow);
    theDoc->setCapturedPhoto(captured, 2.5, "Captured from DS-Fi3 (Ulmit)");
    EXPECT_EQ(kd()->getImage(), captured);
    EXPECT_EQ(kd()->getMediaInfo().getMediaName(), "Captured from DS-Fi3 (Ulmit)");
    EXPECT_EQ(kd()->getMediaInfo().getFrameSize(), QSize(10, 7));
    EXPECT_EQ(kd()->getMediaInfo().getBPP(), 24);
    EXPECT_TRUE(kd()->getMediaInfo().getMediaFilePath().isEmpty());
    EXPECT_FALSE(kd()->isSavedState());
    EXPECT_DOUBLE_EQ(kd()->getCurrentZoom(), 2.5);
    EXPECT_EQ(mainWindow.windowTitle(), "Tavrel");
    EXPECT_EQ(rectTool()->itemCount(), 0) << "the old image's objects are gone";
    EXPECT_EQ(theStack.count(), 0) << "the old image's history is gone";
    EXPECT_EQ(theDoc->getCanvas()->size(), QSize(10, 7));
    QStringList media;
    for (const QString& name : recorder.takeBareNames()) {
        if (name.startsWith("signalNewMedia") || name.startsWith("signalMediaLoaded"))
            media << name;
    }
    EXPECT_EQ(media, QStringList({"signalNewMediaReady", "signalMediaLoaded"}));

    // The same image object again (a composition updating its result) keeps what belongs to it.
    rectTool()->addObject(2, QRect(0, 0, 2, 2), Qt::red, true, "stays");
    const int commands = theStack.count();
    theDoc->setCapturedPhoto(captured, 1.0, "Captured again");
    EXPECT_EQ(rectTool()->itemCount(), 1);
    EXPECT_EQ(theStack.count(), commands);
    EXPECT_EQ(kd()->getImage(), captured);
    VnMainWidget::set(nullptr);
}

// A tool whose objects go in pairs: removing one takes its partner with it, as removing an
// animation path takes the object it follows (and removing that object, its path).
class PairedTool : public VnScManipulator
{
public:
    void removeScObject(VnScObject* anObject) override
    {
        theRemoved << anObject->getName();
        const int at = int(theItems.indexOf(static_cast<DocTest::RectItem*>(anObject)));
        if (at < 0)
            return;
        // Pairs are neighbours in the list: 0 and 1, 2 and 3, ...
        DocTest::RectItem* partner = theItems.at(at ^ 1);
        theItems.removeOne(static_cast<DocTest::RectItem*>(anObject));
        theItems.removeOne(partner);
        delete anObject;
        delete partner;
    }
    QList<DocTest::RectItem*> theItems;
    QStringList theRemoved;
};

// The clean state removes every object through its tool while removals take others with them: an
// item already gone is never touched again.
TEST_F(DocumentTest, CleanStateTouchesNoObjectThatAnotherRemovalTookAlong)
{
    install(makeImage(6, 4, Qt::gray));
    PairedTool tool;
    // Each pair's follower lies under its leader: the canvas lists it after the leader, so it is
    // still in the list the clearing walks when the leader's removal takes it away.
    for (const QString& pair : {QStringLiteral("a"), QStringLiteral("b")}) {
        for (const bool leader : {true, false}) {
            auto* item = new DocTest::RectItem(&tool, QRect(0, 0, 2, 2), Qt::red, pair + (leader ? "1" : "2"));
            item->setZ(leader ? 2.0 : 1.0);
            item->show();
            tool.theItems << item;
        }
    }
    theDoc->setCapturedPhoto(makeImage(5, 5, Qt::white), 1.0, "Captured");
    EXPECT_TRUE(tool.theItems.isEmpty());
    QStringList removed = tool.theRemoved;
    removed.sort();
    EXPECT_EQ(removed, QStringList({"a1", "b1"}));
    for (QGraphicsItem* item : theDoc->getCanvas()->items())
        EXPECT_LE(item->type(), 1025);
}

TEST_F(DocumentTest, ExtensionQueriesAddToTheImagesEntry)
{
    const QStringList loadExtensions = theDoc->getLoadExtensions();
    EXPECT_EQ(loadExtensions, QStringList({"jpg", "jp2", "tif", "tga", "png",  "bmp",  "exr",  "hdr",  "jpf",
                                           "mng", "pbm", "pcd", "pcx", "pct",  "pic",  "ppm",  "psd",  "ras",
                                           "raw", "cr2", "sgi", "rgb", "jpeg", "pict", "tiff", "targa"}));

    QMap<QString, QStringList> load{{"Images", {"webp"}}, {"Video", {"avi"}}};
    center()->emitSignalGetLoadExtensions(load);
    EXPECT_EQ(load.value("Images"), QStringList{"webp"} + loadExtensions);
    EXPECT_EQ(load.value("Video"), QStringList{"avi"});

    // Export offers only the formats that can be written.
    QMap<QString, QStringList> exported;
    center()->emitSignalGetExportExtensions(exported);
    EXPECT_EQ(exported.value("Images"),
              QStringList({"jpg", "jp2", "tif", "tga", "png", "bmp", "pbm", "ppm", "psd", "jpeg", "tiff", "targa"}));

    struct Case
    {
        const char* file;
        QStringList offered;
    } cases[] = {
        {"still.png", {"bmp", "jpg", "tif", "png"}}, {"clip.avi", {"bmp"}}, {"", {"bmp", "jpg", "tif", "png"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Empty: a picture from no file, such as a captured one.
        if (*c.file)
            ASSERT_NO_FATAL_FAILURE(setMediaFile(c.file, QSize(4, 4)));
        else
            kd()->setMediaInfo(VnMediaInfo(QSize(4, 4), 1, 25.0, 24, QString(), VnMediaInfo::PF_RGB2));
        QMap<QString, QStringList> save{{"Images", {"bmp"}}};
        center()->emitSignalGetSaveExtensions(save);
        EXPECT_EQ(save.value("Images"), c.offered);
    }
}

TEST_F(DocumentTest, LoadersDecodeRedAsRedInDocumentOrder)
{
    const QString file = path("red.png");
    ASSERT_TRUE(writeFile(file, 5, 3, [](int, int) { return QColor(Qt::red); }));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray encoded = in.readAll();

    VnAppError error;
    std::unique_ptr<VnImage> fromFile(theDoc->loadPhoto(file, error));
    std::unique_ptr<VnImage> fromMemory(theDoc->loadPhoto(encoded.constData(), encoded.size(), error));
    for (VnImage* image : {fromFile.get(), fromMemory.get()}) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getChannelNum(), 3);
        const uchar* p = image->getData() + image->getStep() * 2 + 3 * 4;
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 255) << "blue, green, red: red is the third byte";
    }
    EXPECT_FALSE(error.isError());
    // A truncated transfer is refused, not read past its end.
    std::unique_ptr<VnImage> truncated(theDoc->loadPhoto(encoded.constData(), 20, error));
    EXPECT_EQ(truncated, nullptr);
    EXPECT_TRUE(error.isError());
}

TEST_F(DocumentTest, EveryBitDepthLoadsScaledToEightBitsFromFileAndMemory)
{
    struct Case
    {
        const char* file;
        bool colour;
        bool sixteen;
        int width;
        int height;
    } cases[] = {
        {"grey16.png", false, true, 5, 3},   {"grey16.tif", false, true, 7, 2},  {"grey16-4.png", false, true, 4, 1},
        {"grey8.png", false, false, 5, 3},   {"grey8.tif", false, false, 9, 4},  {"colour16.png", true, true, 5, 3},
        {"colour16.tif", true, true, 11, 2}, {"colour8.png", true, false, 5, 3}, {"colour8.tif", true, false, 13, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QString::fromLatin1(c.file));
        ASSERT_TRUE(writeDepthFile(file, c.width, c.height, c.colour, c.sixteen));
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray encoded = in.readAll();

        VnAppError fileError;
        VnAppError memoryError;
        std::unique_ptr<VnImage> fromFile(theDoc->loadPhoto(file, fileError));
        std::unique_ptr<VnImage> fromMemory(theDoc->loadPhoto(encoded.constData(), encoded.size(), memoryError));
        EXPECT_FALSE(fileError.isError()) << fileError.getMessage().toStdString();
        EXPECT_FALSE(memoryError.isError()) << memoryError.getMessage().toStdString();
        for (VnImage* image : {fromFile.get(), fromMemory.get()}) {
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(c.width, c.height));
            ASSERT_EQ(image->getChannelNum(), 3);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const int grey = sample16(x, y, 0) >> 8;
                    const QColor expected =
                        c.colour ? QColor(sample16(x, y, 0) >> 8, sample16(x, y, 1) >> 8, sample16(x, y, 2) >> 8)
                                 : QColor(grey, grey, grey);
                    ASSERT_EQ(pixelOf(*image, x, y), expected) << "at " << x << ", " << y;
                }
            }
        }
    }

    // The narrow-image rule holds at every depth: a 1 x 1 16-bit grey image is refused as narrow,
    // not as an image that cannot be converted.
    const QString dot = path("dot16.png");
    ASSERT_TRUE(writeDepthFile(dot, 1, 1, false, true));
    VnAppError error;
    EXPECT_FALSE(request(dot, error));
    EXPECT_EQ(error.getMessage(), "Image too narrow (less than 4 pixels)");
}

TEST_F(DocumentTest, FilesThatCannotHoldTheirPictureAreRefusedFromTheirHeader)
{
    // A load needs no more than this here: a claim that the header check missed would meet
    // FreeImage's allocation and come back as an image or as another error.
    VnPhotoEditor::setAvailableMemoryForLoading(qint64(64) << 20);
    const auto budget = qScopeGuard([] { VnPhotoEditor::setAvailableMemoryForLoading(0); });
    const auto log = qScopeGuard([] { VnAppError::theLogCB = nullptr; });
    VnAppError::theLogCB = collectLog;

    // A JPEG whose frame header is made to declare 3000 x 2000.
    ASSERT_TRUE(writeFile(path("real.jpg"), 5, 3, gradient));
    QByteArray jpegClaim = readAll(path("real.jpg"));
    const qsizetype frame = jpegClaim.indexOf("\xff\xc0");
    ASSERT_GT(frame, 0);
    jpegClaim.replace(frame + 5, 4, QByteArray("\x07\xd0\x0b\xb8", 4));
    const QByteArray wholeTiff = tiff(5, 3, 1, 0, 15, greyPixels(5, 3));

    const struct Case
    {
        const char* name;
        QByteArray file;
    } refused[] = {
        // Cut short: the pixels end before the picture does.
        {"cut.bmp", bitmap24(5, 3, 5, 3).chopped(4)},
        {"cut-runs.bmp", bitmapRuns(5, 3, 5, 3).chopped(6)},
        {"cut.tga", targa(5, 3, 5, 3, false).chopped(4)},
        {"cut-runs.tga", targa(5, 3, 5, 3, true).chopped(2)},
        // A run-length stream whose one packet repeats a pixel once more than the picture has.
        {"runs-past-end.tga", targa(5, 3, 16, 1, true)},
        // 4 x 64 pixels of one colour in two packets that span rows: fewer bytes a row than a
        // pixel has, which the loader cannot read in step.
        {"runs-thinner-than-a-pixel.tga", bytes({'\0', '\0', char(10)}) + QByteArray(9, '\0') + le16(4) + le16(64) +
                                              bytes({char(24), char(0x20)}) + bytes({0xFF, 1, 2, 3, 0xFF, 1, 2, 3})},
        {"cut.tif", wholeTiff.chopped(5)},
        {"strip-past-end.tif", tiff(5, 3, 1, 4000, 15, greyPixels(5, 3))},
        {"deflated-strip-past-end.tif", tiff(5, 3, 8, 4000, 15, greyPixels(5, 3))},
        // A picture of 3000 x 2000 claimed by a few bytes.
        {"claim.bmp", bitmap24(3000, 2000, 5, 3)},
        {"claim-runs.bmp", bitmapRuns(3000, 2000, 5, 3).chopped(2)},
        {"claim.tga", targa(3000, 2000, 5, 3, false)},
        {"claim-runs.tga", targa(3000, 2000, 5, 3, true)},
        {"claim.tif", tiff(3000, 2000, 1, 0, 6000000, greyPixels(5, 3))},
        {"claim-deflated.tif", tiff(3000, 2000, 8, 0, 15, greyPixels(5, 3))},
        {"claim-packbits.tif", tiff(3000, 2000, 32773, 0, 15, greyPixels(5, 3))},
        {"claim.png", headerOnlyPng(3000, 2000, 8, 2)},
        {"claim.jpg", jpegClaim},
    };
    install(makeImage(6, 4, Qt::darkCyan));
    VnImage* image = kd()->getImage();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(file, c.file));

        theLog.clear();
        VnAppError error;
        EXPECT_FALSE(request(file, error));
        EXPECT_EQ(error.getMessage(), "File read error");
        EXPECT_EQ(kd()->getImage(), image);
        VnAppError fromMemory;
        EXPECT_EQ(theDoc->loadPhoto(c.file.constData(), c.file.size(), fromMemory), nullptr);
        EXPECT_EQ(fromMemory.getMessage(), "File read error");
        // Refused from the header and the length, before FreeImage saw the pixels.
        EXPECT_EQ(theLog.filter("Image data cut short").size(), 2) << theLog.join('\n').toStdString();
    }

    // The same files whole load with their pixels.
    const struct Whole
    {
        const char* name;
        QByteArray file;
        std::function<QColor(int, int)> pixel;
    } whole[] = {
        {"whole.bmp", bitmap24(5, 3, 5, 3), tint},
        // The stream's first row is the picture's bottom row.
        {"whole-runs.bmp", bitmapRuns(5, 3, 5, 3),
         [](int, int y) { return QColor(60 * (2 - y), 60 * (2 - y), 60 * (2 - y)); }},
        {"whole.tga", targa(5, 3, 5, 3, false), tint},
        {"whole-runs.tga", targa(5, 3, 5, 3, true), [](int, int y) { return tint(0, y); }},
        {"whole.tif", wholeTiff, [](int x, int y) { return QColor(greyAt(x, y), greyAt(x, y), greyAt(x, y)); }},
    };
    for (const Whole& c : whole) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(file, c.file));
        VnAppError error;
        std::unique_ptr<VnImage> fromFile(theDoc->loadPhoto(file, error));
        std::unique_ptr<VnImage> fromMemory(theDoc->loadPhoto(c.file.constData(), c.file.size(), error));
        EXPECT_FALSE(error.isError()) << error.getMessage().toStdString();
        for (VnImage* loaded : {fromFile.get(), fromMemory.get()}) {
            ASSERT_NE(loaded, nullptr);
            ASSERT_EQ(QSize(loaded->getWidth(), loaded->getHeight()), QSize(5, 3));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(pixelOf(*loaded, x, y), c.pixel(x, y)) << "at " << x << ", " << y;
        }
    }
}

// A TIFF of one-bit samples in eight channels has no pixel layout the loader knows (it stopped the
// program): it is refused, from a file and from memory, while four such channels still load. The
// TIFF library takes the channel count stored as any integer type, in classic and big TIFFs alike.
TEST_F(DocumentTest, ATiffOfSubByteSamplesInManyChannelsIsRefused)
{
    const auto log = qScopeGuard([] { VnAppError::theLogCB = nullptr; });
    VnAppError::theLogCB = collectLog;
    const struct Case
    {
        const char* name;
        bool big;
        int samplesType; // 1 byte, 3 short, 4 long, 16 long8
    } cases[] = {
        {"short", false, 3}, {"long", false, 4}, {"byte", false, 1}, {"big, short", true, 3}, {"big, long8", true, 16},
    };
    for (const Case& c : cases) {
        for (const int samples : {8, 4}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 channels").arg(c.name).arg(samples).toStdString());
            // 5 x 3 pixels of one bit a sample, uncompressed, in one strip whose bytes are all there.
            const int rowBytes = (5 * samples + 7) / 8;
            const QByteArray strip(rowBytes * 3, char(0x5A));
            const int header = c.big ? 16 : 8;
            const int entrySize = c.big ? 20 : 12;
            const int stripAt = header + (c.big ? 8 : 2) + 7 * entrySize + (c.big ? 8 : 4);
            auto entry = [&](int aTag, int aType, int aValue) {
                const int width = aType == 1 ? 1 : aType == 3 ? 2 : aType == 4 ? 4 : 8;
                QByteArray value = le32(aValue) + le32(0);
                value = value.left(width) + QByteArray((c.big ? 8 : 4) - width, '\0');
                return le16(aTag) + le16(aType) + (c.big ? le32(1) + le32(0) : le32(1)) + value;
            };
            const QByteArray start =
                c.big ? "II" + le16(43) + le16(8) + le16(0) + le32(header) + le32(0) + le32(7) + le32(0)
                      : "II" + le16(42) + le32(header) + le16(7);
            const QByteArray file = start + entry(256, 4, 5) + entry(257, 4, 3) + entry(258, 3, 1) + entry(262, 3, 1) +
                                    entry(273, 4, stripAt) + entry(277, c.samplesType, samples) +
                                    entry(279, 4, int(strip.size())) + (c.big ? le32(0) + le32(0) : le32(0)) + strip;
            const QString name = path(QStringLiteral("bits%1.tif").arg(samples));
            ASSERT_TRUE(writeBytes(name, file));
            theLog.clear();
            VnAppError fromFile;
            VnAppError fromMemory;
            const std::unique_ptr<VnImage> memoryImage(theDoc->loadPhoto(file.constData(), file.size(), fromMemory));
            const bool loadedFromFile = request(name, fromFile);
            if (samples > 4) {
                EXPECT_FALSE(loadedFromFile);
                EXPECT_EQ(memoryImage, nullptr);
                EXPECT_EQ(fromFile.getMessage(), "File read error");
                EXPECT_EQ(fromMemory.getMessage(), "File read error");
                EXPECT_EQ(theLog.filter("pixel layout not supported").size(), 2) << theLog.join('\n').toStdString();
            } else {
                EXPECT_TRUE(loadedFromFile) << fromFile.getMessage().toStdString();
                EXPECT_NE(memoryImage, nullptr) << fromMemory.getMessage().toStdString();
                EXPECT_TRUE(theLog.filter("pixel layout not supported").isEmpty()) << theLog.join('\n').toStdString();
            }
        }
    }
}

// Icons normally come from memory (a camera's picture), but the loader knows one by its bytes in
// a file too: one whose directory or colour rows are cut, or whose picture has a negative size or a
// bit count no icon has, is refused before the loader reads it, and a whole one loads with its
// pixels.
TEST_F(DocumentTest, IconsThatCannotHoldTheirPictureAreRefused)
{
    const auto log = qScopeGuard([] { VnAppError::theLogCB = nullptr; });
    VnAppError::theLogCB = collectLog;
    const QByteArray whole = icon24(5, 3, 5, 3);
    const struct Case
    {
        const char* name;
        QByteArray file;
    } cut[] = {
        // From a file, the loader's header read alone asked for gigabytes.
        {"directory cut inside its first entry", whole.left(15)},
        {"colour rows cut", whole.left(6 + 16 + 40 + 20)},
        {"picture's offset past the end", whole.left(6 + 12) + le32(whole.size()) + whole.mid(6 + 16)},
        // Sizes of the bitmap's information header that the loader does not check.
        {"negative width", whole.left(6 + 16 + 4) + le32(-5) + whole.mid(6 + 16 + 8)},
        {"negative height", whole.left(6 + 16 + 8) + le32(-6) + whole.mid(6 + 16 + 12)},
        // The rows of 33 bits a pixel all there.
        {"33 bits a pixel", whole.left(6 + 16 + 14) + le16(33) + whole.mid(6 + 16 + 16) + QByteArray(64, '\0')},
        // Half a PNG signature: the loader reads the picture as a bitmap of 33 bits a pixel.
        {"half a PNG signature",
         whole.left(6 + 16) + "\x89PNG" + whole.mid(6 + 16 + 4, 10) + le16(33) + whole.mid(6 + 16 + 16)},
    };
    for (const Case& c : cut) {
        SCOPED_TRACE(c.name);
        theLog.clear();
        VnAppError error;
        EXPECT_EQ(theDoc->loadPhoto(c.file.constData(), c.file.size(), error), nullptr);
        EXPECT_EQ(error.getMessage(), "File read error");
        EXPECT_EQ(theLog.filter("Image data cut short").size(), 1) << theLog.join('\n').toStdString();

        const QString file = path("cut.ico");
        ASSERT_TRUE(writeBytes(file, c.file));
        theLog.clear();
        VnAppError fileError;
        EXPECT_EQ(theDoc->loadPhoto(file, fileError), nullptr);
        EXPECT_EQ(fileError.getMessage(), "File read error");
        EXPECT_FALSE(theLog.filter("Image data cut short").isEmpty()) << theLog.join('\n').toStdString();
    }
    VnAppError error;
    const std::unique_ptr<VnImage> loaded(theDoc->loadPhoto(whole.constData(), whole.size(), error));
    ASSERT_NE(loaded, nullptr) << error.getMessage().toStdString();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixelOf(*loaded, x, y), tint(x, y)) << "at " << x << ", " << y;
    }
}

TEST_F(DocumentTest, PicturesAtTheirCodingsBestRatioStillLoad)
{
    // A blank picture compresses as far as its coding goes; the header check must let it through.
    const int width = 1500;
    const int height = 1000;
    FIBITMAP* blank = FreeImage_Allocate(width, height, 24); // black
    ASSERT_NE(blank, nullptr);
    const auto unload = qScopeGuard([blank] { FreeImage_Unload(blank); });
    FIBITMAP* grey = FreeImage_ConvertToGreyscale(blank);
    const auto unloadGrey = qScopeGuard([grey] { FreeImage_Unload(grey); });
    const struct Case
    {
        const char* name;
        FIBITMAP* bitmap;
        int flags;
    } cases[] = {
        {"blank.png", blank, PNG_Z_BEST_COMPRESSION}, {"blank-grey.png", grey, PNG_Z_BEST_COMPRESSION},
        {"deflated.tif", blank, TIFF_DEFLATE},        {"lzw.tif", blank, TIFF_LZW},
        {"packbits.tif", blank, TIFF_PACKBITS},       {"lzw-grey.tif", grey, TIFF_LZW},
        {"blank.jpg", grey, JPEG_QUALITYBAD},         {"runs.tga", blank, TARGA_SAVE_RLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = QFile::encodeName(path(QString::fromLatin1(c.name)));
        ASSERT_TRUE(
            FreeImage_Save(FreeImage_GetFIFFromFilename(file.constData()), c.bitmap, file.constData(), c.flags));
        VnAppError error;
        std::unique_ptr<VnImage> loaded(theDoc->loadPhoto(QFile::decodeName(file), error));
        ASSERT_NE(loaded, nullptr) << error.getMessage().toStdString() << ", " << QFileInfo(file).size() << " bytes";
        EXPECT_EQ(QSize(loaded->getWidth(), loaded->getHeight()), QSize(width, height));
    }
}

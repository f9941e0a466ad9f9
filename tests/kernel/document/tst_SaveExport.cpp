// Saving and exporting the document image: pixels that survive the file, objects drawn into an
// export, the export size limit, files that a failed save must leave alone, and the requests.
#include "DocumentFixture.h"

#include "TestSupport.h"
#include "VnSFKernelCommands.h"

#include <QDir>
#include <QFileInfo>

using namespace DocTest;

namespace {

// Each channel mixes the coordinates differently, so neighbouring pixels differ in all three
// channels and a shifted row shows at once; for example (0,0) gives (13,101,3) and (1,0) gives
// (84,101,3).
QColor pattern(int aX, int aY)
{
    return QColor((71 * aX + 13) % 256, (29 * aY + 101) % 256, (17 * aX * aY + 3) % 256);
}

// Pixels no encoder can pack much: the file is about as large as the image.
QColor noise(int aX, int aY)
{
    // Each coordinate is multiplied by its own odd constant (wrapping modulo 2^32) and the two
    // products are xor-ed; shifts and another multiply then spread every input bit into the low
    // three bytes, which become red, green and blue.
    quint32 h = quint32(aX) * 2654435761u ^ quint32(aY) * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return QColor(int(h & 0xff), int((h >> 8) & 0xff), int((h >> 16) & 0xff));
}

// The store image as a new object of its own, without sending it through the pipeline.
void putImage(VnImage* anImage)
{
    VnSFKernelData::getInstance()->setImage(anImage);
}
} // namespace

// Widths 5 and 7 with three channels give rows of 15 and 21 bytes, which are not multiples of
// four, while 4×3 gives 12; one- and four-channel images check the channel conversions in both
// directions.
TEST_F(DocumentTest, SavedAndExportedPixelsReloadIdenticallyWhateverTheRowPadding)
{
    struct Case
    {
        int width, height, channels;
        const char* suffix;
    } cases[] = {
        {5, 3, 3, "png"}, {7, 2, 3, "png"}, {5, 3, 3, "tif"}, {7, 2, 3, "bmp"},
        {6, 4, 3, "tif"}, {4, 3, 3, "png"}, {5, 3, 1, "png"}, {7, 2, 4, "png"},
    };
    for (const Case& c : cases) {
        const QString name = QStringLiteral("%1x%2x%3.%4").arg(c.width).arg(c.height).arg(c.channels).arg(c.suffix);
        SCOPED_TRACE(name.toStdString());
        putImage(makeImage(c.width, c.height, pattern, c.channels));
        const VnImage& image = *kd()->getImage();
        // Each size is written twice, once through save and once through export, and each file is
        // read back on its own.
        for (bool exported : {false, true}) {
            SCOPED_TRACE(exported ? "export" : "save");
            const QString file = path((exported ? "export-" : "save-") + name);
            ASSERT_TRUE(exported ? theDoc->exportPhoto(file) : theDoc->savePhoto(file));
            VnAppError error;
            // The loaded image belongs to the test; the unique_ptr frees it at the end of each
            // pass.
            std::unique_ptr<VnImage> back(theDoc->loadPhoto(file, error));
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(QSize(back->getWidth(), back->getHeight()), QSize(c.width, c.height));
            // The comparison is against the store image, not against pattern(), so one- and
            // four-channel cases are judged by what the store actually holds.
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(pixelOf(*back, x, y), pixelOf(image, x, y)) << x << "," << y;
        }
    }
}

TEST_F(DocumentTest, ExportShowsWhatTheUserSees)
{
    // Nothing is processed in this test: the segmented image is the test's own.
    kd()->getImageFilterPipe()->EnableMaskProcessing(false);
    install(makeImage(10, 8, kRaw));
    rectTool()->addObject(1, QRect(1, 1, 3, 3), Qt::red, true, "shown");
    rectTool()->addObject(2, QRect(6, 1, 3, 3), Qt::blue, false, "hidden");
    // Yellow differs from kRaw, so a pixel outside both rectangles shows whether the segmented
    // image or the document image was written.
    kd()->setImageSegmented(makeImage(10, 8, Qt::yellow));

    struct Case
    {
        const char* what;
        PreviewStyle style;
        bool exported;
        QColor atShown, atHidden;
    } cases[] = {
        {"plain export", PreviewPlain, true, Qt::red, kRaw},
        {"segmented export", PreviewSegmented, true, Qt::red, Qt::yellow},
        {"overlay export writes the document image", PreviewOverlay, true, Qt::red, kRaw},
        {"save draws nothing in", PreviewSegmented, false, kRaw, kRaw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling redo() directly switches the style without putting an entry on the undo stack.
        CmdChangePreviewSettings(c.style, Qt::green).redo();
        // The case text becomes the file name, with spaces replaced by dashes, so each case writes
        // its own file.
        const QString file = path(QString::fromLatin1(c.what).replace(' ', '-') + ".png");
        ASSERT_TRUE(c.exported ? theDoc->exportPhoto(file) : theDoc->savePhoto(file));
        const QImage written = readFile(file);
        ASSERT_EQ(written.size(), QSize(10, 8));
        EXPECT_EQ(written.pixelColor(2, 2), c.atShown);
        EXPECT_EQ(written.pixelColor(7, 2), c.atHidden);
        // (9,7) lies outside both rectangles: only a segmented export writes yellow there; every
        // other case writes the document image.
        EXPECT_EQ(written.pixelColor(9, 7), c.style == PreviewSegmented && c.exported ? QColor(Qt::yellow) : kRaw);
    }
    kd()->getImageFilterPipe()->EnableMaskProcessing(true);
}

// 2,000 pixels × 3 channels gives 6,000 bytes a row, and × 10,000 rows gives 60,000,000 bytes,
// which is over the 50,000,000 in the test's name. Export must warn and write nothing; save must
// write without asking.
TEST_F(DocumentTest, ExportOfMoreThanFiftyMillionBytesIsRefusedSaveIsNot)
{
    ScriptedPrompt prompt;
    // 10,000 rows of 6,000 bytes.
    putImage(new VnImage(2000, 10000, 3, nullptr, 4));
    // The arguments go blue, green, red, as in the frame tests, so this fills the image red.
    kd()->getImage()->fillColor(0, 0, 255, true);
    const QString exported = path("big-export.png");
    EXPECT_FALSE(theDoc->exportPhoto(exported));
    EXPECT_EQ(prompt.theAsked, QStringList{"Warning|The image is too big for export or print."});
    EXPECT_FALSE(QFileInfo::exists(exported));

    const QString saved = path("big-save.bmp");
    EXPECT_TRUE(theDoc->savePhoto(saved));
    // The count is still one: the save added no question of its own.
    EXPECT_EQ(prompt.theAsked.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(saved));
}

TEST_F(DocumentTest, FailedSaveLeavesTheUsersFileAsItWas)
{
    const QString file = path("photo.jpg");
    ASSERT_TRUE(writeFile(file, 6, 4, pattern));
    const QByteArray original = fileBytes(file);
    ASSERT_FALSE(original.isEmpty());
    // The media info points at the user's file and the image is marked saved, so the save replaces
    // an existing file and the test can watch the saved flag drop.
    kd()->setMediaInfo(VnMediaInfo(QSize(6, 4), 1, 25.0, 24, file, VnMediaInfo::PF_RGB2));
    kd()->setSavedState(true);

    // JPEG takes no four-channel pixels: FreeImage refuses to write them.
    putImage(makeImage(6, 4, pattern, 4));
    VnAppError cause;
    EXPECT_FALSE(theDoc->savePhoto(file, &cause));
    EXPECT_EQ(cause.getMessage(), "This image cannot be written as JPEG");
    // A failed save clears the saved flag, so leaving the program still asks first.
    EXPECT_FALSE(kd()->isSavedState());
    EXPECT_EQ(fileBytes(file), original);
    // Only the original file remains in the folder, so whatever the save wrote on the way was
    // removed.
    EXPECT_EQ(QDir(theDir.path()).entryList(QDir::Files), QStringList{"photo.jpg"}) << "no temporary file is left";

    // A save that succeeds replaces the file.
    putImage(makeImage(6, 4, Qt::white));
    EXPECT_TRUE(theDoc->savePhoto(file));
    EXPECT_TRUE(kd()->isSavedState());
    EXPECT_NE(fileBytes(file), original);
    EXPECT_EQ(readFile(file).pixelColor(3, 2), QColor(Qt::white));
    EXPECT_EQ(QDir(theDir.path()).entryList(QDir::Files), QStringList{"photo.jpg"});
}

// A disk that fills up during the save: the request fails with the reason, the user's file stays as
// it was, and the image still counts as unsaved, so that leaving the program asks first.
TEST_F(DocumentTest, ASaveOnAFullDiskFailsAndLeavesTheOldFileWhole)
{
    constexpr int kLimit = 2048;
    // Noise packs poorly, so for each suffix the new file is larger than the limit and the write
    // fails partway through.
    putImage(makeImage(64, 48, noise));
    for (const char* suffix : {"png", "tif", "jpg"}) {
        SCOPED_TRACE(suffix);
        const QString file = path(QStringLiteral("full.") + QLatin1String(suffix));
        ASSERT_TRUE(writeFile(file, 6, 4, pattern));
        const QByteArray original = fileBytes(file);
        const QString probe = path(QStringLiteral("probe.") + QLatin1String(suffix));
        // The probe is saved with no limit in force, to prove that this format's file really
        // exceeds kLimit; it is then removed so it cannot count as a leftover.
        ASSERT_TRUE(theDoc->savePhoto(probe));
        ASSERT_GT(QFileInfo(probe).size(), kLimit) << "the new file must not fit";
        QFile::remove(probe);
        // The flag is set again on each pass, so each format must clear it on its own failure.
        kd()->setSavedState(true);

        bool handled = false;
        VnAppError error;
        {
            // The limit holds only inside this block; it is lifted before the checks below read
            // the files back.
            const TestSupport::FileSizeLimit limit(kLimit);
            center()->emitSignalMediaSaveRequest(file, handled, error);
        }
        EXPECT_TRUE(handled);
        EXPECT_EQ(error.getMessage(), "Image format not supported or file save error");
        // errMsg(false, true) carries the system's own reason as well as the record's message.
        EXPECT_TRUE(error.errMsg(false, true).contains("File too large")) << error.errMsg(false, true).toStdString();
        EXPECT_EQ(fileBytes(file), original);
        EXPECT_FALSE(kd()->isSavedState());
        QFile::remove(file);
    }
    // QDir::Hidden is included, so a temporary file whose name starts with a dot would also be
    // found.
    EXPECT_TRUE(QDir(theDir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary file is left";
}

TEST_F(DocumentTest, SaveWritesTheWholeImageAndFollowsStillImagesOnly)
{
    putImage(makeImage(8, 6, pattern));
    // The region of interest covers only 3×3 pixels, yet every case expects an 8×6 file.
    ASSERT_TRUE(kd()->getImage()->setQRoi(QRect(2, 2, 3, 3)));

    struct Case
    {
        const char* media; // empty: a picture from no file (captured, composed)
        bool followed;
    } cases[] = {{"still.png", true}, {"clip.avi", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        // An empty media string stands for a picture with no file; its media info is set directly
        // with an empty path.
        if (*c.media)
            ASSERT_NO_FATAL_FAILURE(setMediaFile(c.media, QSize(8, 6)));
        else
            kd()->setMediaInfo(VnMediaInfo(QSize(8, 6), 1, 25.0, 24, QString(), VnMediaInfo::PF_RGB2));
        const QString file = path(QStringLiteral("saved-from-%1.png").arg(c.media));
        ASSERT_TRUE(theDoc->savePhoto(file));
        EXPECT_EQ(readFile(file).size(), QSize(8, 6)) << "the region of interest does not limit a save";
        // After the save, the media path names the new file for a still image or a picture from no
        // file, but it keeps the clip's name.
        EXPECT_EQ(QFileInfo(kd()->getMediaInfo().getMediaFilePath()).fileName(),
                  c.followed ? QFileInfo(file).fileName() : QString::fromLatin1(c.media));
    }
}

TEST_F(DocumentTest, SaveAndExportRequestsAnswerForKnownFormatsOnly)
{
    putImage(makeImage(6, 4, kRaw));
    struct Case
    {
        const char* file;
        bool exported;
        bool handled;
        const char* operation; // of the error record; empty: none
    } cases[] = {
        {"ok.png", false, true, ""},
        {"ok-export.tif", true, true, ""},
        {"unknown.xyz", false, false, ""},
        {"unknown.xyz", true, false, ""},
        {"missing-folder/a.png", false, true, "slotMediaSaveRequest()"},
        {"missing-folder/a.png", true, true, "slotMediaExportRequest()"},
    };
    // What went wrong is said as the record's cause.
    const QString missing = QStringLiteral("Cannot create a file in \"%1\": No such file or directory")
                                .arg(QDir::toNativeSeparators(path("missing-folder")));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.exported ? " export" : " save"));
        bool handled = false;
        VnAppError error;
        if (c.exported)
            center()->emitSignalMediaExportRequest(path(c.file), handled, error);
        else
            center()->emitSignalMediaSaveRequest(path(c.file), handled, error);
        EXPECT_EQ(handled, c.handled);
        // An unknown suffix leaves the request unhandled and the record empty; only the missing
        // folder fills it, naming the slot that failed.
        EXPECT_EQ(error.getOperation(), QString::fromLatin1(c.operation));
        if (*c.operation) {
            EXPECT_EQ(error.getMessage(), "Image format not supported or file save error");
            EXPECT_EQ(error.getWhere().contains("VnPhotoEditor"), true);
            ASSERT_NE(error.getCause(), nullptr);
            EXPECT_EQ(error.getCause()->getMessage(), missing);
        } else if (c.handled) {
            // A handled request with no error must have written the file.
            EXPECT_TRUE(QFileInfo::exists(path(c.file)));
        }
    }
}

// The ND2 reader's requests: which files it answers, its failures, a single picture becoming the
// document's image, and the file's calibration.
#include "NodricTestSupport.h"

#include "VnSFKernelCommands.h"

using namespace NodricTest;

namespace {

// Adds to NodricFixture the command texts on the undo stack, used by the calibration checks.
class Nd2ReaderTest : public NodricFixture
{
protected:
    // The texts of the commands on the undo stack, oldest first.
    QStringList commands() const
    {
        QStringList texts;
        for (int i = 0; i < theStack.count(); ++i)
            texts << theStack.command(i)->text();
        return texts;
    }
};

// A one-picture file of 8-bit colour, pure red.
FileSpec redPicture(uint32_t aWidth = 5, uint32_t aHeight = 3)
{
    FileSpec spec;
    spec.theWidth = aWidth;
    spec.theHeight = aHeight;
    spec.theComponents = 3;
    // Component 0 is 255 and the others are 0. The document stores blue, green, red, so the
    // expected pixel is {0, 0, 255}.
    spec.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t c) { return c == 0 ? 255u : 0u; };
    return spec;
}

} // namespace

// The reader appends nd2 to the Images list, creating that entry when it is missing and leaving
// other entries alone.
TEST_F(Nd2ReaderTest, ExtensionQueryAddsNd2ToTheImagesEntry)
{
    QMap<QString, QStringList> none;
    theReader->slotGetSupportedExtensions(none);
    EXPECT_EQ(none, (QMap<QString, QStringList>{{"Images", {"nd2"}}}));

    QMap<QString, QStringList> some{{"Images", {"jpg"}}, {"Video", {"avi"}}};
    theReader->slotGetSupportedExtensions(some);
    EXPECT_EQ(some, (QMap<QString, QStringList>{{"Images", {"jpg", "nd2"}}, {"Video", {"avi"}}}));

    // Through the signal centre, beside the document's own image types.
    QMap<QString, QStringList> asked;
    // Asked through the signal centre, the answer also holds other image types such as tif, so the
    // reader must add to the list, not replace it.
    center()->emitSignalGetLoadExtensions(asked);
    EXPECT_TRUE(asked.value("Images").contains("nd2"));
    EXPECT_TRUE(asked.value("Images").contains("tif"));
}

// Only a complete suffix of nd2, in any letter case, is answered, so "sample.run.nd2" and
// "sample.nd2.bak" are left alone. A request that arrives already marked handled is passed by,
// with the flag left true and the document unchanged.
TEST_F(Nd2ReaderTest, RequestsAreAnsweredByTheCompleteSuffixInAnyLetterCase)
{
    struct Case
    {
        const char* theName;
        bool theAlreadyHandled;
        bool theLoaded; // the picture became the document's image
    } cases[] = {
        {"sample.nd2", false, true},      {"sample.ND2", false, true},      {"sample.Nd2", false, true},
        {"sample.run.nd2", false, false}, {"sample.nd2.bak", false, false}, {"sample.nd2", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        const QString file = writeNd2(redPicture(), c.theName);
        // A fresh 4 by 4 white image per case gives the pointer and the frame size that an
        // unanswered request must leave in place.
        install(DocTest::makeImage(4, 4, Qt::white));
        const VnImage* before = kd()->getImage();
        VnAppError error;
        const bool handled = request(file, error, c.theAlreadyHandled);
        // The flag is true when the reader loaded the picture or when it came in already true.
        EXPECT_EQ(handled, c.theLoaded || c.theAlreadyHandled);
        EXPECT_FALSE(error.isError()) << error.errMsg(false, false).toStdString();
        EXPECT_EQ(kd()->getImage() != before, c.theLoaded);
        EXPECT_EQ(kd()->getMediaInfo().getFrameSize(), c.theLoaded ? QSize(5, 3) : QSize(4, 4));
    }
}

// Every failure must still be reported as handled. The message names the step and the cause, and
// the operation is slotMediaLoadRequest(). The open-file count must return to its start, the image
// and frame size stay unchanged, no command is pushed, and the saved state is not set.
TEST_F(Nd2ReaderTest, FailuresAreReportedAsHandledWithTheFileClosedAndTheDocumentUntouched)
{
    const Bytes damaged{11, 5, 'x'}; // a level item cut short
    FileSpec plain = redPicture();
    FileSpec twoLoops = plain;
    twoLoops.theLoops = {2, 3};
    FileSpec twoComponentsOnePlane = plain;
    twoComponentsOnePlane.theComponents = 2;
    twoComponentsOnePlane.thePlanes = {{0xFF0000, u"a"}};
    FileSpec fiveComponents = plain;
    fiveComponents.theComponents = 5;
    FileSpec thirtyTwoBits = plain;
    thirtyTwoBits.theComponents = 1;
    thirtyTwoBits.theBitsInMemory = 32;
    FileSpec versionTwo = plain;
    versionTwo.theVersion = "Ver2.0";
    FileSpec compressed = plain;
    compressed.theCompression = 0;
    // The complete file of the plain spec, cut short by 20 bytes for the truncation case.
    const Bytes whole = Nd2Writer::write(plain);
    const Bytes jpeg2000 = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0x14};

    // Each refusal says what could not be read and why the reader refused it.
    struct Case
    {
        const char* theLabel;
        FileSpec theSpec;
        std::map<std::string, Bytes> theReplaced;
        const char* theMessage;
        bool theMissing = false; // no file at all
        Bytes theBytes = {};     // the file's bytes as they are, instead of the file described above
    } cases[] = {
        {"no file", plain, {}, "File read error: The file cannot be opened.", true},
        {"no ND2 file", plain, {}, "File read error: The file is not an ND2 file.", false, Bytes(64, 'x')},
        {"JPEG 2000 file",
         plain,
         {},
         "File read error: ND2 files based on JPEG 2000 are not supported.",
         false,
         jpeg2000},
        {"container of version 2", versionTwo, {}, "File read error: The ND2 file version is not supported."},
        {"cut short",
         plain,
         {},
         "File read error: The ND2 file is truncated.",
         false,
         Bytes(whole.begin(), whole.end() - 20)},
        {"compressed pictures", compressed, {}, "Cannot read file attributes: Compressed ND2 data are not supported."},
        {"compressed metadata",
         plain,
         {{"ImageMetadataSeqLV|0!", Nd2Writer::LiteWriter().item(76, u"", {1, 2, 3}).data()}},
         "Cannot read ND2 metadata: Compressed ND2 data are not supported."},
        {"attributes",
         plain,
         {{"ImageAttributesLV!", damaged}},
         "Cannot read file attributes: The metadata of the ND2 file are damaged."},
        {"metadata",
         plain,
         {{"ImageMetadataSeqLV|0!", damaged}},
         "Cannot read ND2 metadata: The metadata of the ND2 file are damaged."},
        {"text information",
         plain,
         {{"ImageTextInfoLV!", damaged}},
         "Cannot read ND2 description: The metadata of the ND2 file are damaged."},
        {"experiment",
         plain,
         {{"ImageMetadataLV!", damaged}},
         "Cannot read ND2 experiment info: The metadata of the ND2 file are damaged."},
        {"two loops", twoLoops, {}, "Unsupported multi-level data."},
        {"two components, one plane", twoComponentsOnePlane, {}, "Unrecognized image format"},
        {"five components", fiveComponents, {}, "Unrecognized image format"},
        {"32-bit components", thirtyTwoBits, {}, "Unrecognized image format"},
        {"picture missing", plain, {{"ImageDataSeq|0!", Bytes{}}}, "Image read error"},
    };
    install(DocTest::makeImage(4, 4, Qt::white));
    const VnImage* before = kd()->getImage();
    // The count of open files before any case; each case must end at the same count, so a refused
    // file has been closed.
    const int openBefore = Lim_OpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theLabel);
        // For the missing file only the path is built. For the byte cases, the written file is
        // then overwritten with those bytes.
        QString file = c.theMissing ? path("missing.nd2") : writeNd2(c.theSpec, "bad.nd2", c.theReplaced);
        if (!c.theBytes.empty())
            ASSERT_TRUE(Nd2Writer::save(QFile::encodeName(file).toStdString(), c.theBytes));
        // Stack and saved state are reset per case, so any command pushed or saved state set by
        // this request would show.
        theStack.clear();
        kd()->setSavedState(false);
        VnAppError error;
        EXPECT_TRUE(request(file, error));
        EXPECT_EQ(error.getMessage(), c.theMessage);
        EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
        EXPECT_EQ(error.getOperation(), "slotMediaLoadRequest()");
        EXPECT_EQ(Lim_OpenFileCount(), openBefore);
        EXPECT_EQ(kd()->getImage(), before);
        EXPECT_EQ(kd()->getMediaInfo().getFrameSize(), QSize(4, 4));
        EXPECT_EQ(theStack.count(), 0) << "no calibration command";
        EXPECT_FALSE(kd()->isSavedState());
    }
}

// Each picture becomes a 5 by 3 three-channel image, recorded as one frame at 25 fps with 24 bits
// per pixel. A green plane moves one component of 200 into the green byte, a fourth component is
// dropped, and 4095 of 12 bits becomes 255.
TEST_F(Nd2ReaderTest, PicturesBecomeThreeChannelDocumentImages)
{
    FileSpec red = redPicture();
    FileSpec grey = redPicture();
    grey.theComponents = 1;
    grey.thePlanes = {{0x00FF00, u"green"}};
    grey.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t) { return 200u; };
    FileSpec four = redPicture();
    four.theComponents = 4;
    four.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t c) { return c == 0 ? 255u : c == 3 ? 9u : 0u; };
    FileSpec twelveBits = redPicture();
    twelveBits.theBitsInMemory = 16;
    twelveBits.theBitsSignificant = 12;
    twelveBits.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t c) { return c == 0 ? 4095u : 0u; };

    struct Case
    {
        const char* theLabel;
        FileSpec theSpec;
        std::array<int, 3> theBytes; // pixel (0, 0) in document order: blue, green, red
    } cases[] = {
        {"pure red", red, {0, 0, 255}},
        {"one component through its green plane", grey, {0, 200, 0}},
        {"four components", four, {0, 0, 255}},
        {"12 of 16 bits", twelveBits, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theLabel);
        const QString file = writeNd2(c.theSpec, "picture.nd2");
        VnAppError error;
        ASSERT_TRUE(request(file, error));
        ASSERT_FALSE(error.isError()) << error.errMsg(false, false).toStdString();
        const VnImage* image = kd()->getImage();
        ASSERT_TRUE(image && !image->isNull());
        EXPECT_EQ(image->getChannelNum(), 3);
        EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(5, 3));
        EXPECT_EQ(bytesAt(*image, 0, 0), c.theBytes);
        // The last pixel of the last row is checked as well, so rows after the first are shown to
        // be converted too.
        EXPECT_EQ(bytesAt(*image, 4, 2), c.theBytes);
        const VnMediaInfo& info = kd()->getMediaInfo();
        EXPECT_EQ(info.getFrameSize(), QSize(5, 3));
        EXPECT_EQ(info.getFrameCount(), 1);
        EXPECT_EQ(info.getFps(), 25.0);
        EXPECT_EQ(info.getBPP(), 24);
        EXPECT_EQ(info.getMediaFilePath(), QFileInfo(file).absoluteFilePath());
        EXPECT_EQ(info.getPixelFormat(), VnMediaInfo::PF_RGB2);
    }
}

// The file's calibration must be created and made current before the new media is announced, while
// the old 4-pixel-wide image is still the document's. The picture must pass once through the
// processing chain. 5 pixels at 0.5 micrometres give a scale of 2.5.
TEST_F(Nd2ReaderTest, PictureIsInstalledInOrderAndGoesOnceThroughTheChain)
{
    FileSpec spec = redPicture();
    spec.theCalibration = 0.5;
    spec.theObjective = u"Plan 10x";
    const QString file = writeNd2(spec);

    // A listener that cleans up itself spares the document its clean state (which clears the
    // document's undo stack); without one the document cleans up.
    for (const bool listenerCleans : {false, true}) {
        SCOPED_TRACE(listenerCleans ? "a listener cleaned up" : "no listener cleaned up");
        install(DocTest::makeImage(4, 4, Qt::white));
        theStack.push(new CmdRemoveCalibration("Plan 10x"));
        QUndoStack documentStack;
        // A separate document stack shows whether the document cleaned up: it is empty without a
        // cleaning listener and keeps its one command with one. The fixture's stack is put back
        // before this local stack goes out of scope.
        theDoc->setUndoStack(&documentStack);
        documentStack.push(new CmdCurrentCalibration(QString()));
        kd()->setSavedState(false);
        auto cleaner = QObject::connect(center(), &VnSFSignalCenter::signalNewMediaReady,
                                        [listenerCleans](const VnMediaInfo&, bool& aCleanedUp) {
                                            if (listenerCleans)
                                                aCleanedUp = true;
                                        });
        QStringList seenAtNewMedia;
        // Records, at the moment the new media is announced, the current calibration and the width
        // of the installed image.
        auto probe = QObject::connect(center(), &VnSFSignalCenter::signalNewMediaReady, [&] {
            seenAtNewMedia << kd()->getCurrentCalibName()
                           << QString::number(kd()->getImage() ? kd()->getImage()->getWidth() : -1);
        });
        KernelFixtures::SignalRecorder recorder(center());
        QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);

        VnAppError error;
        ASSERT_TRUE(request(file, error));
        QObject::disconnect(cleaner);
        QObject::disconnect(probe);
        theDoc->setUndoStack(&theStack);

        QStringList order;
        // Keeps the first occurrence of each of the four signals, in the order they were emitted.
        for (const QString& name : recorder.takeBareNames()) {
            if (!order.contains(name) && QStringList({"signalCalibrationCreated", "signalCalibrationCurrent",
                                                      "signalNewMediaReady", "signalMediaLoaded"})
                                             .contains(name))
                order << name;
        }
        // The calibration comes first; the new media is announced before the old image goes.
        EXPECT_EQ(order, QStringList({"signalCalibrationCreated", "signalCalibrationCurrent", "signalNewMediaReady",
                                      "signalMediaLoaded"}));
        EXPECT_EQ(seenAtNewMedia, QStringList({"Plan 10x", "4"}));
        EXPECT_EQ(documentStack.count(), listenerCleans ? 1 : 0);
        EXPECT_TRUE(kd()->isSavedState());
        // Waits for the first processed frame, then 100 ms more, so that a second frame would be
        // counted.
        EXPECT_TRUE(waitFor(processed, 1));
        QTest::qWait(100);
        EXPECT_EQ(processed.count(), 1) << "the picture goes once through the chain";
        EXPECT_EQ(kd()->getCalibrations().value("Plan 10x"), VnCalibData(2.5, QString::fromUtf8("µm"), 0.0));
    }
}

// The steps run in order on one document and build on each other. The scale is 100 pixels times
// the microns per pixel, so 0.5 gives 50 and 0.3 gives 30. Zero, or a width that overflows, only
// selects no calibration. Without an objective, new values get "No name", then "No name1" and "No
// name2", while the same values as the current "No name" keep it.
TEST_F(Nd2ReaderTest, CalibrationFollowsTheObjectiveWithFreeNamesForOtherValues)
{
    const QString create = "Create calibration";
    const QString select = "Select calibration";
    const QString um = QString::fromUtf8("µm");
    struct Step
    {
        const char* theLabel;
        double theMicrons; // per pixel
        std::u16string theObjective;
        QStringList theCommands;
        const char* theCurrent;
        QMap<QString, VnCalibData> theCalibrations; // afterwards
    } steps[] = {
        {"uncalibrated", 0.0, u"Plan 10x", {select}, "", {}},
        // A pixel size so large that the picture's width overflows: no calibration either.
        {"width beyond any scale", 1e307, u"Plan 10x", {select}, "", {}},
        {"objective", 0.5, u"Plan 10x", {create, select}, "Plan 10x", {{"Plan 10x", {50.0, um}}}},
        {"same again, current", 0.5, u"Plan 10x", {create, select}, "Plan 10x", {{"Plan 10x", {50.0, um}}}},
        {"no name", 0.25, u"", {create, select}, "No name", {{"Plan 10x", {50.0, um}}, {"No name", {25.0, um}}}},
        {"same values as current No name",
         0.25,
         u"",
         {create, select},
         "No name",
         {{"Plan 10x", {50.0, um}}, {"No name", {25.0, um}}}},
        {"re-selected",
         0.5,
         u"Plan 10x",
         {select, create, select},
         "Plan 10x",
         {{"Plan 10x", {50.0, um}}, {"No name", {25.0, um}}}},
        {"other scale",
         0.3,
         u"",
         {create, select},
         "No name1",
         {{"Plan 10x", {50.0, um}}, {"No name", {25.0, um}}, {"No name1", {30.0, um}}}},
        {"another scale",
         0.4,
         u"",
         {create, select},
         "No name2",
         {{"Plan 10x", {50.0, um}}, {"No name", {25.0, um}}, {"No name1", {30.0, um}}, {"No name2", {40.0, um}}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.theLabel);
        LimMetadataDesc metadata;
        metadata.theCalibration = step.theMicrons;
        metadata.theObjectiveName = step.theObjective;
        // Clearing the stack per step makes commands() list only this step's commands; the
        // calibrations themselves stay.
        theStack.clear();
        theReader->applyCalibration(100, metadata);
        EXPECT_EQ(commands(), step.theCommands);
        EXPECT_EQ(kd()->getCurrentCalibName(), step.theCurrent);
        EXPECT_EQ(kd()->getCalibrations(), step.theCalibrations);
    }
    // Each step can be undone: the last one takes its calibration and selection back.
    theStack.undo();
    theStack.undo();
    EXPECT_EQ(kd()->getCurrentCalibName(), "No name1");
    EXPECT_FALSE(kd()->getCalibrations().contains("No name2"));
}

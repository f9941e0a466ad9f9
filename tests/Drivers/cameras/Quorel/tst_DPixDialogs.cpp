// The two dialogs through their real widgets: "Filter settings" takes its ranges and values from
// the camera, writes every change at once with the flag words, hands the camera's values over on
// OK and writes back the old ones on Cancel; "Output settings" lists each model's resolutions and
// subsampling, falls back to no subsampling for regions of interest, places and drags the field,
// writes the format on OK and leaves everything on Cancel.
#include "QuorelTestSupport.h"

#include "DPixLiveViewThread.h"
#include "DpcamSimulation.h"
#include "VnDPixDevice.h"
#include "VnSfGuiDPixLevels.h"
#include "VnSfGuiDPixOutput.h"
#include "VnSfGuiDPixPreview.h"

#include <QTest>

#include <chrono>
#include <cstring>
#include <thread>

using namespace QuorelTest;

namespace {
class DPixDialogs : public DriverTest
{
protected:
    quint32 flags(quint32 aNumber) const
    {
        float value = 0.0f;
        quint32 word = 0;
        DpcamGetProperty(theDriver->getCameraHandle(), aNumber, &value, &word);
        return word;
    }
    // Runs the filter dialog, doing anAction in it.
    void runLevels(const std::function<void(VnSfGuiDPixLevels*)>& anAction)
    {
        whenModal<VnSfGuiDPixLevels>(anAction);
        ASSERT_TRUE(theDriver->execFilterPropertyDialog(theCamera, nullptr));
    }
    // Runs the output dialog, doing anAction in it. The picture of the whole sensor is a frame of
    // several megapixels: only aPicture asks the camera for it, else the grab fails at once and the
    // preview is empty.
    void runOutput(const std::function<void(VnSfGuiDPixOutput*)>& anAction, bool aPicture = false)
    {
        whenModal<VnSfGuiDPixOutput>(anAction);
        std::thread exposer;
        if (aPicture && theDriver->isLive()) {
            // The frame for the dialog is exposed once live view is held, or the live view
            // would take it.
            DPixLiveViewThread* live = theDriver->liveViewThread();
            exposer = std::thread([live] {
                while (live->isLocked())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                world().pump(1);
            });
        } else if (aPicture) {
            exposeAhead();
        } else {
            world().injectFault(QStringLiteral("dpcam.bitmap"));
        }
        EXPECT_TRUE(theDriver->execCapturePropertyDialog(theCamera, nullptr));
        if (exposer.joinable())
            exposer.join();
    }
    static QStringList items(const QComboBox* aBox)
    {
        QStringList list;
        for (int i = 0; i < aBox->count(); ++i)
            list << aBox->itemText(i);
        return list;
    }
    // Chooses an entry as the user does.
    static void choose(QComboBox* aBox, int anEntry)
    {
        aBox->setCurrentIndex(anEntry);
        emit aBox->activated(anEntry);
    }
};
} // namespace

TEST_F(DPixDialogs, LevelsRangesComeFromTheCamera)
{
    struct Case
    {
        const char* what;
        QByteArray ranges;
        int roughMax, spinMin, spinMax, gainMin, gainMax, redMin, redMax, saturationMax;
        double scale;
    };
    const Case cases[] = {
        {"large", R"("ranges": {"20": [1, 5000]})", 20, 1, 2000, 1, 16, 25, 800, 100, 100.0},
        {"small", R"("ranges": {"20": [1, 150], "40": [1, 8], "41": [0.5, 4]})", 15, 1, 150, 1, 8, 50, 400, 100, 10.0},
        {"unknown", R"("ranges": {"20": null, "3": null, "40": null, "41": null})", 20, 0, 2000, 2, 16, 100, 800, 100,
         100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(camera(12688, c.ranges));
        activate();
        VnSfGuiDPixLevels dialog(theDriver->getCameraHandle(), false);
        EXPECT_EQ(dialog.theSlExposure->minimum(), 0);
        EXPECT_EQ(dialog.theSlExposure->maximum(), c.roughMax);
        EXPECT_EQ(dialog.theSbExposure->minimum(), c.spinMin);
        EXPECT_EQ(dialog.theSbExposure->maximum(), c.spinMax);
        EXPECT_EQ(dialog.theTwExposure->maximum(), c.spinMax);
        EXPECT_EQ(dialog.theSlGain->minimum(), c.gainMin);
        EXPECT_EQ(dialog.theSlGain->maximum(), c.gainMax);
        EXPECT_EQ(dialog.theSlRGain->minimum(), c.redMin);
        EXPECT_EQ(dialog.theSlRGain->maximum(), c.redMax);
        EXPECT_EQ(dialog.theSlSaturation->maximum(), c.saturationMax);
        EXPECT_EQ(dialog.theSlGamma->maximum(), 200);
        EXPECT_DOUBLE_EQ(dialog.getExposureScale(), c.scale);
        EXPECT_EQ(dialog.theSbExposure->value(), 20) << "the camera's exposure";
        EXPECT_EQ(dialog.theSlGamma->value(), 100);
        theDriver->activateDevice(theCamera, false);
    }
}

TEST_F(DPixDialogs, LevelsWriteAtOnceWithTheirFlagWords)
{
    activate();
    VnSfGuiDPixLevels dialog(theDriver->getCameraHandle(), false);
    dialog.theSlExposure->setValue(3);
    EXPECT_FLOAT_EQ(property(DpcamExposure), 300.0f);
    EXPECT_EQ(dialog.theSbExposure->value(), 300);
    EXPECT_EQ(flags(DpcamExposure), DpcamFlagManual);
    dialog.theSlExposure->setValue(0);
    EXPECT_FLOAT_EQ(property(DpcamExposure), 1.0f) << "the rough slider at 0 is 1 ms, not 0";

    dialog.theSbExposure->setValue(40);
    dialog.theChBAutoExp->click();
    EXPECT_TRUE(flags(DpcamExposure) & DpcamFlagAuto);
    EXPECT_FALSE(dialog.theSbExposure->isEnabled());
    EXPECT_FALSE(dialog.theSlExposure->isEnabled());
    EXPECT_FALSE(dialog.theTwExposure->isEnabled());
    EXPECT_EQ(dialog.theSbExposure->value(), 40) << "the camera's exposure shown";
    dialog.theChBAutoExp->click();
    EXPECT_EQ(flags(DpcamExposure), DpcamFlagManual);
    EXPECT_FLOAT_EQ(property(DpcamExposure), 40.0f) << "the spin box's value";
    EXPECT_TRUE(dialog.theSbExposure->isEnabled());

    const std::tuple<QSlider*, quint32, int, float> sliders[] = {
        {dialog.theSlGamma, DpcamGamma, 150, 1.5f},     {dialog.theSlSaturation, DpcamSaturation, 70, 0.7f},
        {dialog.theSlGain, DpcamGain, 4, 4.0f},         {dialog.theSlRGain, DpcamRedGain, 300, 3.0f},
        {dialog.theSlGGain, DpcamGreenGain, 200, 2.0f}, {dialog.theSlBGain, DpcamBlueGain, 120, 1.2f}};
    for (const auto& [slider, number, value, expected] : sliders) {
        slider->setValue(value);
        EXPECT_FLOAT_EQ(property(number), expected) << number;
        EXPECT_EQ(flags(number), DpcamFlagManual) << number;
    }
}

TEST_F(DPixDialogs, LevelsOkHandsTheCameraValuesToTheDriver)
{
    configure(camera(12688), R"({"kind": "solid", "colour": [1, 0.5, 0.25]})");
    activate();
    runLevels([](VnSfGuiDPixLevels* aDialog) {
        aDialog->theSlGamma->setValue(150);
        aDialog->thePBAutoWB->click();
        aDialog->thePbOk->click();
    });
    EXPECT_FLOAT_EQ(theDriver->settings().gamma, 1.5f);
    EXPECT_FLOAT_EQ(theDriver->settings().redGain, property(DpcamRedGain));
    EXPECT_LT(theDriver->settings().redGain, theDriver->settings().blueGain) << "red was the brightest colour";
    EXPECT_FLOAT_EQ(theDriver->settings().greenGain, 1.0f);

    writeSettingsFile("<ScCameras/>");
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    EXPECT_TRUE(readSettingsFile().contains("Gamma=\"1.5\"")) << readSettingsFile().toStdString();
}

// Cancel writes back what the dialog read, with the automatic exposure as the check box left it;
// the driver's record keeps its own flag.
TEST_F(DPixDialogs, LevelsCancelRestoresTheCamera)
{
    activate();
    runLevels([](VnSfGuiDPixLevels* aDialog) {
        aDialog->theSlGamma->setValue(150);
        aDialog->theSlGain->setValue(5);
        aDialog->thePbCancel->click();
    });
    EXPECT_FLOAT_EQ(property(DpcamGamma), 1.0f);
    EXPECT_FLOAT_EQ(property(DpcamGain), 1.0f);

    runLevels([](VnSfGuiDPixLevels* aDialog) {
        aDialog->theSbExposure->setValue(70);
        aDialog->theChBAutoExp->click();
        aDialog->thePbCancel->click();
    });
    EXPECT_FLOAT_EQ(property(DpcamExposure), 20.0f) << "the old exposure";
    EXPECT_TRUE(flags(DpcamExposure) & DpcamFlagAuto) << "written with the flag the check box left";
    EXPECT_FALSE(theDriver->settings().autoExposure);
}

TEST_F(DPixDialogs, NoLevelsWithoutACamera)
{
    EXPECT_FALSE(theDriver->execFilterPropertyDialog(1, nullptr));
}

TEST_F(DPixDialogs, OutputListsPerModel)
{
    struct Case
    {
        int model;
        QStringList resolutions, subsampling;
    };
    const Case cases[] = {
        {792, {"800x600", "1280x1024", "2048x1536"}, {"No Sampling", "2x2"}},
        {1304, {"800x600", "1280x1024", "2592x1920"}, {"No Sampling", "2x2"}},
        {1424, {"2592x1920"}, {"No Sampling", "2x2"}},
        {12688, {"2048x1536"}, {"No Sampling", "2x2", "4x4"}},
        {20880, {"2592x1936"}, {"No Sampling", "2x2", "4x4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        configure(camera(c.model));
        activate();
        runOutput([&c](VnSfGuiDPixOutput* aDialog) {
            EXPECT_EQ(items(aDialog->theCbResolution), c.resolutions);
            EXPECT_EQ(items(aDialog->theCbBinning), c.subsampling);
            EXPECT_EQ(aDialog->theCbResolution->currentIndex(), aDialog->theCbResolution->count() - 1)
                << "the camera's whole frame";
            EXPECT_EQ(aDialog->windowTitle(), QStringLiteral("Output settings"));
            EXPECT_NE(aDialog->findChild<VnSfGuiDPixPreview*>(QStringLiteral("theDPixPreview")), nullptr);
            aDialog->thePbCancel->click();
        });
        theDriver->activateDevice(theCamera, false);
    }
}

// OK writes the chosen format; the driver's code follows what the camera reports.
TEST_F(DPixDialogs, OutputOkWritesTheFormatAndTheCodeFollows)
{
    struct Case
    {
        int model;
        int entry, sampling;
        QSize area;
        int binning, code;
    };
    const Case cases[] = {
        {20880, 0, 1, {2560, 1920}, 2, 7}, {20880, 0, 2, {2560, 1920}, 4, 4}, {20880, 0, 0, {2592, 1936}, 1, 10},
        {1424, 0, 1, {2592, 1920}, 3, 6},  {792, 1, 0, {1280, 1024}, 1, 2},   {792, 2, 1, {2048, 1536}, 2, 3},
        {12688, 0, 2, {2048, 1536}, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("model %1 entry %2 sampling %3").arg(c.model).arg(c.entry).arg(c.sampling).toStdString());
        configure(camera(c.model));
        activate();
        runOutput([&c](VnSfGuiDPixOutput* aDialog) {
            choose(aDialog->theCbResolution, c.entry);
            choose(aDialog->theCbBinning, c.sampling);
            aDialog->thePbOk->click();
        });
        DpcamFrameFormat format{};
        ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, format));
        EXPECT_EQ(QSize(format.width, format.height), c.area);
        EXPECT_EQ(format.binningX, c.binning);
        EXPECT_EQ(theDriver->getResolution(theCamera), c.code);
        theDriver->activateDevice(theCamera, false);
    }
}

// On a 2048 x 1536 sensor the 800 x 600 field is 62 x 46 preview pixels; dragged to the right edge
// it starts at 98, the offset 1252 on the sensor, which reaches past the sensor's last column: the
// camera moves such a field back onto the sensor. A field dragged by 50 starts at column 640. 2x2
// with a region of interest falls back to no subsampling; a new choice puts the field back where
// the camera had it.
TEST_F(DPixDialogs, OutputFieldSubsamplingFallbackAndOffsets)
{
    configure(camera(792));
    activate();
    runOutput([](VnSfGuiDPixOutput* aDialog) {
        VnSfGuiDPixPreview* preview = aDialog->preview();
        choose(aDialog->theCbResolution, 0);
        EXPECT_EQ(aDialog->resolutionOfEntry(0), 0);
        EXPECT_EQ(preview->getRect(), QRect(0, 0, 62, 46));
        choose(aDialog->theCbBinning, 1);
        EXPECT_EQ(aDialog->theCbBinning->currentIndex(), 0) << "subsampling needs a whole frame";

        QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseMove(preview, QPoint(60, 10));
        QTest::mouseMove(preview, QPoint(108, 10));
        QTest::mouseMove(preview, QPoint(109, 10)); // past the edge: no move
        QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(109, 10));
        EXPECT_EQ(preview->getRect().left(), 98);
        choose(aDialog->theCbResolution, 0);
        EXPECT_EQ(preview->getRect().topLeft(), QPoint(0, 0)) << "back at the camera's offsets";
        QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseMove(preview, QPoint(108, 10));
        QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(108, 10));
        aDialog->thePbOk->click();
    });
    DpcamFrameFormat format{};
    ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, format));
    EXPECT_EQ(format.xOffset, 2048 - 800) << "1252, moved back onto the sensor by the camera";
    EXPECT_EQ(format.yOffset, 0);
    EXPECT_EQ(QSize(format.width, format.height), QSize(800, 600));
    EXPECT_EQ(theDriver->getResolution(theCamera), 1);

    runOutput([](VnSfGuiDPixOutput* aDialog) {
        VnSfGuiDPixPreview* preview = aDialog->preview();
        EXPECT_EQ(preview->getRect(), QRect(97, 0, 62, 46)) << "the camera's offset on the preview";
        choose(aDialog->theCbResolution, 0);
        QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        QTest::mouseMove(preview, QPoint(53, 30));
        QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, QPoint(53, 30));
        EXPECT_EQ(preview->getRect().topLeft(), QPoint(50, 20));
        aDialog->thePbOk->click();
    });
    ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, format));
    EXPECT_EQ(format.xOffset, 640);
    EXPECT_EQ(format.yOffset, 4 * int(1536 * (20 / 4.0) / 120.0));
}

// Cancel leaves format and code alone and resumes a running live view.
TEST_F(DPixDialogs, OutputCancelChangesNothing)
{
    configure(camera(12688), R"({"kind": "solid", "colour": [1, 0, 0]})");
    activate();
    ASSERT_TRUE(theDriver->setResolution(theCamera, 5));
    startLive();
    deliver(1, 1);
    const DpcamFrameFormat before = theDriver->currentFormat();
    QColor shown;
    runOutput(
        [&shown](VnSfGuiDPixOutput* aDialog) {
            // A subsampled field (the camera reads 4x4) shows a coarser picture: 40 x 30.
            EXPECT_EQ(aDialog->preview()->pixmap().size(), QSize(40, 30));
            shown = aDialog->preview()->pixmap().toImage().pixelColor(20, 15);
            choose(aDialog->theCbBinning, 1);
            aDialog->thePbCancel->click();
        },
        true);
    EXPECT_GT(shown.red(), 150) << "the whole sensor's picture, red as the specimen";
    EXPECT_LT(shown.blue(), 20);
    DpcamFrameFormat after{};
    ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, after));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(theDriver->getResolution(theCamera), 5);
    EXPECT_TRUE(theDriver->isLive());
    deliver(1, 2);
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
}

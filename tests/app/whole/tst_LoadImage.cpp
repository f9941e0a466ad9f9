// Image files loaded as a user loads them, through File > "Load Image" with every plug-in loaded:
// grey and colour PNG and TIFF files of 8 and 16 bits a sample open with their pixel values, and a
// file that cannot be read is refused with the reason the document gave.
#include "WholeProgram.h"

#include "DepthImageFiles.h"
#include "SfGuiMainWindow.h"
#include "VnImage.h"
#include "VnSFKernelData.h"

#include <QFile>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;
using namespace DepthImageFiles;

// Loads aPath through the menu; the warnings it showed.
QStringList loadThroughTheMenu(const QString& aPath)
{
    prompt().clear();
    // The blank picture of the start is not saved, and the question about it is answered.
    if (!VnSFKernelData::getInstance()->isSavedState())
        prompt().theButtons << QMessageBox::Yes;
    prompt().theFiles << aPath;
    if (!trigger({"File", "Load Image"}))
        return {QStringLiteral("no File > Load Image")};
    return prompt().errorBoxes().filter(QStringLiteral("Load failed|"));
}

TEST(WholeProgramLoad, PngAndTiffFilesOfEveryDepthOpenWithTheirPixelValues)
{
    const struct Case
    {
        const char* file;
        bool colour;
        bool sixteen;
    } cases[] = {
        {"grey8.png", false, false}, {"grey16.png", false, true}, {"colour8.png", true, false},
        {"colour16.png", true, true}, {"grey8.tif", false, false}, {"grey16.tif", false, true},
        {"colour8.tif", true, false}, {"colour16.tif", true, true},
    };
    const QString folder = newFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(writeDepthFile(path, 5, 3, c.colour, c.sixteen));
        EXPECT_EQ(loadThroughTheMenu(path), QStringList());
        const VnImage* image = VnSFKernelData::getInstance()->getImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(5, 3));
        ASSERT_EQ(image->getChannelNum(), 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Each sample's high byte, in the document's order blue, green, red.
                const int red = sample16(x, y, 0) >> 8;
                const int expected[3] = {c.colour ? sample16(x, y, 2) >> 8 : red,
                                         c.colour ? sample16(x, y, 1) >> 8 : red, red};
                const uchar* pixel = image->getData() + y * image->getStep() + 3 * x;
                EXPECT_EQ((QList<int>{pixel[0], pixel[1], pixel[2]}),
                          (QList<int>{expected[0], expected[1], expected[2]}))
                    << "at " << x << ", " << y;
            }
        }
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrel [%1]").arg(QLatin1String(c.file)));
    }
}

TEST(WholeProgramLoad, AFileThatCannotBeReadShowsTheDocumentsReason)
{
    const QString folder = newFolder();
    ASSERT_TRUE(writeDepthFile(folder + QStringLiteral("/shown.png"), 5, 3, true, false));
    ASSERT_EQ(loadThroughTheMenu(folder + QStringLiteral("/shown.png")), QStringList());
    const VnImage* shown = VnSFKernelData::getInstance()->getImage();

    // A bitmap of 5 x 3 pixels whose header declares 3000 x 2000, and a PNG cut after half its bytes.
    ASSERT_TRUE(writeDepthFile(folder + QStringLiteral("/whole.bmp"), 5, 3, true, false));
    ASSERT_TRUE(writeDepthFile(folder + QStringLiteral("/whole.png"), 40, 30, true, false));
    QFile bmpFile(folder + QStringLiteral("/whole.bmp"));
    QFile pngFile(folder + QStringLiteral("/whole.png"));
    ASSERT_TRUE(bmpFile.open(QIODevice::ReadOnly) && pngFile.open(QIODevice::ReadOnly));
    QByteArray claim = bmpFile.readAll();
    ASSERT_EQ(claim.left(2), "BM");
    claim.replace(18, 8, QByteArray("\xb8\x0b\x00\x00\xd0\x07\x00\x00", 8));
    const QByteArray png = pngFile.readAll();
    const struct Refused
    {
        const char* file;
        QByteArray bytes;
    } refused[] = {{"claim.bmp", claim}, {"cut.png", png.left(png.size() / 2)}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.file);
        const QString path = folder + QLatin1Char('/') + QLatin1String(r.file);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(r.bytes), r.bytes.size());
        file.close();
        EXPECT_EQ(loadThroughTheMenu(path),
                  QStringList(QStringLiteral("Load failed|Cannot load media. Controler reported: \nFile read error")));
        EXPECT_EQ(VnSFKernelData::getInstance()->getImage(), shown);
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrel [shown.png]"));
    }
}

} // namespace

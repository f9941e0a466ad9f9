// Tesselo's mosaic pass over tiles of any size and content, as damaged or mismatched image files
// may give them: the matching, the layout, the merge and the crop and scale of the result. The input
// chooses the settings, then each tile's size and whether it loads; the rest of the input fills
// the tiles' pixels.
#include "FuzzBytes.h"
#include "FuzzSupport.h"
#include "SfMosaicMaker.h"
#include "VnImage.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

#include <memory>

namespace {

class FuzzMosaicMaker : public SfMosaicMaker
{
public:
    using SfMosaicMaker::prepareMosaic;
    using SfMosaicMaker::SfMosaicMaker;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    // A pass posts dozens of progress pictures of the dialog's size, each too large for the
    // sanitizer's pools: from the system, every one was mapped, faulted in page by page and unmapped,
    // which took most of a run. The program's image pool (its start option) recycles them instead;
    // an idle buffer stays out of bounds, so a use after release is still caught.
    VnImage::setUseMemPool(true, 32 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzBytes in(aData, aSize);
    const uint8_t flags = in.take<uint8_t>();
    const int rows = in.take<uint8_t>() % 5, cols = in.take<uint8_t>() % 5;
    const int overlap = in.take<uint8_t>() % 49 + 1;
    int crop[4];
    for (int& c : crop)
        c = in.take<uint8_t>() % 50;
    const int resize = in.take<uint8_t>() % 100 + 1;
    const int count = in.take<uint8_t>() % 6 + 1;
    struct Shape
    {
        int width, height, channels;
        bool loads;
    } shapes[6];
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = in.take<uint8_t>();
        shapes[i] = {in.take<uint8_t>() % 48 + 1, in.take<uint8_t>() % 48 + 1, (kind & 1) ? 1 : 3, (kind & 2) == 0};
    }
    const uint8_t* pixels = in.rest();
    const size_t pixelCount = in.restSize();

    QHash<QString, VnImage> tiles;
    QStringList files;
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = QString::number(i);
        files << name;
        if (!shapes[i].loads)
            continue;
        VnImage tile(shapes[i].width, shapes[i].height, shapes[i].channels, nullptr, 4);
        for (int y = 0; y < tile.getHeight(); ++y)
            for (int x = 0; x < tile.getWidth() * tile.getChannelNum(); ++x)
                tile.getData()[y * tile.getStep() + x] =
                    pixelCount ? pixels[next++ % pixelCount] : uchar((x * 7 + y * 13) & 0xff);
        tiles.insert(name, tile);
    }

    QObject receiver;
    QMutex load;
    FuzzMosaicMaker maker(&receiver, &load, [&tiles](const QString& aPath, VnAppError&) -> VnImage* {
        const auto found = tiles.constFind(aPath);
        return found == tiles.constEnd() ? nullptr : new VnImage(*found);
    });
    maker.setUseImagesInOrder(flags & 1);
    maker.setSScan(flags & 2);
    maker.setImagesRows(rows);
    maker.setImagesCols(cols);
    maker.setWidthPattertn(overlap);
    maker.setUseImageCrop(flags & 4);
    maker.setCropUpperLeftX(crop[0]);
    maker.setCropUpperLeftY(crop[1]);
    maker.setCropBottomRightX(crop[2]);
    maker.setCropBottomRightY(crop[3]);
    maker.setUseResize(flags & 8);
    maker.setResize(resize);
    maker.putFilesForMosaic(files);
    maker.prepareMosaic();
    maker.cropResultImage();
    maker.scaleResultImage();
    std::unique_ptr<VnImage> mosaic(maker.getMosaicImageCopy());
    std::unique_ptr<VnImage> preview(maker.getMosaicPreviewImage());
    // The events carry their own copies; a closed dialog would drop them like this.
    QCoreApplication::removePostedEvents(&receiver);
    return 0;
}

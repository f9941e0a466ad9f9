#pragma once
// What the tests of Tesselo share: pictures of the device world's specimen, tiles cut from them,
// and a store of tiles by file name that stands in for the files.
#include "SfPreviewMaker.h"
#include "VnImage.h"
#include "VnWorldSpecimen.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSemaphore>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace MosaicTest {

// Micrometres per pixel: small tiles that still hold enough of the section's detail to tell their
// neighbours from the rest (coarser, the section's smooth shading correlates well almost anywhere).
constexpr double kSpecimenStep = 1.0;

// The specimen as the document holds pictures: blue, green, red bytes.
inline VnImage specimenPicture(int aWidth, int aHeight)
{
    VnWorldField field;
    field.width = aWidth;
    field.height = aHeight;
    // Small tiles see as much of the section as a camera's full frame at its own pixel size.
    field.stepX = field.stepY = kSpecimenStep;
    std::vector<quint16> samples(size_t(aWidth) * size_t(aHeight) * 3);
    VnWorldSpecimen().render(field, samples.data(), aWidth * 3);
    VnImage picture(aWidth, aHeight, 3, nullptr, 4);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            for (int c = 0; c < 3; ++c)
                picture.getData()[y * picture.getStep() + x * 3 + c] =
                    uchar(samples[(size_t(y) * aWidth + x) * 3 + (2 - c)] >> 8);
    return picture;
}

// A tile of aSource at (aX, aY); with aNoise, a few grey levels of noise and a gain off by 3 %.
inline VnImage cutTile(const VnImage& aSource, int aX, int aY, int aWidth, int aHeight, bool aNoise, unsigned aSeed)
{
    VnImage tile(aWidth, aHeight, 3, nullptr, 4);
    unsigned state = aSeed * 2654435761u + 1;
    const float gain = aSeed % 2 ? 1.03f : 0.98f;
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                int v = aSource.getData()[(aY + y) * aSource.getStep() + (aX + x) * 3 + c];
                if (aNoise) {
                    state = state * 1664525u + 1013904223u;
                    v = int(float(v) * gain + 0.5f) + int(state >> 29) - 4;
                }
                tile.getData()[y * tile.getStep() + x * 3 + c] = uchar(std::clamp(v, 0, 255));
            }
    return tile;
}

inline VnImage flatTile(int aWidth, int aHeight, uchar aValue)
{
    VnImage tile(aWidth, aHeight, 3, nullptr, 4);
    std::memset(tile.getData(), aValue, size_t(tile.getStep()) * aHeight);
    return tile;
}

// Tiles by name for the maker's loader; counts what was loaded. Gated names wait for a permit.
class TileStore
{
public:
    void add(const QString& aName, const VnImage& aTile) { theTiles.insert(aName, aTile); }
    SfPreviewMaker::Loader loader()
    {
        return [this](const QString& aPath, VnAppError&) -> VnImage* {
            const QString name = QFileInfo(aPath).fileName();
            // A gated tile waits for a permit, or until theOpenWhen says it may go on.
            if (name.startsWith(QLatin1String("gate")))
                while (!theGate.tryAcquire(1, 1))
                    if (theOpenWhen && theOpenWhen())
                        break;
            QMutexLocker lock(&theCountLock);
            ++theLoads[name];
            const auto found = theTiles.constFind(name);
            return found == theTiles.constEnd() ? nullptr : new VnImage(*found);
        };
    }
    int loads(const QString& aPath)
    {
        QMutexLocker lock(&theCountLock);
        return theLoads.value(aPath);
    }
    QSemaphore theGate;
    std::function<bool()> theOpenWhen; // set before a pass, read by the loading thread

private:
    QHash<QString, VnImage> theTiles; // filled before a pass, then only read
    QMutex theCountLock;
    QHash<QString, int> theLoads;
};

} // namespace MosaicTest

#pragma once

// Test-only pieces for the document: a view tool whose objects are filled rectangles (built from
// the metadata packet as a real tool builds them), filters whose processing a test chooses, a
// prompt that answers from a script, and image files written and read through FreeImage itself.

#include "KernelFixtures.h"
#include "VnImageFilter.h"
#include "VnPrompt.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"
#include "VnScObject.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QToolBox;
class QUndoStack;
class VnImage;

namespace DocTest {

constexpr int kRectType = 1310; // the rectangle tool's objects
constexpr int kFilterTypeA = KernelFixtures::FilterType;
constexpr int kFilterTypeB = 2002;
// The plain colour of the document image where a test needs one colour it can tell from the rest.
inline const QColor kRaw(30, 160, 90);

// A filled rectangle in canvas coordinates.
class RectItem : public VnScObject
{
public:
    RectItem(VnScManipulator* aTool, const QRect& aRect, const QColor& aColor, const QString& aName);
    int rtti() const override { return kRectType; }
    QPolygon areaPoints() const override { return QPolygon(theRect, true); }
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int) override;
    void mousePressOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseReleaseOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseMoveOnObject(QMouseEvent*, const QPoint&) override {}
    bool isBeingChanged() override { return false; }

    QRect theRect;
    QColor theFill;

protected:
    void drawShape(QPainter& aPainter) override { aPainter.fillRect(theRect, theFill); }
};

// The rectangle tool: parameters "vis", "col", "dispv", "pos" (top left), "size" (width, height as a
// point) and "name". Its objects live on the document's canvas.
class RectTool : public VnScManipulator
{
public:
    RectTool();
    // Creates a kernel object and its item through a command on the tool's undo stack.
    RectItem* addObject(int anIndex, const QRect& aRect, const QColor& aColor, bool aVisible, const QString& aName);
    void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) override;
    RectItem* item(int anIndex) const { return static_cast<RectItem*>(theScObjects.value(anIndex)); }
    int itemCount() const { return int(theScObjects.size()); }

private:
    RectItem* makeItem(int anIndex, const VnKernelObjectData* aData);
};

// What a TestFilterOf does with a frame (pipeline frames are red, green, blue).
enum class FilterMode
{
    Pass,     // unchanged
    Invert,   // 255 - value
    White,    // every byte 255
    Black,    // every byte 0
    Threshold // white where the mean of a pixel's channels is above 128, else black: a segmenting chain
};

// A filter of a chosen type; every filter of the process follows the mode in force when it runs,
// and stops at the gate while the gate is closed.
class ModeFilter : public VnImageFilter
{
public:
    ModeFilter(int aType, int anIndex) : VnImageFilter(anIndex), theType(aType) {}
    int getFilterType() const override { return theType; }
    VnImage* processImage(VnImage* anImage, qint64 aFrame) override;

    static void setMode(FilterMode aMode) { theMode = aMode; }
    static void closeGate();
    static void openGate();

private:
    int theType;
    static inline std::atomic<FilterMode> theMode{FilterMode::Pass};
    static inline std::mutex theGateLock;
    static inline std::condition_variable theGateChanged;
    static inline bool theGateClosed = false;
};

// A filter manipulator of a chosen type that makes ModeFilters.
class ModeFilterManipulator : public KernelFixtures::TestFilterManipulator
{
public:
    explicit ModeFilterManipulator(int aType) : TestFilterManipulator(aType) {}
    VnImageFilter* createImageFilter(int aFilterIndex) override { return new ModeFilter(theFilterType, aFilterIndex); }
};

// Registers the rectangle tool and the two filter types once per process and gives the filter
// manipulators a tool box; every call hands them and the tool aStack.
void setUp(QUndoStack* aStack);
RectTool* rectTool();
// Type A makes pass-through filters (the fixtures' manipulator), type B ModeFilters.
VnFilterManipulator* filterManipulator(int aType);
// The chain as "type:index" entries.
QStringList chain();

// The fixtures' prompt answers questions from a script.
using KernelFixtures::ScriptedPrompt;

// An image of aWidth x aHeight whose pixel (x, y) is aPixel(x, y), document order (blue, green, red).
VnImage* makeImage(int aWidth, int aHeight, const std::function<QColor(int, int)>& aPixel, int aChannels = 3);
VnImage* makeImage(int aWidth, int aHeight, const QColor& aColor, int aChannels = 3);
// The image's pixels as colours (first three channels read as blue, green, red).
QColor pixelOf(const VnImage& anImage, int aX, int aY);

// Writes a 24-bit file through FreeImage in the format its name names, with the packet bytes as the
// "XMLPacket" tag when given. False when FreeImage fails.
bool writeFile(const QString& aPath, int aWidth, int aHeight, const std::function<QColor(int, int)>& aPixel,
               const QByteArray* aPacket = nullptr);
// A file as FreeImage reads it, converted to 32 bits; null when it cannot be read.
QImage readFile(const QString& aPath);
// The raw bytes of the "XMLPacket" tag of a file; empty when there is none.
QByteArray packetBytesOf(const QString& aPath);
QByteArray fileBytes(const QString& aPath);

} // namespace DocTest

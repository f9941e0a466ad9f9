#pragma once

// Tiny clips written with FFmpeg for the tests: every frame is grey at a level that names the
// frame, with a pure red block in the top left corner, so a test can tell which frame arrived and
// that red arrived as red. A clip may also carry a white shape that moves right from frame to
// frame, for the tests that follow an object through a clip.

#include <QPoint>
#include <QRect>
#include <QString>

class VnImage;

namespace ClipFixtures {

// The white shape a clip may carry.
enum class Shape
{
    None,
    Square, // the sides are 2 x radius + 1, so that the centre is a pixel
    Disc
};

struct Clip
{
    const char* theCodec = "mpeg4"; // FFmpeg encoder: mpeg4, mpeg1video, mjpeg or ffv1
    int theWidth = 64;
    int theHeight = 48;
    int theFrames = 20;
    int theRateNum = 25;
    int theRateDen = 1;
    int theGop = 1; // distance of key frames; 1 writes every frame as a key frame
    int theBFrames = 0;
    const char* thePixelFormat = nullptr; // FFmpeg's name; null: the codec's usual one
    bool theTextured = false;             // a moving pattern instead of flat grey, so decoding costs what it does
                                          // for real pictures (yuv420p codecs only); the centre stays grey
    Shape theShape = Shape::None;
    QPoint theShapeCentre = {}; // at frame 0; the shape may reach past the frame's edges
    int theShapeRadius = 5;     // half the square's side, the disc's radius
    int theShapeStep = 2;       // pixels right per frame
};

// The grey level of frame anIndex (distinct for the first 35 frames, far enough apart for lossy
// codecs).
int greyOf(int anIndex);
// The frame a decoded image shows, read from the grey level at its centre; -1 when it matches none.
int frameOf(const VnImage& anImage);
// Whether the pixel (aX, aY) of a blue-green-red image is (nearly) pure red.
bool isRedAt(const VnImage& anImage, int aX, int aY);
// The side of the red block (a square at the top left corner).
int redBlockSide(int aWidth, int aHeight);

// Where aClip's shape lies in frame anIndex: its centre and its bounding box (a null box without a
// shape).
QPoint shapeCentre(const Clip& aClip, int anIndex);
QRect shapeBox(const Clip& aClip, int anIndex);

// Writes aClip to aPath (the container follows the file's extension). Empty on success, else what
// failed; a shape that would cover the red block or the centre pixel in any frame is refused.
QString write(const QString& aPath, const Clip& aClip);
// A file with one audio stream and no video.
QString writeAudioOnly(const QString& aPath);
// Writes aText to aPath.
bool writeText(const QString& aPath, const QByteArray& aText);

} // namespace ClipFixtures

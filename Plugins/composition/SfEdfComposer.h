#pragma once

#include <QMutex>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class VnImage;

// Composes a focus series (pictures of one field at different focus positions, all of one size)
// into one picture in which every pixel comes from the picture that is sharpest around it. Each
// picture is aligned against the one before it (a translation found by template matching on grey
// copies), its sharpness is the deviation of the L*u*v* lightness over an N x N window, and where
// it beats the best seen so far it is blended into the result through a softened selection mask.
// The result grows with every picture, so a copy can be shown after each step.
//
// The composer never owns the pictures it is given: the previous picture is read again by the next
// alignment, so the caller keeps it alive until the next step (or calls forgetPrevious first).
class SfEdfComposer
{
public:
    // The displacement of the previous picture's content within the next picture, in pixels; scale
    // is 1.0 as findTransform stores it.
    struct Transform
    {
        double dx = 0.0;
        double dy = 0.0;
        double scale = 1.0;
    };

    SfEdfComposer();
    SfEdfComposer(const SfEdfComposer&) = delete;
    SfEdfComposer& operator=(const SfEdfComposer&) = delete;
    virtual ~SfEdfComposer();

    // The focus window's side (below 1 counts as 1) and the mask blur's radius (0: hard selection).
    // Changed only between compositions.
    void setParameters(int aWindow, int aSmoothness);
    int window() const { return theWindow; }
    int smoothness() const { return theSmoothness; }
    // A flag polled before every alignment candidate and around every composition step: when it
    // is set the step gives up. Not owned; null polls nothing.
    void setBreakFlag(const std::atomic<bool>* aBreak) { theBreak = aBreak; }

    // Alignment step: with aFirst the series starts again; otherwise anImage is aligned against
    // the previous picture. anImage becomes the previous picture. False only for a null picture.
    bool imageRestoration(const VnImage* anImage, bool aFirst);
    // With aFirst the result becomes a copy of anImage and the working buffers are made; then the
    // picture is composed; after aLast the working buffers are released (the result stays). False
    // for a null picture, a picture of another size or channel count than the first (or one before
    // any first), or when the break flag is set.
    bool updateEdf(const VnImage* anImage, bool aFirst, bool aLast);
    // Blends one picture into the result. The caller has checked it against the first picture; with
    // aFirst the result is that picture already (updateEdf made it so).
    bool composeEdf(const VnImage* anImage, bool aFirst);
    // Appends the translation of aCurrent against aPrevious to the transforms, or nothing when a
    // picture is missing or too small to align, or the break flag is set.
    void findTransform(const VnImage* aPrevious, const VnImage* aCurrent);
    // Folds the transforms into one scale and offset around (aCx, aCy).
    void accumulateTransform(double aCx, double aCy, double& aScale, double& anOffsetX, double& anOffsetY) const;
    // Releases the working buffers and the result; the transforms and the previous picture stay.
    void clear();

    // The previous picture is about to be freed by its owner.
    void forgetPrevious() { thePreviousImage = nullptr; }
    const QVector<Transform>& transforms() const { return theTransforms; }
    void clearTransforms() { theTransforms.clear(); }
    // A deep copy of the result (the caller's), or null when there is none or it holds no pixels.
    VnImage* copyResult() const;
    // Frees the result.
    void dropResult();

    // The largest window side taken: the window sums of larger ones would overflow.
    static constexpr int kMaxWindow = 2047;
    // The focus values of the N x N windows of a W x H lightness plane (rows aStep bytes apart)
    // whose top-left corner lies at x < W - N, y < H - N: (W - N) x (H - N) values, rows of W - N.
    // Each is the population deviation of the window's values, truncated to an integer, computed
    // exactly at a cost that does not grow with N.
    static void focusValues(const unsigned char* aLightness, int aStep, int aWidth, int aHeight, int aWindow,
                            std::vector<unsigned char>& aValues);

    // The L*u*v* lightness byte of every pixel of a three-channel picture, exactly channel 0 of
    // VnRastrel::RGBtoLUV, into aPlane (width x height bytes, rows packed): the focus measure
    // needs nothing else, and the lightness alone costs a fraction of the whole conversion.
    static void lightness(const VnImage& anImage, unsigned char* aPlane);

protected:
    bool breakSet() const { return theBreak && theBreak->load(); }
    // Releases the focus map, the lightness plane and the mask.
    void releaseBuffers();

    mutable QMutex theResultLock;
    VnImage* theResult = nullptr; // owned; replaced, blended and freed only under theResultLock

private:
    std::vector<unsigned char> theFocusMap;  // per pixel the best focus value so far
    std::vector<unsigned char> theLightness; // L*u*v* lightness of the current picture
    std::unique_ptr<VnImage> theMask;
    std::vector<unsigned char> theValues; // focus values of the current picture's windows
    int theWidth = 0;                     // size and channels of the series' first picture
    int theHeight = 0;
    int theChannels = 0;
    int theWindow = 7;
    int theSmoothness = 1;
    QVector<Transform> theTransforms;
    const VnImage* thePreviousImage = nullptr; // not owned
    const std::atomic<bool>* theBreak = nullptr;
};

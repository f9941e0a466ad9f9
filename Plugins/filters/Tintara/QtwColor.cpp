/*
 * Implements an HSV colour with alpha, held in a reference-counted block that copies share.
 * Copying raises the count, every setter first detaches to a private block, and the last holder to
 * release deletes the block. RGB is not stored: getRgb derives 16-bit components from the hue's
 * sextant on every call, and setRgb converts back. Because of this, the single-component RGB
 * setters go through a full RGB-to-HSV round trip.
 */
#include "QtwColor.h"

#include <algorithm>

namespace {

constexpr int kColorFullHue = 92160; // 360 degrees
constexpr int kColorSextant = 15360; // 60 degrees
constexpr int kColorSpan = 15359;    // the span of hue within one sextant
constexpr int kColorFull = 65535;

int colorClamp(int aValue, int aLow, int aHigh)
{
    return aValue < aLow ? aLow : std::min(aValue, aHigh);
}

} // namespace

// Alpha here is full, so a default colour is opaque; the HSV constructor instead leaves alpha at
// 0.
QtwColor::QtwColor() : d(new Block{0, 0, 0, kColorFull, 1})
{
}

QtwColor::QtwColor(int aHue, int aSaturation, int aValue)
    : d(new Block{colorClamp(aHue, 0, kColorFullHue), colorClamp(aSaturation, 0, kColorFull),
                  colorClamp(aValue, 0, kColorFull), 0, 1})
{
}

QtwColor::QtwColor(const QtwColor& anOther) : d(anOther.d)
{
    ++d->theCount;
}

QtwColor& QtwColor::operator=(const QtwColor& anOther)
{
    // Counted first, so that assigning a colour to itself keeps its block.
    ++anOther.d->theCount;
    release();
    d = anOther.d;
    return *this;
}

QtwColor::~QtwColor()
{
    release();
}

// Deletes the block only when this holder was its last one; callers then reassign d or are being
// destroyed.
void QtwColor::release()
{
    if (--d->theCount == 0)
        delete d;
}

// Copy-on-write: a shared block is left to its other holders and replaced by a private copy with
// count 1. An unshared block is written directly.
void QtwColor::detach()
{
    if (d->theCount > 1) {
        --d->theCount;
        d = new Block{d->theHue, d->theSaturation, d->theValue, d->theAlpha, 1};
    }
}

void QtwColor::getHsv(int& aHue, int& aSaturation, int& aValue) const
{
    aHue = d->theHue;
    aSaturation = d->theSaturation;
    aValue = d->theValue;
}

void QtwColor::getRgb(int& aRed, int& aGreen, int& aBlue) const
{
    // 64-bit arithmetic, because the products below reach about 65535 × 65535, which is beyond the
    // range of int.
    const quint64 s = quint64(d->theSaturation);
    const quint64 v = quint64(d->theValue);
    if (s == 0) {
        aRed = aGreen = aBlue = int(v);
        return;
    }
    // Example: hue 23040 (90 degrees) gives sector 1 and f 7680. With s = v = 65535, p is 0 and q
    // = ((1006552065 − 503308800) / 15359) × 65535 / 65535 = 32765. Red ≈ half, green full, blue
    // 0.
    const quint64 sector = quint64(d->theHue) / kColorSextant;
    const quint64 f = quint64(d->theHue) % kColorSextant;
    constexpr quint64 top = quint64(kColorFull) * kColorSpan;
    const int p = int(((kColorFull - s) * v) / kColorFull);
    const int q = int(((top - s * f) / kColorSpan) * v / kColorFull);
    const int t = int(((top - (kColorSpan - f) * s) / kColorSpan) * v / kColorFull);
    const int value = int(v);
    switch (sector) {
    case 0:
        aRed = value, aGreen = t, aBlue = p;
        break;
    case 1:
        aRed = q, aGreen = value, aBlue = p;
        break;
    case 2:
        aRed = p, aGreen = value, aBlue = t;
        break;
    case 3:
        aRed = p, aGreen = q, aBlue = value;
        break;
    case 4:
        aRed = t, aGreen = p, aBlue = value;
        break;
    default: // 5, and 6 for a hue of exactly 360 degrees
        aRed = value, aGreen = p, aBlue = q;
        break;
    }
}

int QtwColor::red() const
{
    int r, g, b;
    getRgb(r, g, b);
    return r;
}

int QtwColor::green() const
{
    int r, g, b;
    getRgb(r, g, b);
    return g;
}

int QtwColor::blue() const
{
    int r, g, b;
    getRgb(r, g, b);
    return b;
}

void QtwColor::setHue(int aHue)
{
    detach();
    d->theHue = colorClamp(aHue, 0, kColorFullHue);
}

void QtwColor::setSaturation(int aSaturation)
{
    detach();
    d->theSaturation = colorClamp(aSaturation, 0, kColorFull);
}

void QtwColor::setValue(int aValue)
{
    detach();
    d->theValue = colorClamp(aValue, 0, kColorFull);
}

void QtwColor::setAlpha(int anAlpha)
{
    detach();
    d->theAlpha = colorClamp(anAlpha, 0, kColorFull);
}

void QtwColor::setHsv(int aHue, int aSaturation, int aValue)
{
    detach();
    d->theHue = colorClamp(aHue, 0, kColorFullHue);
    d->theSaturation = colorClamp(aSaturation, 0, kColorFull);
    d->theValue = colorClamp(aValue, 0, kColorFull);
}

void QtwColor::setRgb(int aRed, int aGreen, int aBlue)
{
    const int r = colorClamp(aRed, 0, kColorFull);
    const int g = colorClamp(aGreen, 0, kColorFull);
    const int b = colorClamp(aBlue, 0, kColorFull);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    detach();
    // Value is the largest component. Black returns here with hue and saturation untouched, and a
    // grey (delta 0) returns after saturation 0 with its hue kept.
    d->theValue = max;
    if (max == 0)
        return;
    const int delta = max - min;
    // Unsigned, because 65535 × 65535 overflows int but fits in uint.
    d->theSaturation = int(uint(delta) * uint(kColorFull) / uint(max));
    if (delta == 0)
        return;
    // Red before green before blue on ties.
    if (r == max) {
        // Example: r = 65535, g = 32767, b = 0 gives delta 65535 and hue 32767 × 15359 / 65535 =
        // 7679, about 30 degrees. A negative result (blue above green) wraps by a full turn.
        d->theHue = (g - b) * kColorSpan / delta;
        if (d->theHue < 0)
            d->theHue += kColorFullHue;
    } else if (g == max) {
        d->theHue = (b - r) * kColorSpan / delta + 2 * kColorSextant;
    } else {
        d->theHue = (r - g) * kColorSpan / delta + 4 * kColorSextant;
    }
}

void QtwColor::setRgb(const QColor& aColor)
{
    setRgb(aColor.red() * 256, aColor.green() * 256, aColor.blue() * 256);
}

void QtwColor::setRed(int aRed)
{
    // Reads the derived RGB, replaces one component and rebuilds HSV through setRgb. If the result
    // is grey it keeps the old hue; if it is black, hue and saturation are kept as well.
    int r, g, b;
    getRgb(r, g, b);
    setRgb(aRed, g, b);
}

void QtwColor::setGreen(int aGreen)
{
    int r, g, b;
    getRgb(r, g, b);
    setRgb(r, aGreen, b);
}

void QtwColor::setBlue(int aBlue)
{
    int r, g, b;
    getRgb(r, g, b);
    setRgb(r, g, aBlue);
}

QColor QtwColor::toQColor() const
{
    int r, g, b;
    getRgb(r, g, b);
    // The shift keeps the high byte: 65535 and 65280 both give 255.
    return QColor(r >> 8, g >> 8, b >> 8);
}

uint QtwColor::toRgb() const
{
    int r, g, b;
    getRgb(r, g, b);
    return (uint((r >> 8) & 255) << 16) + (uint((g >> 8) & 255) << 8) + uint((b >> 8) & 255);
}

QColor QtwColor::blendOver(const QtwColor& aForeground, const QtwColor& aBackground)
{
    int fore[3], back[3];
    aForeground.getRgb(fore[0], fore[1], fore[2]);
    aBackground.getRgb(back[0], back[1], back[2]);
    // Interpolates each 16-bit channel by alpha, then keeps the high byte. Alpha 65535 gives the
    // foreground and 0 the background; the 64-bit intermediates hold 65535 × 65535.
    const quint64 a = quint64(aForeground.alpha());
    int out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = int(((kColorFull - a) * quint64(back[c]) + a * quint64(fore[c])) / kColorFull) >> 8;
    return QColor(out[0], out[1], out[2]);
}

bool QtwColor::operator==(const QtwColor& anOther) const
{
    // Compares the stored fields only, never the derived RGB, so it does not matter whether the
    // blocks are shared.
    return d->theHue == anOther.d->theHue && d->theSaturation == anOther.d->theSaturation &&
           d->theValue == anOther.d->theValue && d->theAlpha == anOther.d->theAlpha;
}

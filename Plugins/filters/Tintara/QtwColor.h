#pragma once

#include <QColor>
#include <QMetaType>

// The colour value that Tintara's colour widgets and panels exchange: hue 0 .. 92160 (256 units a
// degree), saturation, value and alpha 0 .. 65535. Red, green and blue are worked out on demand in
// 16 bits; an 8-bit component is the 16-bit one shifted right by 8.
//
// Copies share one block until one of them is written. The count is a plain integer: colours live
// on the GUI thread only, and values that reach a filter are plain numbers by then.
class QtwColor
{
public:
    // Opaque black.
    QtwColor();
    // The three clamped (hue to 0 .. 92160, the others to 0 .. 65535), alpha 0.
    QtwColor(int aHue, int aSaturation, int aValue);
    QtwColor(const QtwColor& anOther);
    QtwColor& operator=(const QtwColor& anOther);
    ~QtwColor();

    int hue() const { return d->theHue; }
    int saturation() const { return d->theSaturation; }
    int value() const { return d->theValue; }
    int alpha() const { return d->theAlpha; }
    void getHsv(int& aHue, int& aSaturation, int& aValue) const;
    // 16-bit red, green and blue.
    void getRgb(int& aRed, int& aGreen, int& aBlue) const;
    int red() const;
    int green() const;
    int blue() const;

    // Every setter clamps its arguments and keeps what it does not set.
    void setHue(int aHue);
    void setSaturation(int aSaturation);
    void setValue(int aValue);
    void setAlpha(int anAlpha);
    void setHsv(int aHue, int aSaturation, int aValue);
    // From 16-bit components. Black keeps hue and saturation, a grey keeps its hue.
    void setRgb(int aRed, int aGreen, int aBlue);
    // From 8-bit components times 256: a QColor white becomes value 65280.
    void setRgb(const QColor& aColor);
    void setRed(int aRed);
    void setGreen(int aGreen);
    void setBlue(int aBlue);

    // The 8-bit colour, always opaque.
    QColor toQColor() const;
    // 0x00RRGGBB of the 8-bit components.
    uint toRgb() const;
    // aForeground laid over aBackground by aForeground's alpha; opaque.
    static QColor blendOver(const QtwColor& aForeground, const QtwColor& aBackground);

    // Equal in hue, saturation, value and alpha: two greys that remember other hues differ.
    bool operator==(const QtwColor& anOther) const;
    bool operator!=(const QtwColor& anOther) const { return !(*this == anOther); }
    // Whether both hold the very same block (neither written since one was copied from the other).
    bool isSharedWith(const QtwColor& anOther) const { return d == anOther.d; }

private:
    struct Block
    {
        int theHue;
        int theSaturation;
        int theValue;
        int theAlpha;
        int theCount;
    };

    void detach();
    void release();

    Block* d;
};

Q_DECLARE_METATYPE(QtwColor)

// The colour value of Tintara's widgets: conversions, clamping and sharing.
#include "QtwColor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Expected hue, saturation, value and alpha of a case; hue runs past 65535 (green is 30720 and
// blue 61440 below), while the other three stop at 65535.
struct Hsva
{
    int h, s, v, a;
};

// Checks the four fields one at a time, so a failure names the field that differs.
void expectHsva(const QtwColor& aColor, const Hsva& anExpected)
{
    EXPECT_EQ(aColor.hue(), anExpected.h);
    EXPECT_EQ(aColor.saturation(), anExpected.s);
    EXPECT_EQ(aColor.value(), anExpected.v);
    EXPECT_EQ(aColor.alpha(), anExpected.a);
}

} // namespace

TEST(QtwColor, ConversionsAndClamping)
{
    // Each case builds its colour in a lambda so it can chain setters. It gives the HSVA the
    // colour must read and, unless r is -1, the RGB that both getRgb and the single getters must
    // return.
    const struct Case
    {
        const char* name;
        std::function<QtwColor()> make;
        Hsva hsva;
        int r, g, b; // -1: not checked
    } cases[] = {
        {"black keeps hue and saturation",
         [] {
             // The three-argument constructor leaves alpha at 0 and setRgb keeps it; black sets
             // value 0 and leaves hue 1000 and saturation 500 as they were.
             QtwColor c(1000, 500, 9000);
             c.setRgb(0, 0, 0);
             return c;
         },
         {1000, 500, 0, 0},
         0,
         0,
         0},
        {"a grey keeps its hue",
         [] {
             // A grey has no hue of its own, so saturation falls to 0 while the stored hue 1000
             // stays.
             QtwColor c(1000, 500, 9000);
             c.setRgb(30000, 30000, 30000);
             return c;
         },
         {1000, 0, 30000, 0},
         30000,
         30000,
         30000},
        {"red",
         [] {
             // A default colour is opaque, so alpha reads 65535 here; red sits at hue 0.
             QtwColor c;
             c.setRgb(65535, 0, 0);
             return c;
         },
         {0, 65535, 65535, 65535},
         65535,
         0,
         0},
        {"green",
         [] {
             QtwColor c;
             c.setRgb(0, 65535, 0);
             return c;
         },
         {30720, 65535, 65535, 65535},
         -1,
         -1,
         -1},
        {"blue",
         [] {
             QtwColor c;
             c.setRgb(0, 0, 65535);
             return c;
         },
         {61440, 65535, 65535, 65535},
         -1,
         -1,
         -1},
        {"a truncated quotient is not negative",
         [] {
             // Blue 1 against full red would give a tiny negative hue; the expectation is 0, not a
             // wrap to the top of the range.
             QtwColor c;
             c.setRgb(65535, 0, 1);
             return c;
         },
         {0, 65535, 65535, 65535},
         -1,
         -1,
         -1},
        {"red wins a tie with green",
         [] {
             // With red and green equal, red's branch decides and the hue comes out at 15359.
             QtwColor c;
             c.setRgb(65535, 65535, 0);
             return c;
         },
         {15359, 65535, 65535, 65535},
         -1,
         -1,
         -1},
        {"green wins a tie with blue",
         [] {
             QtwColor c;
             c.setRgb(0, 65535, 65535);
             return c;
         },
         {46079, 65535, 65535, 65535},
         -1,
         -1,
         -1},
        {"red wins a tie with blue",
         [] {
             // Red and blue tied give hue 76801, and blue read back loses five units, 65535 to
             // 65530.
             QtwColor c;
             c.setRgb(65535, 0, 65535);
             return c;
         },
         {76801, 65535, 65535, 65535},
         65535,
         0,
         65530},
        {"a brown",
         [] {
             // Saturation matches (max − min) · 65535 / max: 20000 · 65535 / 30000 = 43690. Green
             // reads back as 19999 after the round trip.
             QtwColor c;
             c.setRgb(30000, 20000, 10000);
             return c;
         },
         {7679, 43690, 30000, 65535},
         30000,
         19999,
         10000},
        {"components are clamped",
         [] {
             // -5 clamps to 0 and 70000 to 65535 before converting, and blue 10 reads back as 8.
             QtwColor c;
             c.setRgb(-5, 70000, 10);
             return c;
         },
         {30722, 65535, 65535, 65535},
         0,
         65535,
         8},
        {"an 8-bit white",
         [] {
             // An 8-bit component c becomes c << 8, so 255 gives 65280, not 65535.
             QtwColor c;
             c.setRgb(QColor(255, 255, 255));
             return c;
         },
         {0, 0, 65280, 65535},
         65280,
         65280,
         65280},
        {"hue beyond a turn",
         [] {
             // setHue(100000) stores 92160, and that hue converts with red and blue full and green
             // 0.
             QtwColor c(0, 65535, 65535);
             c.setHue(100000);
             return c;
         },
         {92160, 65535, 65535, 0},
         65535,
         0,
         65535},
        {"constructor clamps and is transparent",
         [] { return QtwColor(-3, 70000, 30); },
         {0, 65535, 30, 0},
         -1,
         -1,
         -1},
        {"setters clamp",
         [] {
             QtwColor c;
             // Hue and saturation below 0 go to 0, value above 65535 goes to 65535, and alpha -7
             // goes to 0.
             c.setHsv(-1, -1, 99999);
             c.setAlpha(-7);
             return c;
         },
         {0, 0, 65535, 0},
         -1,
         -1,
         -1},
        {"a red component recomputes hue",
         [] {
             // Dropping red to 0 turns transparent white into cyan, so hue and saturation are
             // recomputed from the new RGB, giving 46079 and 65535.
             QtwColor c(0, 0, 65535);
             c.setRed(0);
             return c;
         },
         {46079, 65535, 65535, 0},
         0,
         65535,
         65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QtwColor color = c.make();
        expectHsva(color, c.hsva);
        if (c.r >= 0) {
            int r, g, b;
            color.getRgb(r, g, b);
            EXPECT_EQ(r, c.r);
            EXPECT_EQ(g, c.g);
            EXPECT_EQ(b, c.b);
            EXPECT_EQ(color.red(), c.r);
            EXPECT_EQ(color.green(), c.g);
            EXPECT_EQ(color.blue(), c.b);
        }
        // toRgb packs only red, green and blue, so the top byte is 0 whatever the alpha.
        EXPECT_EQ(color.toRgb() >> 24, 0u);
    }
}

TEST(QtwColor, ToQtAndBack)
{
    QtwColor white;
    white.setRgb(QColor(255, 255, 255));
    // Alpha 65535 becomes QColor alpha 255.
    EXPECT_EQ(white.toQColor(), QColor(255, 255, 255));
    EXPECT_EQ(white.toQColor().alpha(), 255);

    QtwColor brown;
    brown.setRgb(30000, 20000, 10000);
    brown.setAlpha(0);
    // Each component is shifted down 8 bits: 30000 → 117, 19999 → 78, 10000 → 39. The expected
    // QColor is opaque although this colour's alpha is 0.
    EXPECT_EQ(brown.toQColor(), QColor(30000 >> 8, 19999 >> 8, 10000 >> 8));
    EXPECT_EQ(brown.toRgb(), (uint(117) << 16) + (uint(78) << 8) + 39u);

    // Half-transparent red over blue.
    QtwColor red;
    red.setRgb(65535, 0, 0);
    red.setAlpha(32768);
    QtwColor blue;
    blue.setRgb(0, 0, 65535);
    // At alpha 32768 red contributes about 32768, 128 after the shift, and blue keeps the other
    // 32767, 127.
    EXPECT_EQ(QtwColor::blendOver(red, blue), QColor(128, 0, 127));
}

TEST(QtwColor, EqualityCountsEveryField)
{
    QtwColor opaque;
    QtwColor transparent(10, 20, 30);
    opaque.setHsv(10, 20, 30);
    // The two differ only in alpha: the default's 65535 against the constructor's 0.
    EXPECT_NE(opaque, transparent);
    transparent.setAlpha(65535);
    EXPECT_EQ(opaque, transparent);

    // Greys of one brightness that remember different hues differ.
    QtwColor one(100, 0, 500), other(200, 0, 500);
    // Both are grey 500 with saturation 0, so their QColors agree, but the remembered hues 100 and
    // 200 still make them unequal.
    EXPECT_EQ(one.toQColor(), other.toQColor());
    EXPECT_NE(one, other);
}

TEST(QtwColor, CopiesShareUntilWritten)
{
    QtwColor first(1000, 2000, 3000);
    QtwColor second = first;
    QtwColor third;
    third = second;
    // Copy construction and assignment both share one block.
    EXPECT_TRUE(first.isSharedWith(second));
    EXPECT_TRUE(first.isSharedWith(third));

    // Writing through second gives it its own block, while first and third go on sharing.
    second.setValue(4000);
    EXPECT_FALSE(second.isSharedWith(first));
    EXPECT_TRUE(first.isSharedWith(third));
    EXPECT_EQ(first.value(), 3000);
    EXPECT_EQ(third.value(), 3000);
    EXPECT_EQ(second.value(), 4000);
    EXPECT_EQ(second.hue(), 1000);

    // Assigning a colour to itself keeps it; the last copy going frees the block (leak checks).
    const QtwColor& same = third;
    // Assigning a colour to itself must not drop the block it shares.
    third = same;
    EXPECT_EQ(third.value(), 3000);
    {
        const QtwColor scoped = first;
        EXPECT_TRUE(scoped.isSharedWith(first));
    }
    // first and third still shared a block, so this write must detach first and leave third's hue
    // at 1000.
    first.setHue(5);
    EXPECT_EQ(third.hue(), 1000);
}

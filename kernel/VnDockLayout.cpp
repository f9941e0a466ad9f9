/*
 * Checks, without restoring anything, that saved main-window layout bytes have the shape
 * QMainWindow::saveState writes. isSound reads the version header, then hands each part to a Walk
 * according to its marker byte. The Walk reads from one QDataStream and keeps only the first
 * fault; after any fault or stream error, ok() turns false and every loop stops. Counts are
 * weighed against the bytes left and nesting is bounded by VnDockLayout::kMaxNesting, so small
 * input cannot demand huge loops or deep recursion.
 */
#include "VnDockLayout.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// The markers and numbers saveState writes.
constexpr int kVersionMarker = 0xff;
constexpr quint8 kDockWidgetStateMarker = 0xfd;
constexpr quint8 kFloatingDockWidgetTabMarker = 0xf9;
constexpr quint8 kToolBarStateMarker = 0xfe;
constexpr quint8 kToolBarStateMarkerEx = 0xfc;
constexpr quint8 kSequenceMarker = 0xfc;
constexpr quint8 kTabMarker = 0xfa;
constexpr quint8 kWidgetMarker = 0xfb;
constexpr qint32 kDockAreas = 4; // left, right, top, bottom

// Reads the layout front to back; the first fault ends the walk and is kept.
class Walk
{
public:
    explicit Walk(const QByteArray& aState) : theStream(aState), theSize(aState.size())
    {
        theStream.setVersion(QDataStream::Qt_6_4);
    }

    bool fail(const QString& aReason)
    {
        // Keeping the first reason reports where the walk first went wrong.
        if (theReason.isEmpty())
            theReason = aReason;
        return false;
    }
    const QString& reason() const { return theReason; }

    bool ok() const { return theStream.status() == QDataStream::Ok && theReason.isEmpty(); }
    bool atEnd() const { return theStream.atEnd(); }
    qint64 left() const { return theSize - theStream.device()->pos(); }

    qint32 integer()
    {
        qint32 value = 0;
        theStream >> value;
        return value;
    }
    quint8 byte()
    {
        quint8 value = 0;
        theStream >> value;
        return value;
    }
    bool skipIntegers(int aCount)
    {
        for (int i = 0; i < aCount; ++i)
            integer();
        // Reading past the end sets the stream's status, so one check after the loop covers all
        // the integers.
        return theStream.status() == QDataStream::Ok || fail(QStringLiteral("cut short"));
    }
    // A name as QDataStream writes a string: its length in bytes, then UTF-16.
    bool name()
    {
        // A length of 0xffffffff is QDataStream's null string and carries no bytes. Any other
        // length must be even, since UTF-16 units take two bytes, and must fit in what is left;
        // for example, a length of 10 with 6 bytes left fails before any skip.
        const quint32 length = quint32(integer());
        if (length == 0xffffffffu)
            return true;
        if (length % 2 != 0 || qint64(length) > left())
            return fail(QStringLiteral("a name longer than the layout"));
        return theStream.skipRawData(int(length)) == int(length) || fail(QStringLiteral("cut short"));
    }
    // A count of entries, each at least aBytes long, that the rest of the layout can hold.
    bool count(qint32 aCount, qint64 aBytes)
    {
        // Three entries of at least 22 bytes need 66 bytes left, while 100 such entries with 60
        // bytes left fail before any loop runs. A negative count fails too.
        return (aCount >= 0 && qint64(aCount) * aBytes <= left()) || fail(QStringLiteral("a count beyond the layout"));
    }

    bool dockArea(int aDepth);
    bool docks();
    bool toolBars(bool anExtended);

private:
    QDataStream theStream;
    qint64 theSize;
    QString theReason;
};

// One area's docks: a sequence or tabs of docks and of further sequences.
bool Walk::dockArea(int aDepth)
{
    if (aDepth > VnDockLayout::kMaxNesting)
        return fail(QStringLiteral("docks nested too deep"));
    const quint8 marker = byte();
    if (marker != kSequenceMarker && marker != kTabMarker)
        return fail(QStringLiteral("an unknown dock marker"));
    if (marker == kTabMarker)
        integer(); // the current tab, checked by the toolkit
    const quint8 orientation = byte();
    if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return fail(QStringLiteral("an unknown orientation"));
    const qint32 items = integer();
    // 22 bytes is the smallest entry: a marker byte, a name length, a flags byte and four
    // integers.
    if (!count(items, 1 + 4 + 1 + 16))
        return false;
    // The results of the calls inside are not checked. A fault leaves ok() false, which ends this
    // loop and makes the final return false.
    for (qint32 i = 0; i < items && ok(); ++i) {
        const quint8 next = byte();
        if (next == kWidgetMarker) {
            // Name, flags and four numbers: a floating dock's place or a docked one's sizes.
            if (!name())
                return false;
            byte();
            skipIntegers(4);
        } else if (next == kSequenceMarker) {
            skipIntegers(4);
            // A sequence entry carries four numbers and then a whole nested area, with its own
            // marker, one level deeper.
            dockArea(aDepth + 1);
        } else {
            return fail(QStringLiteral("an unknown dock entry"));
        }
    }
    return ok() || fail(QStringLiteral("cut short"));
}

bool Walk::docks()
{
    const qint32 areas = integer();
    // Areas here are numbered 0 to 3, while the corners below hold Qt::DockWidgetArea flag values,
    // so the two checks differ.
    if (areas < 0 || areas > kDockAreas)
        return fail(QStringLiteral("more dock areas than a window has"));
    for (qint32 i = 0; i < areas && ok(); ++i) {
        const qint32 area = integer();
        if (area < 0 || area >= kDockAreas)
            return fail(QStringLiteral("dock area %1 of none").arg(area));
        skipIntegers(2); // its size
        dockArea(0);
    }
    skipIntegers(2); // the middle's size
    for (int corner = 0; corner < 4 && ok(); ++corner) {
        const qint32 area = integer();
        if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea && area != Qt::TopDockWidgetArea &&
            area != Qt::BottomDockWidgetArea)
            return fail(QStringLiteral("a corner given to no dock area"));
    }
    return ok() || fail(QStringLiteral("cut short"));
}

bool Walk::toolBars(bool anExtended)
{
    const qint32 lines = integer();
    if (!count(lines, 8))
        return false;
    for (qint32 line = 0; line < lines && ok(); ++line) {
        const qint32 area = integer();
        if (area < 0 || area >= kDockAreas)
            return fail(QStringLiteral("tool bar area %1 of none").arg(area));
        const qint32 bars = integer();
        // The smallest bar is a name length, a flags byte and two integers, plus two more integers
        // in the extended form.
        if (!count(bars, 4 + 1 + 8 + (anExtended ? 8 : 0)))
            return false;
        for (qint32 bar = 0; bar < bars && ok(); ++bar) {
            if (!name())
                return false;
            byte();
            skipIntegers(anExtended ? 4 : 2);
        }
    }
    return ok() || fail(QStringLiteral("cut short"));
}

} // namespace

bool VnDockLayout::isSound(const QByteArray& aState, int aVersion, QString* aReason)
{
    if (aState.isEmpty())
        return true;
    Walk walk(aState);
    // A wrong first integer skips reading the version; either way, the walk fails before any part
    // is read.
    if (walk.integer() != kVersionMarker || walk.integer() != aVersion || !walk.ok())
        walk.fail(QStringLiteral("not a layout of this version"));
    while (walk.ok() && !walk.atEnd()) {
        const quint8 marker = walk.byte();
        if (marker == kDockWidgetStateMarker) {
            walk.docks();
        } else if (marker == kFloatingDockWidgetTabMarker) {
            // Floating tabbed docks: their place, then their docks.
            walk.skipIntegers(4);
            walk.dockArea(0);
        } else if (marker == kToolBarStateMarker || marker == kToolBarStateMarkerEx) {
            walk.toolBars(marker == kToolBarStateMarkerEx);
        } else {
            walk.fail(QStringLiteral("an unknown part"));
        }
    }
    if (!walk.ok()) {
        // A stream error with no recorded reason is reported as cut short.
        if (aReason)
            *aReason = walk.reason().isEmpty() ? QStringLiteral("cut short") : walk.reason();
        return false;
    }
    return true;
}

#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// FreeImage's bitmap, declared here so that FreeImage stays private to the kernel library.
struct FIBITMAP;
class QUndoStack;

// The image metadata packet: the state that belongs to an image (zoom, current calibration, the
// view objects of every tool and the filter chain in its order) as one XML text that travels
// inside the image file, in FreeImage's XMP model under the tag "XMLPacket".
//
// Layout of the text (clip metadata files use the same "Common" and "Objects" elements):
//   <!DOCTYPE Tavrel_doc>
//   <Tavrel_data>
//    <Common Zoom=".." Calibration=".." CalibFrW=".." Unit=".."/>
//    <Objects>
//     <Family Type="1300"> <Object index=".." anim=".."> ...parameters... </Object> ... </Family>
//     ... one family per view-tool type (ascending), then one per chain position ...
//    </Objects>
//   </Tavrel_data>
//
// The text is stored as UTF-8; packets of older files that are not valid UTF-8 are read as
// Latin-1. The document's save writes the packet and its load request applies it; these are the
// workings behind them. GUI thread only (they read and change the kernel data store).
class VnImageMetadata
{
public:
    // Elements nest this deep at most in a packet the system writes (root, Objects, Family, Object,
    // parameter, key frame, point) with room to spare; a deeper packet is not read at all.
    static constexpr int MaxDepth = 32;
    // The packets the system writes take kilobytes; a few megabytes hold thousands of outlined
    // objects. A larger packet, which would keep the GUI thread building its document for minutes,
    // is not read at all, nor is one whose calibration name or unit is longer than a calibration's
    // may be (VnCalibData::kMaxTextLength).
    static constexpr qsizetype MaxBytes = 4 * 1024 * 1024;
    // The zooms a packet may set: a view of the largest image in a few pixels up to the view's
    // largest zoom.
    static constexpr double MinZoom = 1e-6;

    // The packet text of the kernel data store's current state.
    static QString code();
    // Parses a packet once, for hasFilters and decode. A text longer than MaxBytes, nested deeper
    // than MaxDepth, or naming a calibration longer than a calibration's name may be gives an empty
    // document: the packet is ignored whole, as if the file had none. A text the parser cannot read
    // completely is used as far as it was read.
    static QDomDocument parse(const QString& aText);
    // Whether the calibration name and unit of a packet's or clip metadata file's "Common" fit a
    // calibration (true without "Common").
    static bool hasStorableNames(const QDomDocument& aDocument);
    // A zoom and a calibration scale as read from a packet or clip metadata file: a zoom that is not
    // a number from MinZoom to the view's largest zoom reads as 1.0, a scale that is no usable
    // calibration scale (VnCalibData::checkedScale) as 0.0, the scale of no calibration.
    static double checkedZoom(const QString& aText);
    static double checkedScale(const QString& aText);
    // Applies a packet to the kernel: zoom, current calibration, then every object through the
    // tool or filter manipulator registered for its type. The calibration commands go onto aStack
    // (applied at once without one). An empty packet changes nothing.
    //
    // Calibration: one of the packet's name, unit and value (to a thousandth) is selected. When
    // the running system has that name with another unit or value (the user's own), the packet's
    // is created beside it under the first name "<name> (2)", "<name> (3)" ... that is free, or
    // that already holds the packet's values, and selected: measurements of the image keep the
    // scale they were made with.
    static void decode(const QDomDocument& aPacket, QUndoStack* aStack);
    static void decode(const QString& aText, QUndoStack* aStack);
    // Makes calibration aName current: a stored one of that name, unit and scale (to a thousandth,
    // truncated) is selected; otherwise, when aScale is not 0 and aUnit not empty, it is created and
    // selected; otherwise nothing changes. The commands go onto aStack (applied at once without
    // one). Clip metadata files choose their calibration the same way.
    static void selectCalibration(const QString& aName, const QString& aUnit, double aScale, QUndoStack* aStack);
    // Whether the packet holds at least one object of a registered filter type.
    static bool hasFilters(const QDomDocument& aPacket);
    static bool hasFilters(const QString& aText);

    // Attaches the text to a bitmap; true when FreeImage took it.
    static bool attach(FIBITMAP* aBitmap, const QString& aText);
    // The packet of a loaded bitmap; a null string when it has none or one longer than MaxBytes.
    static QString find(FIBITMAP* aBitmap);

    // The packet's bytes as stored, without the terminating zero, and back.
    static QByteArray toBytes(const QString& aText);
    static QString fromBytes(const QByteArray& aBytes);

    VnImageMetadata() = delete;
};

#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>

// A text of the driver, translated in the context of the driver base class.
QString ds3DriverText(const char* aText);

// What the driver knows of each DS-U3 camera type.
struct Ds3CameraType
{
    int type;
    bool colour;
    QSize sensor;
    int liveFormat; // the format code and capture colour mode set on activation
    int liveMode;
    int grabFormat; // the full-sensor picture of the output dialog's preview
    int grabMode;
    int deepMode;         // the 16-bit capture colour mode
    QList<int> supported; // the output formats, in the order the camera lists them
};

// The DS-U3 output formats. A format is one decimal code: resolution index (two lowest digits,
// 0 .. 43) + sizing (0, 100 ... 600) + scaling (0, 100000, 200000) + a millions part (0 or
// 1000000). The lists name the resolutions, sizings and scalings of the open camera's formats in
// first-seen order; positions count from 0.
class Ds3FormatLists
{
public:
    struct Decoded
    {
        int resolution = -1;
        int sizing = -1;
        int scaling = -1;
        int millions = -1;
        QSize size;
        QString name; // "640x480"
    };
    enum Sizing
    {
        SizingNone = 0,
        SizingRoiHalf = 200
    };

    // False for a code whose resolution is not in the table or whose parts are out of range.
    static bool decodeFormat(int aCode, Decoded& aDecoded);
    // A code's resolution, sizing and scaling parts, unchecked.
    static void splitFormat(int aCode, int& aResolution, int& aSizing, int& aScaling);
    // The frame size of a resolution index; invalid when the table has none.
    static QSize resolutionSize(int anIndex);
    // The camera type's entry, null for a type the driver does not know.
    static const Ds3CameraType* cameraType(int aType);

    void clear();
    // Appends r + s + c to the supported formats and, for a resolution in the table, each part's
    // name to its list when it is not there yet.
    void addFormat(int aResolution, int aSizing, int aScaling);
    // The formats of a camera type, in order (none for an unknown type).
    void addFormatsOfType(int aType);

    const QList<int>& getSupported() const { return theSupported; }

    QMap<int, QString> getResolutionNames() const { return names(theResolutions); }
    int getResolutionPosition(int anIndex) const { return position(theResolutions, anIndex); }
    int getResolutionAt(int aPosition) const { return codeAt(theResolutions, aPosition); }
    QSize getResolutionSizeAt(int aPosition) const;

    QMap<int, QString> getSizingNames() const { return names(theSizings); }
    int getSizingAt(int aPosition) const { return codeAt(theSizings, aPosition); }
    int getSizingPosition(int aCode) const { return position(theSizings, aCode); }

    QMap<int, QString> getScalingNames() const { return names(theScalings); }
    int getScalingAt(int aPosition) const { return codeAt(theScalings, aPosition); }
    int getScalingPosition(int aCode) const { return position(theScalings, aCode); }

private:
    using NameList = QList<QPair<int, QString>>;
    static QMap<int, QString> names(const NameList& aList);
    static int position(const NameList& aList, int aCode);
    static int codeAt(const NameList& aList, int aPosition);

    NameList theResolutions;
    NameList theSizings;
    NameList theScalings;
    QList<int> theSupported;
};

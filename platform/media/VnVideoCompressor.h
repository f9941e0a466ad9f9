#pragma once

#include <QMap>
#include <QSize>
#include <QString>

// A video encoder for AVI recording as the user picks it from the compressor list: the name
// shown and the encoder behind it. The recording code opens the encoder by getEncoderName();
// nothing else of the encoding library leaks through this type. A null compressor means
// uncompressed frames.
class VnVideoCompressor
{
public:
    VnVideoCompressor() = default;
    VnVideoCompressor(const QString& aFriendlyName, const QString& anEncoderName);

    bool isNull() const { return theEncoderName.isEmpty(); }
    QString getFriendlyName() const { return theFriendlyName; }
    QString getEncoderName() const { return theEncoderName; }

    bool operator==(const VnVideoCompressor& anOther) const = default;

    // Whether a recording of frames of aFrameSize (at 25 frames a second) can open this encoder
    // here: encoders that need hardware this machine lacks, or that take only some frame sizes,
    // refuse. The null compressor takes every size. Each answer is kept for the process.
    bool canRecord(const QSize& aFrameSize) const;

    // The video encoders of this system that the AVI container can hold, by friendly name; a
    // later encoder of the same friendly name replaces an earlier one. Encoders that need
    // special hardware or are marked experimental are left out: they would fail when recording
    // starts on an ordinary machine.
    static QMap<QString, VnVideoCompressor> listAviCompressors();

private:
    QString theFriendlyName;
    QString theEncoderName;
};

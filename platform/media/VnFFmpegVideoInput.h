#pragma once

#include "VnVideoInputBackend.h"

#include <QByteArray>

// Video-input devices through an FFmpeg input device: "video4linux2" (the default) lists and
// opens the system's cameras and capture cards; any other input format name works the same way
// (tests open "lavfi" sources, which need no hardware).
class VnFFmpegVideoInput : public VnVideoInputBackend
{
public:
    explicit VnFFmpegVideoInput(const QByteArray& anInputFormat = QByteArrayLiteral("video4linux2"));

    QList<Device> listDevices() override;
    std::unique_ptr<VnVideoInputStream> openDevice(const QString& anId, VnAppError& anErr) override;

    // True when FFmpeg on this system has the input format.
    static bool hasInputFormat(const QByteArray& anInputFormat);

private:
    QByteArray theInputFormat;
};

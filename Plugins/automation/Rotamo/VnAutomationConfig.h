#pragma once

#include <QByteArray>
#include <QString>

// One saved set-up of the automation panel: its device choices, the calibration current when it
// was saved and the scan set-up. The values of a missing attribute are the defaults below.
struct VnAutomationConfig
{
    // Device display names as the panel's lists show them.
    QString theCamera;
    QString theResolution;
    QString theStage;
    QString theZAxis;
    QString theShutters;
    QString theFilters;

    // Empty: the file names no calibration.
    QString theCalibName;
    double theCalibAngle = 0.0;
    double theCalibWidth = 0.0;
    QString theCalibUnit = QStringLiteral("pix");

    bool theXYEnable = true;
    double theStartX = 0.0;
    double theStartY = 0.0;
    bool theXYCenter = true;
    int theRows = 1;
    int theCols = 1;

    bool theZEnable = true;
    double theStartZ = 0.0;
    bool theZCenter = true;
    int theZStep = 500;
    int theSlices = 1;

    bool theExpEnable = true;

    bool theActiveShutterEnable = true;
    QString theActiveShutterNum = QStringLiteral("0");

    int theEdfDetails = 3;
    int theEdfSmooth = 1;
    double theMargins = 0.2;
    bool theSmoothSeams = true;
    QString theTilesPath;

    // Grid and slice counts and the spin boxes' ranges a file is held to.
    static constexpr int kMaxGrid = 20;
    static constexpr int kMaxSlices = 10;
    static constexpr int kMinZStep = 10;
    static constexpr int kMaxZStep = 5000;
    // A set-up takes a few hundred bytes; anything far larger is not one.
    static constexpr qint64 kMaxFileSize = 1 << 20;
    // Its elements nest three levels; a deeper file is not parsed at all.
    static constexpr int kMaxDepth = 16;

    bool operator==(const VnAutomationConfig&) const = default;

    // The file's text: UTF-8 XML, reals written so that they read back exactly.
    QByteArray toXml() const;
    // Fills aConfig from a file's text. False when the text holds no "Devices" element (or is no
    // XML at all, is larger than kMaxFileSize or nests deeper than kMaxDepth); aConfig then keeps
    // what it held. Counts and the focus step are held to the ranges the Scan tab offers, the
    // overlap to 1 % .. 50 %; a calibration width that is no usable scale reads as 0.
    static bool fromXml(const QByteArray& aText, VnAutomationConfig& aConfig);
};

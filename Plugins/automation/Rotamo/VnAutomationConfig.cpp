/*
 * Writes and reads the automation panel's saved set-up as XML. toXml builds a fixed tree of
 * Devices, Calibration and Scan elements with one attribute per field. fromXml walks the same tree
 * into a local VnAutomationConfig and copies it to the caller only after every value has been
 * read. Small helpers in an anonymous namespace create child elements and read attributes with
 * defaults. Reals keep all their digits so that a saved set-up compares equal when read back. On
 * reading, counts, steps and the overlap are held to the Scan tab's ranges.
 */
#include "VnAutomationConfig.h"

#include "VnCalibData.h"
#include "VnXmlDepth.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

QString automationConfigReal(double aValue)
{
    // 17 significant digits give every double back exactly: loading compares calibrations exactly.
    return QString::number(aValue, 'g', 17);
}

// Flags are written as "1" or "0"; the reader treats anything but "0" as set, so both values
// round-trip.
QString automationConfigFlag(bool aValue)
{
    return aValue ? QStringLiteral("1") : QStringLiteral("0");
}

// The returned QDomElement is a shared handle to the appended node, so attributes set on it land
// in the document.
QDomElement automationConfigChild(QDomDocument& aDoc, QDomElement& aParent, const QString& aName)
{
    QDomElement element = aDoc.createElement(aName);
    aParent.appendChild(element);
    return element;
}

// Attribute readers: a missing attribute gives the default; text that is no number reads as 0; a
// flag is set unless its text is exactly "0".
QString automationConfigText(const QDomElement& anElement, const QString& aName, const QString& aDefault = {})
{
    return anElement.attribute(aName, aDefault);
}

double automationConfigReadReal(const QDomElement& anElement, const QString& aName, double aDefault)
{
    // hasAttribute is false on a null element as well, so a missing Scan, XY or Z element gives
    // every reader its default.
    if (!anElement.hasAttribute(aName))
        return aDefault;
    const double value = anElement.attribute(aName).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

int automationConfigReadInt(const QDomElement& anElement, const QString& aName, int aDefault)
{
    // toInt gives 0 for text that is no number or does not fit an int. For example, Rows="abc"
    // reads as 0, and the caller then clamps it to 1.
    return anElement.hasAttribute(aName) ? anElement.attribute(aName).toInt() : aDefault;
}

bool automationConfigReadFlag(const QDomElement& anElement, const QString& aName)
{
    // The default "1" makes a missing flag set, and only an exact "0" clears it, so "false" or
    // "no" still read as set.
    return anElement.attribute(aName, QStringLiteral("1")) != QLatin1String("0");
}

} // namespace

QByteArray VnAutomationConfig::toXml() const
{
    QDomDocument doc(QStringLiteral("Automation_config_doc"));
    QDomElement root = doc.createElement(QStringLiteral("Automation_config"));
    doc.appendChild(root);

    QDomElement devices = automationConfigChild(doc, root, QStringLiteral("Devices"));
    automationConfigChild(doc, devices, QStringLiteral("Camera")).setAttribute(QStringLiteral("Type"), theCamera);
    // lastChildElement is the Camera element appended just above, so Res lands beside its Type.
    devices.lastChildElement().setAttribute(QStringLiteral("Res"), theResolution);
    automationConfigChild(doc, devices, QStringLiteral("StageXY")).setAttribute(QStringLiteral("Type"), theStage);
    automationConfigChild(doc, devices, QStringLiteral("StageZ")).setAttribute(QStringLiteral("Type"), theZAxis);
    automationConfigChild(doc, devices, QStringLiteral("Shutters")).setAttribute(QStringLiteral("Type"), theShutters);
    automationConfigChild(doc, devices, QStringLiteral("FilterWheel")).setAttribute(QStringLiteral("Type"), theFilters);

    QDomElement calibration = automationConfigChild(doc, root, QStringLiteral("Calibration"));
    // Without a name the calibration values are not written, and fromXml reads them only when a
    // name is present, so both sides agree.
    if (!theCalibName.isEmpty()) {
        calibration.setAttribute(QStringLiteral("Name"), theCalibName);
        calibration.setAttribute(QStringLiteral("Angle"), automationConfigReal(theCalibAngle));
        calibration.setAttribute(QStringLiteral("Width"), automationConfigReal(theCalibWidth));
        calibration.setAttribute(QStringLiteral("Unit"), theCalibUnit);
    }

    QDomElement scan = automationConfigChild(doc, root, QStringLiteral("Scan"));
    QDomElement xy = automationConfigChild(doc, scan, QStringLiteral("XY"));
    xy.setAttribute(QStringLiteral("XYEnable"), automationConfigFlag(theXYEnable));
    xy.setAttribute(QStringLiteral("StartX"), automationConfigReal(theStartX));
    xy.setAttribute(QStringLiteral("StartY"), automationConfigReal(theStartY));
    xy.setAttribute(QStringLiteral("XYCenter"), automationConfigFlag(theXYCenter));
    xy.setAttribute(QStringLiteral("Rows"), theRows);
    xy.setAttribute(QStringLiteral("Cols"), theCols);
    QDomElement z = automationConfigChild(doc, scan, QStringLiteral("Z"));
    z.setAttribute(QStringLiteral("ZEnable"), automationConfigFlag(theZEnable));
    z.setAttribute(QStringLiteral("StartZ"), automationConfigReal(theStartZ));
    z.setAttribute(QStringLiteral("ZCenter"), automationConfigFlag(theZCenter));
    z.setAttribute(QStringLiteral("Step"), theZStep);
    z.setAttribute(QStringLiteral("Slices"), theSlices);
    QDomElement exp = automationConfigChild(doc, scan, QStringLiteral("Exp"));
    exp.setAttribute(QStringLiteral("ExpEnable"), automationConfigFlag(theExpEnable));
    // Older readers expect it; the bracket always has three pictures two steps apart.
    exp.setAttribute(QStringLiteral("ExpSteps"), 2);
    QDomElement shutter = automationConfigChild(doc, scan, QStringLiteral("ActiveShutter"));
    shutter.setAttribute(QStringLiteral("ActiveShutterEnable"), automationConfigFlag(theActiveShutterEnable));
    shutter.setAttribute(QStringLiteral("ActiveShutterNum"), theActiveShutterNum);
    QDomElement advanced = automationConfigChild(doc, scan, QStringLiteral("AdvancedParams"));
    advanced.setAttribute(QStringLiteral("EDFDetails"), theEdfDetails);
    advanced.setAttribute(QStringLiteral("EDFSmooth"), theEdfSmooth);
    advanced.setAttribute(QStringLiteral("Margins"), automationConfigReal(theMargins));
    advanced.setAttribute(QStringLiteral("SmoothSeams"), automationConfigFlag(theSmoothSeams));
    advanced.setAttribute(QStringLiteral("TilesPath"), theTilesPath);
    // toString(1) indents each nesting level by one space; the UTF-8 bytes are what fromXml tries
    // first.
    return doc.toString(1).toUtf8();
}

bool VnAutomationConfig::fromXml(const QByteArray& aText, VnAutomationConfig& aConfig)
{
    if (aText.size() > kMaxFileSize)
        return false;
    // Files are written as UTF-8, but one from another machine may hold its text as Latin-1 (a
    // unit "µm" as one byte): read such a file as Latin-1, so its units still match ours.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(aText);
    // One invalid UTF-8 sequence anywhere makes the whole text Latin-1; a plain ASCII file decodes
    // the same either way.
    if (utf8.hasError())
        text = QString::fromLatin1(aText);
    QDomDocument doc;
    // The depth check runs on the text before setContent, so a deeply nested file never reaches
    // the DOM parser; setContent fails on text that is not well-formed XML.
    if (!VnXmlDepth::isWithin(text, kMaxDepth) || !doc.setContent(text))
        return false;
    // The root element's name is not checked: any document whose root has a Devices child is
    // accepted.
    const QDomElement root = doc.documentElement();
    const QDomElement devices = root.firstChildElement(QStringLiteral("Devices"));
    if (devices.isNull())
        return false;

    // Fields start from the struct's defaults, and each reader below is given the same default, so
    // an absent attribute leaves the field as declared.
    VnAutomationConfig config;
    const QDomElement camera = devices.firstChildElement(QStringLiteral("Camera"));
    config.theCamera = automationConfigText(camera, QStringLiteral("Type"));
    config.theResolution = automationConfigText(camera, QStringLiteral("Res"));
    config.theStage =
        automationConfigText(devices.firstChildElement(QStringLiteral("StageXY")), QStringLiteral("Type"));
    config.theZAxis = automationConfigText(devices.firstChildElement(QStringLiteral("StageZ")), QStringLiteral("Type"));
    config.theShutters =
        automationConfigText(devices.firstChildElement(QStringLiteral("Shutters")), QStringLiteral("Type"));
    config.theFilters =
        automationConfigText(devices.firstChildElement(QStringLiteral("FilterWheel")), QStringLiteral("Type"));

    const QDomElement calibration = root.firstChildElement(QStringLiteral("Calibration"));
    config.theCalibName = automationConfigText(calibration, QStringLiteral("Name"));
    // Values without a name belong to no calibration: nothing reads them.
    if (!config.theCalibName.isEmpty()) {
        config.theCalibAngle = automationConfigReadReal(calibration, QStringLiteral("Angle"), 0.0);
        // A scale that would turn every measurement into NaN is no calibration's.
        config.theCalibWidth =
            VnCalibData::checkedScale(automationConfigReadReal(calibration, QStringLiteral("Width"), 0.0));
        // A missing unit gives "pix", matching the struct's default.
        config.theCalibUnit = automationConfigText(calibration, QStringLiteral("Unit"), QStringLiteral("pix"));
    }

    const QDomElement scan = root.firstChildElement(QStringLiteral("Scan"));
    const QDomElement xy = scan.firstChildElement(QStringLiteral("XY"));
    config.theXYEnable = automationConfigReadFlag(xy, QStringLiteral("XYEnable"));
    config.theStartX = automationConfigReadReal(xy, QStringLiteral("StartX"), 0.0);
    config.theStartY = automationConfigReadReal(xy, QStringLiteral("StartY"), 0.0);
    config.theXYCenter = automationConfigReadFlag(xy, QStringLiteral("XYCenter"));
    // A count outside the Scan tab's range would plan a grid (and a mosaic) the tab cannot show.
    config.theRows = std::clamp(automationConfigReadInt(xy, QStringLiteral("Rows"), 1), 1, kMaxGrid);
    // Cols follows the same rule as Rows: Cols="35" becomes kMaxGrid (20), and Cols="x" reads as 0
    // and becomes 1.
    config.theCols = std::clamp(automationConfigReadInt(xy, QStringLiteral("Cols"), 1), 1, kMaxGrid);
    const QDomElement z = scan.firstChildElement(QStringLiteral("Z"));
    config.theZEnable = automationConfigReadFlag(z, QStringLiteral("ZEnable"));
    config.theStartZ = automationConfigReadReal(z, QStringLiteral("StartZ"), 0.0);
    config.theZCenter = automationConfigReadFlag(z, QStringLiteral("ZCenter"));
    // A missing Step gives 500; any value is held to kMinZStep..kMaxZStep (10..5000). Slices is
    // held to 1..kMaxSlices.
    config.theZStep = std::clamp(automationConfigReadInt(z, QStringLiteral("Step"), 500), kMinZStep, kMaxZStep);
    config.theSlices = std::clamp(automationConfigReadInt(z, QStringLiteral("Slices"), 1), 1, kMaxSlices);
    config.theExpEnable =
        automationConfigReadFlag(scan.firstChildElement(QStringLiteral("Exp")), QStringLiteral("ExpEnable"));
    const QDomElement shutter = scan.firstChildElement(QStringLiteral("ActiveShutter"));
    config.theActiveShutterEnable = automationConfigReadFlag(shutter, QStringLiteral("ActiveShutterEnable"));
    // The shutter number stays text and is not checked as a number.
    config.theActiveShutterNum = automationConfigText(shutter, QStringLiteral("ActiveShutterNum"), QStringLiteral("0"));
    const QDomElement advanced = scan.firstChildElement(QStringLiteral("AdvancedParams"));
    // Both EDF values are held to 0..99, with defaults of 3 and 1.
    config.theEdfDetails = std::clamp(automationConfigReadInt(advanced, QStringLiteral("EDFDetails"), 3), 0, 99);
    config.theEdfSmooth = std::clamp(automationConfigReadInt(advanced, QStringLiteral("EDFSmooth"), 1), 0, 99);
    // The overlap divides the tile step; outside the dialog's 1 % .. 50 % it plans no sane grid.
    config.theMargins = std::clamp(automationConfigReadReal(advanced, QStringLiteral("Margins"), 0.2), 0.01, 0.5);
    // Unlike the other flags, SmoothSeams is read as a number. Any non-zero integer sets it, text
    // that is no number reads as 0 and clears it, and a missing attribute sets it.
    config.theSmoothSeams = automationConfigReadInt(advanced, QStringLiteral("SmoothSeams"), 1) != 0;
    config.theTilesPath = automationConfigText(advanced, QStringLiteral("TilesPath"));
    // Only here is aConfig touched: every field is replaced at once, including those the file did
    // not name.
    aConfig = config;
    return true;
}

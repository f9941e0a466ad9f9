#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QDomElement;

// Attributes of one "Data" element as (name, text) pairs, in the order a driver reads or writes
// them.
using VnSettingsAttributes = QList<QPair<QString, QString>>;

// The lines a driver logs when the camera settings file fails it. Each driver words them its own
// way; domError is the (translated) start of the parse failure line, to which the helper adds
// the error line, " :" and the parser's message.
struct VnCameraSettingsTexts
{
    QString openForRead = QStringLiteral("Cannot open 'ScCameras.ini' file.");
    QString openForStore = QStringLiteral("Cannot open 'ScCameras.ini' file.");
    QString openForWrite = QStringLiteral("Cannot open 'ScCameras.ini' file.");
    QString domError = QStringLiteral("Cannot read 'ScCameras.ini' file. DOM error in line ");
};

// "ScCameras.ini": the one XML file in which every camera and stand driver keeps its settings per
// model, under an element named after its vendor:
//
//   <anything>                       document element, its name is not compared
//     <Vendor>                       e.g. "Nikon_Instruments", "ProgRes", "DeltaPix", "Canon"
//       <Model Name="...">           the model name the driver forms
//         <Data attr="..." .../>     the settings, numbers written as decimal text
//
// Other nodes are skipped at every level and attributes a driver does not know survive a rewrite.
// The drivers never create the file: without it (or without a document element) nothing is
// read or written, and each failure is one logged line; the program makes the file at its start
// (installInitialFile). Rewrites go through a temporary file that replaces the old one only once
// completely written, so a crash or a full disk never costs the other drivers their settings.
//
// Files beyond a few megabytes or nested beyond any sane depth are refused like a file that does
// not parse. Not thread-safe across instances on one file; the drivers call it on the GUI thread.
class VnCameraSettingsFile
{
public:
    // Decides whether a "Model" element's "Name" belongs to the camera at hand.
    using ModelMatch = std::function<bool(const QString& aModelName)>;

    VnCameraSettingsFile(const QString& aPath, const QString& aVendor,
                         const VnCameraSettingsTexts& aTexts = VnCameraSettingsTexts());

    // The settings folder's "ScCameras.ini".
    static QString defaultPath();
    // "Name" equal to aModel, case-sensitive.
    static ModelMatch exactModel(const QString& aModel);
    // A non-empty "Name" that aCameraName starts with ("Canon G" serves every "Canon G..." camera).
    static ModelMatch modelPrefixOf(const QString& aCameraName);

    // Calls aVisit once per matching "Data" element, in document order, with the table's
    // attributes in the table's order: the element's text where it has the attribute, the
    // table's default where not. False (logged) when the file cannot be opened or parsed.
    bool read(const ModelMatch& aModel, const VnSettingsAttributes& aTable,
              const std::function<void(const VnSettingsAttributes&)>& aVisit) const;
    bool read(const QString& aModel, const VnSettingsAttributes& aTable,
              const std::function<void(const VnSettingsAttributes&)>& aVisit) const;

    // Writes the attributes that aValues gives (asked once per element written, so values that
    // are read from a camera are read for each) into every "Data" element of aModel, creating
    // the vendor, "Model" and "Data" elements that are missing (each under the last matching
    // parent), and rewrites the file. Nothing is written when the file cannot be opened or
    // parsed; the old file stays whole when the new one cannot be written. All logged.
    bool store(const QString& aModel, const std::function<VnSettingsAttributes()>& aValues) const;

    // The first file a settings folder gets: a document element and nothing else. Writes it to
    // aPath when no file is there or when the file there is damaged (it cannot be opened, does not
    // parse, or is refused as too large or too deep), which is logged; a sound file is kept as it
    // is. False when the file could not be written.
    static bool installInitialFile(const QString& aPath);

    // The DS-U3 driver's element: vendor "Nikon_Instruments", model "U3_" + the camera's name, its
    // attributes in reading order with their defaults, and its log texts.
    static QString ds3Vendor() { return QStringLiteral("Nikon_Instruments"); }
    static QString ds3Model(const QString& aCameraName) { return QStringLiteral("U3_") + aCameraName; }
    static VnSettingsAttributes ds3Attributes();
    static VnCameraSettingsTexts ds3Texts();

    // Upper bounds of what is read: larger files and deeper nesting are refused as damaged.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    static constexpr int MaxDepth = 64;

private:
    enum class Parse
    {
        Done,
        NotOpened,
        Damaged // aWhy: the line, " :" and what is wrong
    };
    static Parse parse(const QString& aPath, class QDomDocument& aDocument, QString& aWhy);
    bool load(class QDomDocument& aDocument, const QString& anOpenFailure) const;
    void forEachData(const QDomElement& aRoot, const ModelMatch& aModel,
                     const std::function<void(QDomElement&, QDomElement&, QDomElement&)>& aVisit) const;

    QString thePath;
    QString theVendor;
    VnCameraSettingsTexts theTexts;
};

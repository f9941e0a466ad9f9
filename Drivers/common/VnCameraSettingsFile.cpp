/*
 * Reads and writes per-model camera settings stored as attributes of Data elements in an XML file,
 * nested as root, then vendor elements named by theVendor, then Model elements carrying a Name
 * attribute. parse checks the file's size and nesting before handing it to QDomDocument, and load
 * turns its result into logged messages. forEachData walks each vendor, matching model and Data
 * element for both read and store. store creates whatever vendor, model or Data element is missing
 * and writes the whole document back through VnSafeFile; installInitialFile puts an empty document
 * in place when the file is absent or cannot be parsed.
 */
#include "VnCameraSettingsFile.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnSafeFile.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {
// Names used in the file's layout: Model elements under a vendor element, told apart by their Name
// attribute, hold the Data elements.
const QString MODEL = QStringLiteral("Model");
const QString NAME = QStringLiteral("Name");
const QString DATA = QStringLiteral("Data");

// A root with no vendors: every read then finds nothing, and the first store adds the vendor,
// Model and Data elements.
const QByteArray INITIAL_CONTENT = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ScCameras/>\n";

// Nesting that no settings file needs would make writing the document back recurse without
// bound; such a file is damaged. Returns the line of the first element too deep, 0 when none is.
qint64 lineOfExcessDepth(const QString& aText, int aMaxDepth)
{
    // A streaming reader, so the depth is measured without building the tree that could be too
    // deep.
    QXmlStreamReader reader(aText);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // With aMaxDepth 2, a root with children passes, and the first grandchild of the root,
            // at depth 3, is reported by its line, which is never 0.
            if (++depth > aMaxDepth)
                return reader.lineNumber();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return 0; // a syntax error is left to the DOM parser, which reports it in its own words
}
} // namespace

VnCameraSettingsFile::VnCameraSettingsFile(const QString& aPath, const QString& aVendor,
                                           const VnCameraSettingsTexts& aTexts)
    : thePath(aPath), theVendor(aVendor), theTexts(aTexts)
{
}

QString VnCameraSettingsFile::defaultPath()
{
    return VnAppSettings::theAppSettingsPath + QStringLiteral("/ScCameras.ini");
}

VnCameraSettingsFile::ModelMatch VnCameraSettingsFile::exactModel(const QString& aModel)
{
    // Matches only a Name equal to the model.
    return [aModel](const QString& aName) { return aName == aModel; };
}

VnCameraSettingsFile::ModelMatch VnCameraSettingsFile::modelPrefixOf(const QString& aCameraName)
{
    // Matches a Name the camera name begins with; an empty Name never matches, though every string
    // starts with it. E.g. Name "AB" matches camera "AB-12" but not camera "A".
    return [aCameraName](const QString& aName) { return !aName.isEmpty() && aCameraName.startsWith(aName); };
}

bool VnCameraSettingsFile::load(QDomDocument& aDocument, const QString& anOpenFailure) const
{
    QString why;
    // NotOpened logs the caller's text alone; Damaged logs domError followed by the line and
    // message from parse.
    switch (parse(thePath, aDocument, why)) {
    case Parse::Done:
        return true;
    case Parse::NotOpened:
        VnAppError::logError(anOpenFailure);
        return false;
    case Parse::Damaged:
        VnAppError::logError(theTexts.domError + why);
        return false;
    }
    // Reached only with a value outside the enum.
    return false;
}

VnCameraSettingsFile::Parse VnCameraSettingsFile::parse(const QString& aPath, QDomDocument& aDocument, QString& aWhy)
{
    const auto damaged = [&aWhy](qint64 aLine, const QString& aMessage) {
        aWhy = QString::number(aLine) + QStringLiteral(" :") + aMessage;
        return Parse::Damaged;
    };
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        return Parse::NotOpened;
    // The size is checked before reading and again after it (the file may grow meanwhile).
    const QByteArray bytes = file.size() > MaxFileSize ? QByteArray() : file.readAll();
    // file.size() is asked again, so a file that passed the first check but grew past the limit
    // during the read is refused too.
    if (file.size() > MaxFileSize || bytes.size() > MaxFileSize)
        return damaged(0, QStringLiteral("file larger than %1 bytes").arg(MaxFileSize));
    if (file.error() != QFileDevice::NoError)
        return damaged(0, file.errorString());
    const QString text = QString::fromUtf8(bytes);
    // Runs before the DOM parse, so a document nested too deeply is never built by it.
    if (const qint64 line = lineOfExcessDepth(text, MaxDepth))
        return damaged(line, QStringLiteral("elements nested deeper than %1").arg(MaxDepth));
    QString message;
    int line = 0;
    int column = 0;
    // The false argument turns namespace processing off.
    if (!aDocument.setContent(text, false, &message, &line, &column))
        return damaged(line, message);
    // A root element is required because forEachData and store start from it.
    if (aDocument.documentElement().isNull())
        return damaged(line, QStringLiteral("no document element"));
    return Parse::Done;
}

void VnCameraSettingsFile::forEachData(
    const QDomElement& aRoot, const ModelMatch& aModel,
    const std::function<void(QDomElement&, QDomElement&, QDomElement&)>& aVisit) const
{
    // Every match is visited, in document order: a file with two "Data" elements for one model
    // has both read (the later wins) and both written.
    for (QDomElement vendor = aRoot.firstChildElement(theVendor); !vendor.isNull();
         vendor = vendor.nextSiblingElement(theVendor)) {
        QDomElement none;
        // The first call for each vendor has a null model and Data, which lets store note the
        // vendor even when none of its models match.
        aVisit(vendor, none, none);
        for (QDomElement model = vendor.firstChildElement(MODEL); !model.isNull();
             model = model.nextSiblingElement(MODEL)) {
            if (!aModel(model.attribute(NAME)))
                continue;
            // Then one call per matching model with a null Data, followed by one call per Data
            // element of that model.
            aVisit(vendor, model, none);
            for (QDomElement data = model.firstChildElement(DATA); !data.isNull(); data = data.nextSiblingElement(DATA))
                aVisit(vendor, model, data);
        }
    }
}

bool VnCameraSettingsFile::read(const ModelMatch& aModel, const VnSettingsAttributes& aTable,
                                const std::function<void(const VnSettingsAttributes&)>& aVisit) const
{
    QDomDocument document;
    if (!load(document, theTexts.openForRead))
        return false;
    forEachData(document.documentElement(), aModel, [&](QDomElement&, QDomElement&, QDomElement& aData) {
        // Vendor and model visits carry a null Data and are skipped.
        if (aData.isNull())
            return;
        VnSettingsAttributes values;
        values.reserve(aTable.size());
        // Values come in table order; an attribute that the Data element lacks takes the table's
        // fallback.
        for (const auto& [name, fallback] : aTable)
            values.append({name, aData.attribute(name, fallback)});
        // aVisit runs once per matching Data element, so with none it never runs and read still
        // returns true; false means only that the file could not be loaded.
        aVisit(values);
    });
    return true;
}

bool VnCameraSettingsFile::read(const QString& aModel, const VnSettingsAttributes& aTable,
                                const std::function<void(const VnSettingsAttributes&)>& aVisit) const
{
    return read(exactModel(aModel), aTable, aVisit);
}

bool VnCameraSettingsFile::store(const QString& aModel, const std::function<VnSettingsAttributes()>& aValues) const
{
    QDomDocument document;
    if (!load(document, theTexts.openForStore))
        return false;
    QDomElement root = document.documentElement();

    // aValues is called afresh for every Data element written.
    auto write = [&aValues](QDomElement& aData) {
        for (const auto& [name, value] : aValues())
            aData.setAttribute(name, value);
    };
    // The last vendor seen and the last matching model receive the missing elements; a new Model
    // therefore goes under the last vendor in the file.
    QDomElement lastVendor;
    QDomElement lastModel;
    bool wroteData = false;
    forEachData(root, exactModel(aModel), [&](QDomElement& aVendor, QDomElement& aModelElement, QDomElement& aData) {
        lastVendor = aVendor;
        if (!aModelElement.isNull())
            lastModel = aModelElement;
        if (!aData.isNull()) {
            write(aData);
            wroteData = true;
        }
    });
    // No vendor element at all: one is appended to the root.
    if (lastVendor.isNull()) {
        lastVendor = document.createElement(theVendor);
        root.appendChild(lastVendor);
    }
    if (lastModel.isNull()) {
        lastModel = document.createElement(MODEL);
        lastModel.setAttribute(NAME, aModel);
        lastVendor.appendChild(lastModel);
    }
    // A matching model without any Data element gets one, filled with the same values.
    if (!wroteData) {
        QDomElement data = document.createElement(DATA);
        write(data);
        lastModel.appendChild(data);
    }

    QString why;
    // The whole document, indented by one space per level, replaces the file's contents.
    if (!VnSafeFile::write(thePath, document.toString(1).toUtf8(), why)) {
        VnAppError::logError(theTexts.openForWrite + QStringLiteral(" ") + why);
        return false;
    }
    return true;
}

// Each pair is an attribute name and the fallback that read uses when a Data element lacks it;
// read hands the pairs on in this order.
VnSettingsAttributes VnCameraSettingsFile::ds3Attributes()
{
    // Automatic exposure comes before its bias, so that a stored bias reaches the camera even
    // with automatic exposure off.
    return {{QStringLiteral("Post"), QStringLiteral("0")},      {QStringLiteral("Exp"), QStringLiteral("20000")},
            {QStringLiteral("AutoExp"), QStringLiteral("0")},   {QStringLiteral("ExpBias"), QStringLiteral("7")},
            {QStringLiteral("Gain"), QStringLiteral("10")},     {QStringLiteral("WbRed"), QStringLiteral("2000")},
            {QStringLiteral("WbBlue"), QStringLiteral("1000")}, {QStringLiteral("Br"), QStringLiteral("0")},
            {QStringLiteral("Sat"), QStringLiteral("0")},       {QStringLiteral("Hue"), QStringLiteral("0")}};
}

VnCameraSettingsTexts VnCameraSettingsFile::ds3Texts()
{
    VnCameraSettingsTexts texts;
    texts.openForRead = QStringLiteral("Cannot open 'ScCameras.ini' file in getInitialData().");
    texts.openForStore = QStringLiteral("Cannot open 'ScCameras.ini' file for reading in storeData().");
    texts.openForWrite = QStringLiteral("Cannot open 'ScCameras.ini' file for writing in storeData().");
    // Driver texts are translated in the context of the driver base class.
    texts.domError =
        QCoreApplication::translate("VnPhotoDeviceDriver", "Cannot read 'ScCameras.ini' file. DOM error in line ");
    return texts;
}

bool VnCameraSettingsFile::installInitialFile(const QString& aPath)
{
    // damage stays empty when the file does not exist, so a fresh file is then written without
    // logging.
    QString damage;
    if (QFileInfo::exists(aPath)) {
        QDomDocument document;
        switch (parse(aPath, document, damage)) {
        // A file that parses is left as it is.
        case Parse::Done:
            return true;
        case Parse::NotOpened:
            // An existing file that cannot be opened is replaced like a damaged one.
            damage = QStringLiteral("it cannot be opened");
            break;
        case Parse::Damaged:
            damage = QStringLiteral("DOM error in line ") + damage;
            break;
        }
    }
    // A damaged file would refuse every store for good: the cameras' settings start afresh.
    QString why;
    // Returns whether the empty document was written; the log line tells whether the damaged file
    // was replaced.
    const bool written = VnSafeFile::write(aPath, INITIAL_CONTENT, why);
    if (!damage.isEmpty()) {
        VnAppError::logError(
            written
                ? QStringLiteral("'ScCameras.ini' file was damaged (%1); a new empty one replaces it.").arg(damage)
                : QStringLiteral("'ScCameras.ini' file is damaged (%1) and cannot be replaced: %2").arg(damage, why));
    }
    return written;
}

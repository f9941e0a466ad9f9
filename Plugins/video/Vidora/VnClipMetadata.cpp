/*
 * Reads clip metadata files and applies them to the kernel. readFile bounds the size, decodes the
 * bytes and parses them under a nesting limit. It refuses a document whose calibration names
 * cannot be stored. load then sets the zoom and the calibration from "Common" and creates each
 * object of "Objects". It counts the objects first, so the progress label can read "n of total".
 * findClipPath falls back to the metadata file's folder when the recorded path is gone.
 */
#include "VnClipMetadata.h"

#include "VnImageMetadata.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnXmlDepth.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace {
const QString COMMON = QStringLiteral("Common");
const QString OBJECTS = QStringLiteral("Objects");

// The texts belong to the clip player panel's translations.
QString tr(const char* aText)
{
    return QCoreApplication::translate("SfGuiMovieControl", aText);
}

} // namespace

VnClipMetadata::ReadResult VnClipMetadata::readFile(const QString& aPath, QString& aText, QDomDocument& aDocument)
{
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    // The size is checked before reading, so a huge file is never read. The read still asks for
    // one byte past the limit, so a file that grew after the check fails the second test.
    if (file.size() > kMaxFileSize)
        return TooLarge;
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return TooLarge;
    const QString text = VnImageMetadata::fromBytes(bytes);
    parse(text, aDocument);
    // aText is set only for an accepted file, and a refusal here also empties the parsed document.
    if (!VnImageMetadata::hasStorableNames(aDocument)) {
        aDocument.clear();
        return NameTooLong;
    }
    aText = text;
    return Read;
}

bool VnClipMetadata::parse(const QString& aText, QDomDocument& aDocument)
{
    aDocument.clear();
    // Nesting is checked on the raw text, so a deeply nested file never reaches setContent.
    if (!VnXmlDepth::isWithin(aText, kMaxDepth))
        return false;
    if (!aDocument.setContent(aText)) {
        aDocument.clear();
        return false;
    }
    return true;
}

QString VnClipMetadata::findClipPath(const QDomDocument& aDocument, const QString& aFolder)
{
    const QString media = aDocument.documentElement().firstChildElement(COMMON).attribute(QStringLiteral("Media"));
    if (!media.isEmpty() && QFileInfo::exists(media))
        return media;
    // Only the file name counts then; a path written on another system may use either separator.
    const qsizetype cut = std::max(media.lastIndexOf(QLatin1Char('/')), media.lastIndexOf(QLatin1Char('\\')));
    // Example: Media "C:\clips\cells.avi" is not found and aFolder is "/data", so the result is
    // "/data/cells.avi". With no Media at all, cut is -1 and the result is aFolder followed by
    // "/".
    return aFolder + QLatin1Char('/') + media.mid(cut + 1);
}

void VnClipMetadata::load(const QDomDocument& aDocument, QUndoStack* aStack, QProgressDialog* aProgress)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    QDomElement root = aDocument.documentElement();
    // Listeners hear of the document before any zoom, calibration or object from it is applied.
    VnSFSignalCenter::getInstance()->emitSignalMetadataAboutToLoad(root);

    QString name = tr("None");
    QString unit = QStringLiteral("pix");
    // Without a Common element, the calibration named None in pixels with scale 0 is selected.
    double scale = 0.0;
    const QDomElement common = root.firstChildElement(COMMON);
    if (!common.isNull()) {
        kd->setCurrentZoom(
            VnImageMetadata::checkedZoom(common.attribute(QStringLiteral("Zoom"), QStringLiteral("1.0"))));
        name = common.attribute(QStringLiteral("Calibration"), name);
        unit = common.attribute(QStringLiteral("Unit"), unit);
        scale = VnImageMetadata::checkedScale(common.attribute(QStringLiteral("CalibFrW"), QStringLiteral("0.0")));
    }
    VnImageMetadata::selectCalibration(name, unit, scale, aStack);

    const QDomElement objects = root.firstChildElement(OBJECTS);
    if (objects.isNull())
        return;
    int total = 0;
    // The total counts every child node, comments and text included, and number below counts the
    // same nodes, so the label ends at total of total.
    for (QDomNode family = objects.firstChild(); !family.isNull(); family = family.nextSibling())
        total += int(family.childNodes().count());
    // Lets the progress dialog repaint before the first object is created.
    QCoreApplication::processEvents();
    int number = 0;
    for (QDomElement family = objects.firstChildElement(); !family.isNull(); family = family.nextSiblingElement()) {
        bool ok = false;
        int type = family.attribute(QStringLiteral("Type")).toInt(&ok, 10);
        // A family whose Type is missing or not a decimal number creates its objects with type 0.
        if (!ok)
            type = 0;
        for (QDomNode node = family.firstChild(); !node.isNull(); node = node.nextSibling()) {
            ++number;
            if (aProgress)
                aProgress->setLabelText(tr("Loading ") + QString::number(number) + tr(" of ") + QString::number(total) +
                                        tr(" objects"));
            QCoreApplication::processEvents();
            // A comment or stray text among the objects is no object.
            const QDomElement element = node.toElement();
            if (!element.isNull())
                kd->createObjectDataFromXML(type, element, aProgress);
        }
    }
}

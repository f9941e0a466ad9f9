/*
 * Writes and reads the XML packet a picture carries in its XMP metadata: the current zoom, the
 * current calibration and the kernel's objects. code() builds the packet from the kernel data
 * singleton, attach() stores it as an ASCII XMP tag and find() reads it back. parse() bounds the
 * text's size and nesting before the XML parser sees it, and drops packets whose names are too
 * long. decode() then applies the packet, through the undo stack when one is given. Text crosses
 * the tag as UTF-8, and bytes that are not valid UTF-8 are read as Latin-1.
 */
#include "VnImageMetadata.h"

#include "VnCalibData.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnXmlDepth.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QStringDecoder>
#include <QUndoStack>
#include <QVector>

#include <FreeImage.h>

#include <cmath>

namespace {
const QString DOC_TYPE = QStringLiteral("Tavrel_doc");
const QString ROOT = QStringLiteral("Tavrel_data");
const QString COMMON = QStringLiteral("Common");
const QString OBJECTS = QStringLiteral("Objects");
const QString FAMILY = QStringLiteral("Family");
const QString OBJECT = QStringLiteral("Object");
const QString TYPE = QStringLiteral("Type");
const QString ZOOM = QStringLiteral("Zoom");
const QString CALIBRATION = QStringLiteral("Calibration");
const QString CALIB_SCALE = QStringLiteral("CalibFrW");
const QString UNIT = QStringLiteral("Unit");
// Key under which attach() stores the packet and find() looks it up, both as the tag's own key and
// in the XMP metadata model.
const char* const TAG_KEY = "XMLPacket";

// Texts of the packet that the user may see belong to the document's translations.
QString tr(const char* aText)
{
    return QCoreApplication::translate("VnPhotoEditor", aText);
}

// Same name, same unit, and the same value in whole thousandths (truncated): the written number
// may differ from the stored one in its last digits.
bool sameCalibration(const VnCalibData& aCalibration, double aScale, const QString& aUnit)
{
    // For example, scales 2.5004 and 2.5009 both give 2500 and match, while 2.5 and 2.501 give
    // 2500 and 2501 and do not.
    return qint64(aCalibration.theScale * 1000.0) == qint64(aScale * 1000.0) && aCalibration.theUnit == aUnit;
}

// With a stack, the stack owns the command and runs it on push, so the user can undo it; without
// one, the command runs once and is deleted, and nothing can undo it.
void push(QUndoStack* aStack, QUndoCommand* aCommand)
{
    if (aStack) {
        aStack->push(aCommand);
    } else {
        aCommand->redo();
        delete aCommand;
    }
}

int familyType(const QDomElement& aFamily)
{
    // A missing or non-numeric Type attribute reads as 0.
    return aFamily.attribute(TYPE).toInt(nullptr, 10);
}
} // namespace

QString VnImageMetadata::code()
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    QDomDocument doc(DOC_TYPE);
    QDomElement root = doc.createElement(ROOT);

    QDomElement common = doc.createElement(COMMON);
    common.setAttribute(ZOOM, kd->getCurrentZoom());
    // An empty (not null) name: the store writes the current calibration's name into it.
    QString name = QLatin1String("");
    const VnCalibData calibration = kd->getCurrentCalibData(name);
    common.setAttribute(CALIBRATION, name);
    common.setAttribute(CALIB_SCALE, calibration.theScale);
    common.setAttribute(UNIT, calibration.theUnit);
    root.appendChild(common);

    QDomElement objects = doc.createElement(OBJECTS);
    const VnImageFilterPipe* pipe = kd->getImageFilterPipe();
    const int chainLength = pipe->getFilterCount();
    // Filter objects are written in chain order, not in type order: loading rebuilds the chain
    // by appending each filter in turn.
    QVector<VnKernelObjectData*> chainSlots(chainLength, nullptr);
    // Families of a type that has a filter manipulator are not written in this loop. Each such
    // object goes into the slot of the first pipe filter with the same index and type, and an
    // object that matches no filter is left out of the packet.
    const QMap<int, QMap<int, VnKernelObjectData*>>& all = kd->getObjects();
    for (auto type = all.cbegin(); type != all.cend(); ++type) {
        if (kd->getFilterManipulator(type.key())) {
            for (auto object = type.value().cbegin(); object != type.value().cend(); ++object) {
                for (int p = 0; p < chainLength; ++p) {
                    const VnImageFilter* filter = pipe->getFilter(p);
                    if (filter && filter->getFilterIndex() == object.key() && filter->getFilterType() == type.key()) {
                        chainSlots[p] = object.value();
                        break;
                    }
                }
            }
            continue;
        }
        QDomElement family = doc.createElement(FAMILY);
        family.setAttribute(TYPE, type.key());
        for (auto object = type.value().cbegin(); object != type.value().cend(); ++object) {
            QDomElement element = doc.createElement(OBJECT);
            kd->createXMLFromObjectData(object.key(), object.value(), doc, element, nullptr);
            family.appendChild(element);
        }
        objects.appendChild(family);
    }
    // Each chain filter gets a Family element of its own, so a type used twice in the chain yields
    // two families of that type, in chain order.
    for (VnKernelObjectData* object : chainSlots) {
        if (!object)
            continue;
        QDomElement family = doc.createElement(FAMILY);
        family.setAttribute(TYPE, object->getType());
        QDomElement element = doc.createElement(OBJECT);
        kd->createXMLFromObjectData(kd->getObjectIdx(object), object, doc, element, nullptr);
        family.appendChild(element);
        objects.appendChild(family);
    }
    root.appendChild(objects);
    doc.appendChild(root);
    return doc.toString(1);
}

QDomDocument VnImageMetadata::parse(const QString& aText)
{
    QDomDocument doc(DOC_TYPE);
    // The size is counted in UTF-16 code units against MaxBytes, and depth is checked before any
    // parsing. A refused text gives a document without a root, which decode() ignores and
    // hasFilters() reports as having no filters.
    if (aText.isEmpty() || aText.size() > MaxBytes || !VnXmlDepth::isWithin(aText, MaxDepth))
        return doc;
    // Whatever the parser built of a damaged text is read as far as it goes.
    doc.setContent(aText);
    // One over-long calibration name or unit drops the whole packet, objects included. A packet
    // without a Common element reads both as empty and passes.
    if (!hasStorableNames(doc))
        return QDomDocument(DOC_TYPE);
    return doc;
}

bool VnImageMetadata::hasStorableNames(const QDomDocument& aDocument)
{
    const QDomElement common = aDocument.documentElement().firstChildElement(COMMON);
    return common.attribute(CALIBRATION).size() <= VnCalibData::kMaxTextLength &&
           common.attribute(UNIT).size() <= VnCalibData::kMaxTextLength;
}

double VnImageMetadata::checkedZoom(const QString& aText)
{
    // "nan" and "inf" read as numbers too.
    bool ok = false;
    const double zoom = aText.toDouble(&ok);
    // For example, "nan" parses with ok true but fails isfinite, and a zoom below MinZoom or above
    // the editor's maximum also falls back to 1.0.
    return ok && std::isfinite(zoom) && zoom >= MinZoom && zoom <= VnScEditor::kMaxZoom ? zoom : 1.0;
}

double VnImageMetadata::checkedScale(const QString& aText)
{
    // Text that is no number reads as 0.0 already.
    return VnCalibData::checkedScale(aText.toDouble());
}

void VnImageMetadata::decode(const QString& aText, QUndoStack* aStack)
{
    decode(parse(aText), aStack);
}

void VnImageMetadata::decode(const QDomDocument& aPacket, QUndoStack* aStack)
{
    const QDomElement root = aPacket.documentElement();
    if (root.isNull())
        return;
    VnSFKernelData* kd = VnSFKernelData::getInstance();

    const QDomElement common = root.firstChildElement(COMMON);
    if (!common.isNull()) {
        // Missing attributes fall back to zoom 1.0, the translated name "None", unit "pix" and
        // scale 0.
        kd->setCurrentZoom(checkedZoom(common.attribute(ZOOM, QStringLiteral("1.0"))));
        const QString name = common.attribute(CALIBRATION, tr("None"));
        const QString unit = common.attribute(UNIT, QStringLiteral("pix"));
        const double scale = checkedScale(common.attribute(CALIB_SCALE, QStringLiteral("0.0")));
        selectCalibration(name, unit, scale, aStack);
    }

    const QDomElement objects = root.firstChildElement(OBJECTS);
    if (objects.isNull())
        return;
    // Every element child of Objects is treated as a family, whatever its tag name. Its objects
    // are created in document order, which for filters is the chain order code() wrote.
    for (QDomElement family = objects.firstChildElement(); !family.isNull(); family = family.nextSiblingElement()) {
        const int type = familyType(family);
        // Comments or stray text in a family are no objects.
        for (QDomElement object = family.firstChildElement(); !object.isNull(); object = object.nextSiblingElement())
            kd->createObjectDataFromXML(type, object, nullptr);
    }
}

void VnImageMetadata::selectCalibration(const QString& aName, const QString& aUnit, double aScale, QUndoStack* aStack)
{
    // The file's calibration under its own name, or beside the user's own of that name: a local
    // "10x" of another scale must never stand in for the file's "10x".
    const QMap<QString, VnCalibData>& calibrations = VnSFKernelData::getInstance()->getCalibrations();
    // For example, if a local "10x" has another scale and "10x (2)" matches, "10x (2)" is
    // selected. If "10x (2)" does not exist, it is created with the file's values. The search
    // stops at the first free name.
    QString candidate = aName;
    bool found = false;
    for (int n = 2;; ++n) {
        const auto it = calibrations.constFind(candidate);
        if (it == calibrations.cend())
            break;
        if (sameCalibration(it.value(), aScale, aUnit)) {
            found = true;
            break;
        }
        candidate = aName + QStringLiteral(" (%1)").arg(n);
    }
    if (found) {
        push(aStack, new CmdCurrentCalibration(candidate));
    } else if (aScale != 0.0 && !aUnit.isEmpty()) {
        push(aStack, new CmdCreateCalibration(candidate, VnCalibData(aScale, aUnit, 0.0)));
        push(aStack, new CmdCurrentCalibration(candidate));
    }
}

bool VnImageMetadata::hasFilters(const QString& aText)
{
    return hasFilters(parse(aText));
}

bool VnImageMetadata::hasFilters(const QDomDocument& aPacket)
{
    const QDomElement objects = aPacket.documentElement().firstChildElement(OBJECTS);
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (QDomElement family = objects.firstChildElement(); !family.isNull(); family = family.nextSiblingElement()) {
        // A filter family counts only when it has at least one element child.
        if (kd->getFilterManipulator(familyType(family)) && !family.firstChildElement().isNull())
            return true;
    }
    return false;
}

bool VnImageMetadata::attach(FIBITMAP* aBitmap, const QString& aText)
{
    if (!aBitmap)
        return false;
    QByteArray bytes = toBytes(aText);
    // The value is a zero-terminated text; its length counts the zero.
    const DWORD length = DWORD(qstrnlen(bytes.constData(), size_t(bytes.size())) + 1);
    FITAG* tag = FreeImage_CreateTag();
    if (!tag)
        return false;
    // The chain stops at the first setter that fails, and the tag is deleted whether or not it was
    // stored.
    const bool ok = FreeImage_SetTagKey(tag, TAG_KEY) && FreeImage_SetTagLength(tag, length) &&
                    FreeImage_SetTagCount(tag, length) && FreeImage_SetTagType(tag, FIDT_ASCII) &&
                    FreeImage_SetTagValue(tag, bytes.constData()) &&
                    FreeImage_SetMetadata(FIMD_XMP, aBitmap, TAG_KEY, tag);
    FreeImage_DeleteTag(tag);
    return ok;
}

QString VnImageMetadata::find(FIBITMAP* aBitmap)
{
    FITAG* tag = nullptr;
    if (!aBitmap || !FreeImage_GetMetadata(FIMD_XMP, aBitmap, TAG_KEY, &tag) || !tag ||
        FreeImage_GetTagType(tag) != FIDT_ASCII || FreeImage_GetTagCount(tag) == 0)
        return QString();
    const char* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
    // Refused before a copy is made: the file decides the tag's length.
    if (!value || FreeImage_GetTagLength(tag) > DWORD(MaxBytes) + 1)
        return QString();
    return fromBytes(QByteArray(value, qsizetype(qstrnlen(value, FreeImage_GetTagLength(tag)))));
}

QByteArray VnImageMetadata::toBytes(const QString& aText)
{
    return aText.toUtf8();
}

QString VnImageMetadata::fromBytes(const QByteArray& aBytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(aBytes);
    // On any invalid UTF-8 sequence, the whole byte array is decoded again as Latin-1, one
    // character per byte, so the text is never empty because of a bad byte.
    if (utf8.hasError())
        return QString::fromLatin1(aBytes);
    return text;
}

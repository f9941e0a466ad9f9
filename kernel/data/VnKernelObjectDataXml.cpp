// The XML form of one kernel object, shared by the image metadata packet, the filter presets
// and the clip metadata files.
#include "VnKernelObjectDataDescr.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDomNodeList>
#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QProgressDialog>

#include <cmath>
#include <map>

namespace {

// The writer and the reader share these names, so changing one makes files written earlier
// unreadable.
const QString theIndexAttr = QStringLiteral("index");
const QString theAnimAttr = QStringLiteral("anim");
const QString theKeyframeTag = QStringLiteral("KF");
const QString theFrameAttr = QStringLiteral("F");
const QString theValueAttr = QStringLiteral("V");
const QString thePointTag = QStringLiteral("P");
const QString thePointAttr = QStringLiteral("XY");
const QString theByteTag = QStringLiteral("B");
const QString theByteAttr = QStringLiteral("CHR");

// Points travel as two 16-bit two's complement halves in one unsigned number, x low.
uint packPoint(const QPoint& aPoint)
{
    // For example, (-1, 2) packs as 65535 + 2 * 65536 = 196607. Coordinates outside -32768..32767
    // lose their high bits.
    return uint(aPoint.x() & 0xFFFF) + uint(aPoint.y() & 0xFFFF) * 65536u;
}

QPoint unpackPoint(uint aPacked)
{
    // Casting each half to qint16 restores the sign: 196607 gives 65535, which becomes -1, and 2.
    return QPoint(qint16(quint16(aPacked & 0xFFFF)), qint16(quint16(aPacked >> 16)));
}

void stepProgress(QProgressDialog* aProgress, int aCount, int aTotal)
{
    if (!aProgress)
        return;
    // One more than the total, so the dialog never resets itself before the work is done.
    aProgress->setMinimum(0);
    aProgress->setMaximum(aTotal + 1);
    aProgress->setValue(aCount);
    // This lets the dialog repaint between key frames during a long read or write.
    QCoreApplication::processEvents();
}

void writeValue(QDomDocument& aDocument, QDomElement& aKeyframe, QMetaType::Type aType, const QVariant& aValue)
{
    switch (aType) {
    case QMetaType::Bool:
        aKeyframe.setAttribute(theValueAttr, aValue.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::Int:
        aKeyframe.setAttribute(theValueAttr, aValue.toInt());
        break;
    case QMetaType::Double:
        aKeyframe.setAttribute(theValueAttr, aValue.toDouble());
        break;
    case QMetaType::QString:
        aKeyframe.setAttribute(theValueAttr, aValue.toString());
        break;
    case QMetaType::QColor:
        // The colour is stored as its QRgb number, and readValue rebuilds it with QColor(QRgb).
        aKeyframe.setAttribute(theValueAttr, uint(aValue.value<QColor>().rgb()));
        break;
    case QMetaType::QFont:
        aKeyframe.setAttribute(theValueAttr, aValue.value<QFont>().toString());
        break;
    case QMetaType::QPoint:
        aKeyframe.setAttribute(theValueAttr, packPoint(aValue.toPoint()));
        break;
    // A polygon or a byte array does not fit one attribute, so it becomes one child element per
    // point or per byte, in order.
    case QMetaType::QPolygon: {
        const QPolygon polygon = aValue.value<QPolygon>();
        for (const QPoint& point : polygon) {
            QDomElement child = aDocument.createElement(thePointTag);
            child.setAttribute(thePointAttr, packPoint(point));
            aKeyframe.appendChild(child);
        }
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = aValue.toByteArray();
        for (const char byte : bytes) {
            QDomElement child = aDocument.createElement(theByteTag);
            // Each byte is written as a signed number from -128 to 127, and the char() conversion
            // in readValue gives back the same byte.
            child.setAttribute(theByteAttr, int(qint8(byte)));
            aKeyframe.appendChild(child);
        }
        break;
    }
    // A type not listed here writes no value, and readValue turns it into an invalid QVariant.
    default:
        break;
    }
}

// Comments or stray text in a hand-edited file are not data.
QList<QDomElement> childElements(const QDomNode& aParent)
{
    QList<QDomElement> elements;
    const QDomNodeList children = aParent.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        if (children.item(i).isElement())
            elements.append(children.item(i).toElement());
    }
    return elements;
}

QVariant readValue(const QDomElement& aKeyframe, QMetaType::Type aType)
{
    switch (aType) {
    case QMetaType::Bool:
        // A missing attribute reads as false.
        return QVariant(aKeyframe.attribute(theValueAttr, QStringLiteral("0")).toInt() != 0);
    case QMetaType::Int:
        return QVariant(aKeyframe.attribute(theValueAttr).toInt());
    case QMetaType::Double: {
        // "nan" and "inf" read as numbers; no parameter of the system can take them.
        const double value = aKeyframe.attribute(theValueAttr).toDouble();
        return QVariant(std::isfinite(value) ? value : 0.0);
    }
    case QMetaType::QString:
        return QVariant(aKeyframe.attribute(theValueAttr));
    case QMetaType::QColor:
        return QVariant(QColor(QRgb(aKeyframe.attribute(theValueAttr).toUInt())));
    case QMetaType::QFont: {
        QFont font;
        // If the string cannot be parsed, the default font is kept.
        font.fromString(aKeyframe.attribute(theValueAttr));
        return QVariant(font);
    }
    case QMetaType::QPoint:
        return QVariant(unpackPoint(aKeyframe.attribute(theValueAttr).toUInt()));
    case QMetaType::QPolygon: {
        const QList<QDomElement> children = childElements(aKeyframe);
        // The number of points is the number of element children. A child without an XY attribute
        // reads as 0, which gives the point (0, 0).
        QPolygon polygon(children.size());
        for (qsizetype i = 0; i < children.size(); ++i)
            polygon[i] = unpackPoint(children[i].attribute(thePointAttr).toUInt());
        return QVariant::fromValue(polygon);
    }
    case QMetaType::QByteArray: {
        const QList<QDomElement> children = childElements(aKeyframe);
        QByteArray bytes(children.size(), '\0');
        for (qsizetype i = 0; i < children.size(); ++i)
            bytes[i] = char(children[i].attribute(theByteAttr).toInt());
        return QVariant(bytes);
    }
    default:
        return QVariant();
    }
}

} // namespace

void VnKernelObjectDataDescr::createXMLFromObjectData(int anIndex, VnKernelObjectData* anObject,
                                                      QDomDocument& aDocument, QDomElement& anElement,
                                                      QProgressDialog* aProgress) const
{
    // A null object, or one of another type, leaves anElement untouched.
    if (!anObject || anObject->getType() != theType)
        return;
    anElement.setAttribute(theIndexAttr, anIndex);
    anElement.setAttribute(theAnimAttr, anObject->isAnimated() ? QStringLiteral("1") : QStringLiteral("0"));

    // The total counts every key frame of every declared parameter, default frames included, and
    // sets the scale of the progress dialog.
    int total = 0;
    for (const ParamDescr& descr : theParams)
        total += int(anObject->getAnimationKeyframes(int(descr.theIndex)).size());

    int count = 0;
    for (auto it = theParams.cbegin(); it != theParams.cend(); ++it) {
        const ParamDescr& descr = it.value();
        // Each parameter gets an element named by its lower-case name, even when it has no key
        // frames.
        QDomElement param = aDocument.createElement(it.key());
        for (const VnParamKeyframe& keyframe : anObject->getAnimationKeyframes(int(descr.theIndex))) {
            stepProgress(aProgress, ++count, total);
            QDomElement element = aDocument.createElement(theKeyframeTag);
            element.setAttribute(theFrameAttr, keyframe.getFrame());
            writeValue(aDocument, element, descr.theType, keyframe.getValue());
            param.appendChild(element);
        }
        anElement.appendChild(param);
    }
}

VnKernelObjectData* VnKernelObjectDataDescr::createObjectDataFromXML(const QDomElement& anElement, int& anIndex,
                                                                     QProgressDialog* aProgress) const
{
    // Kinds start as constant and are set only for parameters whose element is read, so a
    // parameter missing from the XML stays constant.
    auto* object = new VnKernelObjectData(
        createKeyframeVector(), QVector<ParamDescr::KeyframeType>(qMax(theParamCount, 0), ParamDescr::KeyframeConstant),
        0);
    // A missing or non-numeric index or anim attribute reads as 0.
    anIndex = anElement.attribute(theIndexAttr).toInt();
    object->theAnimated = anElement.attribute(theAnimAttr).toInt() != 0;

    const QDomNodeList children = anElement.childNodes();
    // This total counts every child node, text and comments included, so the progress may stop
    // short of it.
    int total = 0;
    for (int i = 0; i < children.count(); ++i)
        total += children.item(i).childNodes().count();

    int count = 0;
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.item(i);
        if (!node.isElement())
            continue;
        const QDomElement paramElement = node.toElement();
        ParamDescr descr;
        // Tag names are matched without regard to case. An unknown name, or an index outside the
        // object, skips that element.
        if (!getParamDescr(paramElement.tagName(), descr) || descr.theIndex >= uint(object->theParamCount))
            continue;
        VnKernelObjectData::Param& param = object->theParams[int(descr.theIndex)];

        // Keyed by frame: a damaged or hand-edited file may list key frames out of order or
        // twice, and interpolation needs the default first and the rest ascending. The last
        // key frame read for a frame wins, as it would in an editor that appends its changes.
        std::map<qint64, VnParamKeyframe> byFrame;
        // The frames already stored are added first, so a parameter element that appears twice
        // merges into one list.
        for (const VnParamKeyframe& keyframe : param.theKeyframes)
            byFrame[keyframe.getFrame()] = keyframe;
        for (const QDomElement& element : childElements(paramElement)) {
            stepProgress(aProgress, ++count, total);
            const qint64 frame = element.attribute(theFrameAttr).toLongLong();
            // Below -1 lie only computed values, which are never stored.
            if (frame < VnParamKeyframe::DefaultFrame)
                continue;
            // An unsupported value type is stored as an invalid QVariant.
            byFrame[frame] = VnParamKeyframe(frame, readValue(element, descr.theType));
        }
        param.theKeyframes.clear();
        // A std::map iterates in ascending key order, so the default frame -1 comes first.
        for (const auto& entry : byFrame)
            param.theKeyframes.append(entry.second);
        param.theKind = descr.theKeyframeType;
    }
    return object;
}

/*
 * Parses the camera's raw replies with VnPtpData::Reader: the device list's count, a device
 * description's model name, an event container's code and first parameter, and a property
 * description's allowed values. Each parser bounds its reader by the reply's size (all but
 * readEvent also by their buffer's size) and checks reader.ok(), so a short reply gives 0, an
 * empty name, a zero parameter or an error rather than bytes past its end.
 */
#include "CnReplies.h"

#include "VnPtpData.h"

#include <algorithm>

namespace CnReplies {

int deviceCount(const uchar* aList, int aSize)
{
    VnPtpData::Reader reader(aList, std::min(aSize, ListBufferSize));
    const quint32 claimed = reader.get32();
    if (!reader.ok())
        return 0;
    const qsizetype held = reader.remaining() / DeviceRecordSize;
    // Example: a list that claims 10 devices but has room for only 3 records after the count gives
    // 3.
    return int(std::min<qsizetype>(claimed, held));
}

QString modelName(const uchar* anInfo, int aSize)
{
    VnPtpData::Reader reader(anInfo, std::min(aSize, InfoBufferSize));
    reader.skip(8);     // standard version, vendor extension id and version
    reader.getString(); // vendor extension description
    reader.skip(2);     // functional mode
    for (int array = 0; array < 5; ++array)
        reader.skipArray(2); // operations, events, properties, capture and image formats
    reader.getString();      // manufacturer
    const QString model = reader.getString();
    return reader.ok() ? model : QString();
}

bool readEvent(const uchar* aContainer, int aSize, Event& anEvent)
{
    VnPtpData::Reader reader(aContainer, aSize);
    const quint32 length = reader.get32();
    // The container's own length must reach past the length field and fit in the bytes received;
    // the second reader is then bounded by that length.
    if (!reader.ok() || length < 8 || length > quint32(aSize))
        return false;
    VnPtpData::Reader container(aContainer, qsizetype(length));
    container.skip(6);
    anEvent.code = container.get16();
    container.skip(4); // transaction
    const quint32 parameter = container.get32();
    // A container of 12 bytes still yields its code, but the parameter would lie past its end, so
    // it reads as 0.
    anEvent.parameter = container.ok() ? parameter : 0;
    return true;
}

QList<QVariant> readDescription(const uchar* aDescription, int aSize, int& aKind, QString& anError)
{
    anError.clear();
    QList<QVariant> values;
    VnPtpData::Reader reader(aDescription, std::min(aSize, DescriptionBufferSize));
    reader.skip(2); // property code
    const quint16 type = reader.get16();
    reader.skip(1); // get/set
    const int width = VnPtpData::widthOf(type);
    const bool isString = type == VnPtpData::StringType;
    // An unknown type is rejected only when the type could actually be read; a description cut
    // short before it falls through to the error below.
    if (reader.ok() && width == 0 && !isString) {
        anError = QStringLiteral("Wrong value type");
        return values;
    }
    auto readValue = [&]() -> QVariant {
        if (isString)
            return reader.getString();
        return int(reader.getNumber(width));
    };
    readValue(); // factory default
    readValue(); // current value
    const quint8 form = reader.get8();
    if (reader.ok() && form == 1) {
        if (!isString)
            for (int i = 0; i < 3; ++i)
                values.append(readValue());
        // A range of strings gives no values, only the kind.
        aKind = 1;
    } else if (reader.ok() && form == 2) {
        const int count = reader.get16();
        for (int i = 0; i < count && reader.ok(); ++i)
            values.append(readValue());
        aKind = 0;
    } else if (reader.ok()) {
        anError = QStringLiteral("Wrong range type");
        return values;
    }
    // Any read past the end, whether in the defaults, the range or the enumeration, discards the
    // values and sets the kind to -1.
    if (!reader.ok()) {
        aKind = -1;
        anError = QStringLiteral("Property description cut short");
        values.clear();
    }
    return values;
}

} // namespace CnReplies

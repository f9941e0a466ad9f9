// What another process sends the running instance of Tavrel: length-prefixed UTF-8 messages, read
// off the front of a buffer one after another.
#include "QtwLocalPeer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QByteArray buffer(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    QString message;
    while (QtwLocalPeer::decodeMessage(buffer, &message) == QtwLocalPeer::Decoded::Complete) {
    }
    return 0;
}

/*
 * Counts open elements in one streaming pass. For example, with aMaxDepth 2 the third nested start
 * tag makes depth 3, and the function returns that tag's line.
 */
#include "VnXmlDepth.h"

#include <QXmlStreamReader>

qint64 VnXmlDepth::lineTooDeep(const QString& aText, int aMaxDepth)
{
    QXmlStreamReader reader(aText);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > aMaxDepth)
                return reader.lineNumber();
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return 0;
}

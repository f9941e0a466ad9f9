/*
 * Converts the kernel's filter chain to and from the preset XML document. build walks every chain
 * position, writes one Filter element per present filter with its type and position, and lets the
 * kernel fill each element from the filter's object. read checks the size and nesting depth before
 * parsing, then collects the Filter children that carry a decimal Type, keeping their elements
 * alive in the caller's document.
 */
#include "SfFilterPreset.h"

#include "VnAppSettings.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnImageMetadata.h"
#include "VnSFKernelData.h"
#include "VnXmlDepth.h"

#include <QDomNodeList>

namespace {
const QString DOCTYPE = QStringLiteral("Filter_preset_doc");
const QString ROOT = QStringLiteral("Filter_preset");
const QString FILTERS = QStringLiteral("Filters");
const QString FILTER = QStringLiteral("Filter");
const QString TYPE = QStringLiteral("Type");
const QString POS = QStringLiteral("Pos");
} // namespace

const QString SfFilterPreset::theExtension = QStringLiteral("fset");

QString SfFilterPreset::folder()
{
    return VnAppSettings::theAppSettingsPath + QStringLiteral("/filter_sets");
}

QDomDocument SfFilterPreset::build()
{
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = kernel->getImageFilterPipe();
    QDomDocument document(DOCTYPE);
    QDomElement root = document.createElement(ROOT);
    QDomElement filters = document.createElement(FILTERS);
    for (int i = 0; i < pipe->getFilterCount(); ++i) {
        const VnImageFilter* filter = pipe->getFilter(i);
        // An empty slot is skipped while i still counts it, so Pos values can have gaps.
        if (!filter)
            continue;
        const int type = filter->getFilterType();
        const int index = filter->getFilterIndex();
        QDomElement element = document.createElement(FILTER);
        element.setAttribute(TYPE, type);
        element.setAttribute(POS, i);
        kernel->createXMLFromObjectData(index, kernel->getObject(type, index), document, element, nullptr);
        if (!element.isNull())
            filters.appendChild(element);
    }
    root.appendChild(filters);
    document.appendChild(root);
    return document;
}

QByteArray SfFilterPreset::toBytes(const QDomDocument& aDocument)
{
    // An indent of one space per nesting level gives the layout shown in the header.
    return aDocument.toString(1).toUtf8();
}

bool SfFilterPreset::read(const QByteArray& aBytes, QDomDocument& aDocument, QList<Entry>& aFilters)
{
    aFilters.clear();
    // Checked before any decoding, so an oversized input costs only this comparison.
    if (aBytes.size() > kMaxBytes)
        return false;
    aDocument = QDomDocument(DOCTYPE);
    const QString text = VnImageMetadata::fromBytes(aBytes);
    // The depth test runs on the decoded text, so a file nested too deep is rejected before
    // QDomDocument parses it.
    if (!VnXmlDepth::isWithin(text, kMaxDepth))
        return false;
    // A parse failure needs no answer of its own: a document that did not parse has no "Filters".
    aDocument.setContent(text);
    const QDomNode filters = aDocument.documentElement().namedItem(FILTERS);
    if (filters.isNull() || !filters.isElement())
        return false;
    const QDomNodeList children = filters.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomElement element = children.item(i).toElement();
        bool numeric = false;
        // A child that is not an element converts to a null QDomElement with an empty Type, which
        // fails the number check and is skipped; so does Type="x7".
        const int type = element.attribute(TYPE).toInt(&numeric, 10);
        if (!numeric)
            continue;
        // Checked before appending, so exactly kMaxFilters entries pass, and the next numeric one
        // empties the list and fails the whole read.
        if (aFilters.size() == kMaxFilters) {
            aFilters.clear();
            return false;
        }
        aFilters.append(Entry{type, element});
    }
    return true;
}

/*
 * Stores report image markers (TemplateImageId or InsertedImageId) in a private character-format
 * property instead of as anchor names. adoptMarkers moves an anchor name that is a marker into
 * that property on a filled document. toHtml writes the property back into the HTML as an id
 * attribute on the image tag. Both find images with the same fragment scan and use the same
 * markerProperty key.
 */
#include "SfReportMarkers.h"

#include "SfReportText.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFragment>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace SfReportMarkers {

int markerProperty()
{
    // Both adoptMarkers and toHtml read and write the marker under this one key.
    return QTextFormat::UserProperty + 53;
}

namespace {

bool reportMarkersIsMarker(const QString& aName)
{
    return aName == SfReportText::TemplateImageId || aName == SfReportText::InsertedImageId;
}

struct ReportMarkersImage
{
    // The position and length are in document characters. The format is copied at scan time.
    int position;
    int length;
    QTextCharFormat format;
};

// The images of aDocument, in document order.
QList<ReportMarkersImage> reportMarkersImages(const QTextDocument& aDocument)
{
    QList<ReportMarkersImage> images;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // An image with its own character format forms its own fragment, so fragments are
            // checked one by one.
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    return images;
}

} // namespace

void adoptMarkers(QTextDocument* aDocument)
{
    // With undo turned off, the rewrite is not an undo step. Restoring the modified flag
    // afterwards keeps the document from looking edited.
    const bool undo = aDocument->isUndoRedoEnabled();
    const bool modified = aDocument->isModified();
    aDocument->setUndoRedoEnabled(false);
    // One edit for all images: the document is laid out once at its end, not for every cursor move.
    QTextCursor edit(aDocument);
    edit.beginEditBlock();
    for (const ReportMarkersImage& image : reportMarkersImages(*aDocument)) {
        const QStringList anchors = image.format.anchorNames();
        QString marker;
        // If an image carries both markers, the last one in the list wins.
        for (const QString& name : anchors) {
            if (reportMarkersIsMarker(name))
                marker = name;
        }
        if (marker.isEmpty())
            continue;
        QTextCharFormat format = image.format;
        format.setProperty(markerProperty(), marker);
        QStringList others = anchors;
        others.removeAll(marker);
        // When the marker was the only anchor name, the image stops being an anchor, unless it
        // also has a link target.
        if (others.isEmpty()) {
            format.clearProperty(QTextFormat::AnchorName);
            if (format.anchorHref().isEmpty())
                format.clearProperty(QTextFormat::IsAnchor);
        } else {
            format.setAnchorNames(others);
        }
        // The stored positions stay valid because setCharFormat changes only formats, never the
        // text length.
        QTextCursor cursor(aDocument);
        cursor.setPosition(image.position);
        cursor.setPosition(image.position + image.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    edit.endEditBlock();
    aDocument->setUndoRedoEnabled(undo);
    aDocument->setModified(modified);
}

QString toHtml(const QTextDocument& aDocument)
{
    // Copying a document lays it out, pictures loaded again: only marked images need the copy.
    const QList<ReportMarkersImage> images = reportMarkersImages(aDocument);
    // Without marked images, the plain HTML export is used and no copy is made.
    if (std::none_of(images.begin(), images.end(), [](const ReportMarkersImage& anImage) {
            return reportMarkersIsMarker(anImage.format.property(markerProperty()).toString());
        }))
        return aDocument.toHtml();
    // The copy's marked images get names of their own, found again in the HTML and rewritten.
    std::unique_ptr<QTextDocument> copy(aDocument.clone());
    copy->setUndoRedoEnabled(false);
    // The random stamp keeps the placeholder names from matching text the document already holds.
    const QString stamp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Marked
    {
        QString stand;
        QString marker;
        QString source;
    };
    QList<Marked> marked;
    // The copy is only written, never shown: one edit keeps it from being laid out.
    QTextCursor edit(copy.get());
    edit.beginEditBlock();
    for (const ReportMarkersImage& image : reportMarkersImages(*copy)) {
        const QString marker = image.format.property(markerProperty()).toString();
        if (!reportMarkersIsMarker(marker))
            continue;
        QTextImageFormat format = image.format.toImageFormat();
        // The placeholder name is numbered by its place among marked images; the third marked
        // image gets 2. The real image name is kept to write back later.
        Marked entry{QStringLiteral("tavrel-marked-%1-%2").arg(marked.size()).arg(stamp), marker, format.name()};
        format.setName(entry.stand);
        QTextCursor cursor(copy.get());
        cursor.setPosition(image.position);
        cursor.setPosition(image.position + image.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
        marked.append(entry);
    }
    edit.endEditBlock();
    QString html = copy->toHtml();
    for (const Marked& entry : marked) {
        const QString head = QStringLiteral("<img src=\"") + entry.stand + QLatin1Char('"');
        qsizetype from = 0;
        while ((from = html.indexOf(head, from)) >= 0) {
            // Everything between the placeholder's quote and ">" is kept. A trailing "/" and
            // spaces are dropped.
            const qsizetype end = html.indexOf(QLatin1Char('>'), from + head.size());
            if (end < 0)
                break;
            QString attributes = html.mid(from + head.size(), end - from - head.size());
            if (attributes.endsWith(QLatin1Char('/')))
                attributes.chop(1);
            while (attributes.endsWith(QLatin1Char(' ')))
                attributes.chop(1);
            // The source is escaped and quoted. An empty source leaves a bare "src=".
            const QString source =
                entry.source.isEmpty() ? QString() : QLatin1Char('"') + entry.source.toHtmlEscaped() + QLatin1Char('"');
            // For example, a tag with the placeholder src, a width="10" attribute and a closing
            // "/" becomes an img tag with width="10", then id= followed by the marker, then
            // src="pic.jpg".
            const QString tag = QStringLiteral("<img") + attributes + QStringLiteral(" id=") + entry.marker +
                                QStringLiteral(" src=") + source + QLatin1Char('>');
            html.replace(from, end + 1 - from, tag);
            // The search continues after the new tag, so the rewritten text is not scanned again.
            from += tag.size();
        }
    }
    return html;
}

} // namespace SfReportMarkers

#pragma once

#include <QString>

class QTextDocument;

// The image markers of reports and templates ("TEMPLATE_IMG", the slot of the report's picture, and
// "INSERTED_IMG", a picture the user chose) as the rich-text area keeps them.
//
// In the HTML they are the id of an image: <img id=TEMPLATE_IMG src=>. The rich-text engine reads
// such an id as an anchor name of the image, writes it back as an empty anchor before the image and
// loses it on the next read, so a template saved twice would no longer make a report with its
// picture. The area therefore holds the marker as a property of the image's format, and the HTML
// it writes is made here, with every marked image in the form that the template filling looks for.
namespace SfReportMarkers {

// The format property that holds an image's marker in the document.
int markerProperty();

// Moves the markers of aDocument's images from their anchor names to the marker property. Call it
// right after the document read its HTML; it changes no undo history and no modified state.
void adoptMarkers(QTextDocument* aDocument);

// aDocument's HTML with every marked image written as <img … id=MARKER src="SOURCE">, or with an
// empty source as <img … id=MARKER src=> (the slot of a template).
QString toHtml(const QTextDocument& aDocument);

} // namespace SfReportMarkers

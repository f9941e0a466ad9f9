#pragma once

#include <QString>

// The nesting check that every reader of outside XML (presets, automation configurations, camera
// settings, metadata packets and clip metadata files) makes before it builds a document.
//
// Qt's document tree is built and torn down recursively, and its parser slows with the square of
// the depth: a file of a few hundred kilobytes nested a hundred thousand levels deep ties the GUI
// thread up for minutes and then overflows the stack. Nothing the system writes nests more than a
// few levels, so a reader refuses a text deeper than it needs, found by one streaming pass whose
// cost per level is constant.
class VnXmlDepth
{
public:
    // The line of the first element nested deeper than aMaxDepth (the document element is at depth
    // 1), or 0 when there is none. Namespaces are not looked at, so the scan reads at least as far
    // as any document parser does; it ends at the text's first syntax error, where the parser ends
    // too (saying why the text does not parse is the parser's job).
    static qint64 lineTooDeep(const QString& aText, int aMaxDepth);
    static bool isWithin(const QString& aText, int aMaxDepth) { return lineTooDeep(aText, aMaxDepth) == 0; }

    VnXmlDepth() = delete;
};

#pragma once

#include <QString>

// How deep the elements and tables of a template or report nest, as the rich-text engine will nest
// them, found before the engine sees the text. The engine builds its tree recursively and its time
// grows with the square of the nesting. It lays a table in a table cell out again for every level
// around it, so a table costs about twice as much for each table it stands in: twenty tables one
// inside the other take more than a minute, and a table of two cells each holding such a table,
// eight levels deep, seconds. Reports and templates made with the editor nest a few levels.
//
// The scan reads tags as the engine does (every "<" opens a tag, "<!" a comment or declaration) and
// nests elements by the engine's rules: img, br, hr and meta hold nothing, nor does a tag written
// with "/" before its ">"; a paragraph or list item directly inside one of its kind ends that one; a
// cell, row or table section goes into the nearest row or table (one is made around a cell or row
// that has none); a paragraph ends the paragraph around the text elements it stands in, unless the
// text may restyle elements as blocks; an end tag closes the nearest open element of its name and
// everything inside it. Where it cannot be sure, the scan counts deeper, never shallower.
class SfReportNesting
{
public:
    static constexpr int MaxDepth = 100;
    // The tables of a text weighed by their nesting: 1 for a table outside any other, 2 for one in
    // a table, 4 for one in a table in a table, and so on.
    static constexpr qint64 MaxTableWeight = 1024;

    struct Depth
    {
        int elements = 0;       // the deepest nesting of elements
        qint64 tableWeight = 0; // the tables, weighed as above
    };
    // The nesting of aHtml as the editor would show it.
    static Depth measure(const QString& aHtml);
    // Whether the editor can show aHtml: elements nest at most MaxDepth deep and its tables weigh at
    // most MaxTableWeight. False with aWhy set otherwise.
    static bool isShowable(const QString& aHtml, QString& aWhy);

    SfReportNesting() = delete;
};

#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// The filter preset file ".fset": the whole filter chain, every filter's type and key-framed
// parameters in chain order, as one XML document:
//
//   <!DOCTYPE Filter_preset_doc>
//   <Filter_preset>
//    <Filters>
//     <Filter Type="2101" Pos="0" index="1" anim="0"> ...the filter's object... </Filter>
//    </Filters>
//   </Filter_preset>
//
// A "Filter" holds its type, its chain position ("Pos", written for the reader's eyes only: the
// document order is the chain order) and the filter's kernel object in the object XML form.
// Written as UTF-8; read as UTF-8, or as Latin-1 when the bytes are not valid UTF-8.
class SfFilterPreset
{
public:
    // A file larger than this, or holding more filters, is no preset: it would only tie up the
    // program building a chain nobody made.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxFilters = 256;
    // A preset nests six levels (preset, "Filters", "Filter", parameter, key frame, point); a
    // deeper one is not parsed at all.
    static constexpr int kMaxDepth = 32;

    static const QString theExtension; // "fset"

    // One filter to load: its type and the element the filter's manipulator reads.
    struct Entry
    {
        int theType;
        QDomElement theElement;
    };

    // The presets folder: the settings folder's "filter_sets".
    static QString folder();

    // The document of the kernel's current chain.
    static QDomDocument build();
    // The text of aDocument as it is written to the file.
    static QByteArray toBytes(const QDomDocument& aDocument);

    // Reads a preset's bytes into aDocument (which owns the entries' elements) and lists the
    // filters in document order; children of "Filters" without a decimal "Type" are skipped.
    // False when the bytes are no preset: too many bytes, nested too deep, not XML, no "Filters"
    // element, or too many filters.
    static bool read(const QByteArray& aBytes, QDomDocument& aDocument, QList<Entry>& aFilters);
};

#include "VnXmlDepth.h"

#include <gtest/gtest.h>

namespace {

// aLevels elements, one inside the other, each on a line of its own.
QString xmlDepthNested(int aLevels, const QString& aName = QStringLiteral("a"))
{
    return (QLatin1Char('<') + aName + QStringLiteral(">\n")).repeated(aLevels) +
           (QStringLiteral("</") + aName + QLatin1Char('>')).repeated(aLevels);
}

} // namespace

TEST(XmlDepth, TheFirstElementTooDeepIsFoundWhereverTheTextWouldParse)
{
    const struct
    {
        const char* name;
        QString text;
        qint64 line; // of the first element deeper than 4; 0: none is
    } cases[] = {
        {"as deep as allowed", xmlDepthNested(4), 0},
        {"one level deeper", xmlDepthNested(5), 5},
        {"many siblings are no depth", QStringLiteral("<r>") + QStringLiteral("<a/>").repeated(1000) + "</r>", 0},
        {"deep below a sibling that closed", "<r><a><b/></a>\n" + xmlDepthNested(4) + "</r>", 5},
        // A prefix nobody declared stops a namespace-aware reader; the document parser that does
        // not look at namespaces reads on, so the scan must too.
        {"undeclared prefixes", "<x:r>\n" + xmlDepthNested(4, QStringLiteral("y:a")) + "</x:r>", 5},
        // Entities declared in the document are expanded into elements by the parser.
        {"elements inside an entity",
         "<!DOCTYPE d [<!ENTITY e \"" + QString("<a>").repeated(4) + QString("</a>").repeated(4) + "\">]>\n<d>&e;</d>",
         2},
        // The parser stops at the first error too: what follows it never becomes a document.
        {"deep only after a syntax error", "<r></x>\n" + xmlDepthNested(10), 0},
        {"empty text", QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VnXmlDepth::lineTooDeep(c.text, 4), c.line);
        EXPECT_EQ(VnXmlDepth::isWithin(c.text, 4), c.line == 0);
    }
}

#include "SfReportNesting.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace {

bool nestingIsOneOf(QStringView aName, std::initializer_list<const char*> aNames)
{
    return std::any_of(aNames.begin(), aNames.end(),
                       [aName](const char* anEntry) { return aName == QLatin1String(anEntry); });
}

// Elements the engine lays out inline whatever the text, unless a style sheet says otherwise: a
// paragraph closes the paragraph it finds above them.
bool nestingIsInline(QStringView aName)
{
    return nestingIsOneOf(aName, {"a", "b",    "big",   "cite", "code",   "dfn", "em",  "font", "i", "kbd", "nobr",
                                  "s", "samp", "small", "span", "strong", "sub", "sup", "tt",   "u", "var"});
}

// Where the engine puts an element of these kinds: the nearest open element it may stand in.
bool nestingIsAllowedIn(QStringView aName, QStringView aParent)
{
    if (aName == QLatin1String("td") || aName == QLatin1String("th"))
        return aParent == QLatin1String("tr");
    if (aName == QLatin1String("tr"))
        return nestingIsOneOf(aParent, {"table", "thead", "tbody", "tfoot"});
    if (nestingIsOneOf(aName, {"thead", "tbody", "tfoot", "caption"}))
        return aParent == QLatin1String("table");
    if (aName == QLatin1String("dd"))
        return aParent == QLatin1String("dt") || aParent == QLatin1String("dl");
    if (aName == QLatin1String("dt"))
        return aParent == QLatin1String("dl");
    return true;
}

class NestingScan
{
public:
    // aText is what the engine reads of aWhole.
    NestingScan(const QString& aText, const QString& aWhole)
        : theText(aText), theLength(aText.size()),
          // A style can make any element a block, which keeps a paragraph inside it from closing the
          // one around it. Character references can spell "style" out.
          theDefaultStyles(!aWhole.contains(QLatin1String("style"), Qt::CaseInsensitive) &&
                           !aWhole.contains(QLatin1String("&#")))
    {
    }

    SfReportNesting::Depth run()
    {
        while ((thePos = theText.indexOf(QLatin1Char('<'), thePos)) >= 0) {
            ++thePos;
            tag();
        }
        return theDeepest;
    }

private:
    bool at(QChar aChar, qsizetype anAhead = 0) const
    {
        return thePos + anAhead < theLength && theText[thePos + anAhead] == aChar;
    }

    void eatSpace()
    {
        while (thePos < theLength && theText[thePos].isSpace() && theText[thePos] != QChar::ParagraphSeparator)
            ++thePos;
    }

    void skipPast(QChar aChar)
    {
        const qsizetype end = theText.indexOf(aChar, thePos);
        thePos = end < 0 ? theLength : end + 1;
    }

    // A character reference as the engine reads it where it can stand for a letter of a name the
    // engine knows: numeric ones below 128 are resolved. Others are kept as they are written: no
    // named one stands for such a letter, and kept they never equal a name they did not equal.
    QString reference()
    {
        const qsizetype start = thePos;
        qsizetype end = start;
        while (end < theLength && end - start < 9 && theText[end] != QLatin1Char(';') && !theText[end].isSpace())
            ++end;
        if (end < theLength && theText[end] == QLatin1Char(';') && end - start > 1 &&
            theText[start] == QLatin1Char('#')) {
            QStringView number = QStringView(theText).mid(start + 1, end - start - 1);
            int base = 10;
            if (!number.isEmpty() && number[0].toLower() == QLatin1Char('x')) {
                number = number.mid(1);
                base = 16;
            }
            bool ok = false;
            const uint code = number.toUInt(&ok, base);
            if (ok && code < 0x80) {
                thePos = end + 1;
                return QString(QChar(char16_t(code)));
            }
        }
        return QStringLiteral("&");
    }

    // A name or attribute value as the engine reads it.
    QString word()
    {
        QString result;
        for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
            if (!at(quote))
                continue;
            ++thePos;
            while (thePos < theLength) {
                const QChar c = theText[thePos++];
                if (c == quote)
                    break;
                if (c == QLatin1Char('&') && quote == QLatin1Char('"'))
                    result += reference();
                else
                    result += c;
            }
            return result;
        }
        while (thePos < theLength) {
            const QChar c = theText[thePos];
            if (c == QLatin1Char('>') || (c == QLatin1Char('/') && at(QLatin1Char('>'), 1)) || c == QLatin1Char('<') ||
                c == QLatin1Char('=') || c.isSpace())
                break;
            ++thePos;
            if (c == QLatin1Char('&'))
                result += reference();
            else
                result += c;
        }
        return result;
    }

    void attributes()
    {
        while (thePos < theLength) {
            eatSpace();
            if (at(QLatin1Char('>')) || at(QLatin1Char('/')) || word().isEmpty())
                return;
            eatSpace();
            if (at(QLatin1Char('='))) {
                ++thePos;
                eatSpace();
                word();
            }
        }
    }

    void tag()
    {
        eatSpace();
        if (at(QLatin1Char('!'))) {
            ++thePos;
            if (at(QLatin1Char('-')) && at(QLatin1Char('-'), 1)) {
                const qsizetype end = theText.indexOf(QLatin1String("-->"), thePos + 2);
                thePos = end < 0 ? theLength : end + 3;
            } else {
                skipPast(QLatin1Char('>'));
            }
            return;
        }
        if (at(QLatin1Char('/'))) {
            ++thePos;
            const QString name = word().toLower().trimmed();
            skipPast(QLatin1Char('>'));
            close(name);
            return;
        }
        const QString name = word().toLower();
        if (thePos < theLength && theText[thePos].isSpace())
            attributes();
        bool closed = false;
        for (; thePos < theLength && theText[thePos] != QLatin1Char('>'); ++thePos)
            closed = closed || theText[thePos] == QLatin1Char('/');
        ++thePos;
        // A tag without a name becomes text.
        if (!name.isEmpty())
            open(name, closed || nestingIsOneOf(name, {"img", "br", "hr", "meta"}));
    }

    void open(const QString& aName, bool anEmpty)
    {
        qsizetype parent = theOpen.size() - 1;
        const auto openIndex = [this, &parent](std::initializer_list<const char*> aNames) {
            for (qsizetype i = parent; i >= 0; --i)
                if (nestingIsOneOf(theOpen[i], aNames))
                    return i;
            return qsizetype(-1);
        };
        // A cell needs a row, a row a table: the engine makes them where there are none.
        if ((aName == QLatin1String("td") || aName == QLatin1String("th")) && openIndex({"tr"}) < 0) {
            push(QStringLiteral("table"));
            push(QStringLiteral("tr"));
            parent = theOpen.size() - 1;
        } else if (aName == QLatin1String("tr") && openIndex({"table"}) < 0) {
            push(QStringLiteral("table"));
            parent = theOpen.size() - 1;
        }
        if (aName == QLatin1String("p") && theDefaultStyles) {
            qsizetype block = parent;
            while (block >= 0 && nestingIsInline(theOpen[block]))
                --block;
            if (block >= 0 && theOpen[block] == QLatin1String("p"))
                parent = block;
        }
        if ((aName == QLatin1String("p") || aName == QLatin1String("li")) && parent >= 0 && theOpen[parent] == aName)
            --parent;
        while (parent >= 0 && !nestingIsAllowedIn(aName, theOpen[parent]))
            --parent;
        popTo(parent + 1);
        if (!anEmpty)
            push(aName);
    }

    void close(const QString& aName)
    {
        if (aName.isEmpty())
            return;
        for (qsizetype i = theOpen.size() - 1; i >= 0; --i) {
            if (theOpen[i] == aName) {
                popTo(i);
                return;
            }
        }
    }

    void push(const QString& aName)
    {
        theOpen.append(aName);
        if (aName == QLatin1String("table")) {
            ++theTables;
            // Held just past the limit, so that it never overflows.
            const qint64 over = SfReportNesting::MaxTableWeight + 1;
            theDeepest.tableWeight =
                std::min(over, theDeepest.tableWeight + (theTables > 40 ? over : qint64(1) << (theTables - 1)));
        }
        theDeepest.elements = std::max(theDeepest.elements, int(theOpen.size()));
    }

    void popTo(qsizetype aSize)
    {
        while (theOpen.size() > aSize) {
            if (theOpen.last() == QLatin1String("table"))
                --theTables;
            theOpen.removeLast();
        }
    }

    const QString theText;
    const qsizetype theLength;
    const bool theDefaultStyles;
    qsizetype thePos = 0;
    QList<QString> theOpen;
    int theTables = 0;
    SfReportNesting::Depth theDeepest;
};

} // namespace

SfReportNesting::Depth SfReportNesting::measure(const QString& aHtml)
{
    // The engine reads only the fragment between these markers when the text has them.
    const qsizetype start = aHtml.indexOf(QLatin1String("<!--StartFragment-->"));
    if (start < 0)
        return NestingScan(aHtml, aHtml).run();
    const qsizetype end = aHtml.indexOf(QLatin1String("<!--EndFragment-->"));
    return NestingScan(start < end ? aHtml.mid(start, end - start) : aHtml.mid(start), aHtml).run();
}

bool SfReportNesting::isShowable(const QString& aHtml, QString& aWhy)
{
    const Depth depth = measure(aHtml);
    if (depth.elements > MaxDepth) {
        aWhy = QStringLiteral("elements nested deeper than %1").arg(MaxDepth);
        return false;
    }
    if (depth.tableWeight > MaxTableWeight) {
        aWhy = QStringLiteral("tables nested too deeply");
        return false;
    }
    return true;
}

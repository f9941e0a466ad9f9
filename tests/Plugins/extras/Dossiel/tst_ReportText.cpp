// Reading templates and reports from disk, filling templates, and the names and references that go
// into reports.
#include "DossielTestSupport.h"
#include "SfReportNesting.h"
#include "SfReportText.h"

#include <QDir>
#include <QFile>

using namespace DossielTest;

namespace {

// Adds nothing to ReportTest, whose theSettings folder and writeFile helper these tests use.
class ReportTextTest : public ReportTest
{
};

// Each case is written to its own file and read back. The latin1 bytes are the single-byte form of
// the character that the utf8 bytes encode in two, and both must read to the same text. Exactly
// MaxFileBytes is accepted, while one byte more is refused with a reason.
TEST_F(ReportTextTest, FilesAreReadAsUtf8ElseLatin1AndRefusedWhenTooLargeOrMissing)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool read;
        QString text;
    } cases[] = {
        {"utf8", QByteArray("<p>5 \xC2\xB5m</p>"), true, QString::fromUtf8("<p>5 \xC2\xB5m</p>")},
        {"latin1", QByteArray("<p>5 \xB5m</p>"), true, QString::fromUtf8("<p>5 \xC2\xB5m</p>")},
        {"empty", QByteArray(), true, QString()},
        {"largest", QByteArray(SfReportText::MaxFileBytes, 'a'), true, QString(SfReportText::MaxFileBytes, 'a')},
        {"too large", QByteArray(SfReportText::MaxFileBytes + 1, 'a'), false, QString()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString path = QDir(theSettings).filePath(QString::fromLatin1(entry.name) + QStringLiteral(".sctpl"));
        writeFile(path, entry.bytes);
        // Preset so that a refused read can be seen to leave the output untouched.
        QString text = QStringLiteral("before");
        QString why;
        EXPECT_EQ(SfReportText::readFile(path, text, why), entry.read);
        if (entry.read) {
            EXPECT_EQ(text, entry.text);
        } else {
            EXPECT_EQ(text, QStringLiteral("before"));
            EXPECT_TRUE(why.contains(QStringLiteral("larger than"))) << why.toStdString();
        }
    }
    QString text;
    QString why;
    // A missing file fails with an empty reason, unlike a file that is too large. A folder also
    // fails.
    EXPECT_FALSE(SfReportText::readFile(QDir(theSettings).filePath(QStringLiteral("none.sctpl")), text, why));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_FALSE(SfReportText::readFile(theSettings, text, why)) << "a folder is no template";
}

// Every TEMPLATE_IMG slot with an empty src gets the quoted picture and width=640. #DATE becomes
// the date and #NAME becomes the media path. Inserted text is entity-escaped and not scanned
// again, so a media path containing "#NAME" appears literally. An empty picture leaves the slots
// alone.
TEST_F(ReportTextTest, TemplatesAreFilledWithPictureDateAndMediaPath)
{
    const struct
    {
        const char* name;
        QString text;
        QString picture;
        QString media;
        QString filled;
    } cases[] = {
        {"two slots", "<p><img id=TEMPLATE_IMG src=></p><p>#DATE</p><p><img id=TEMPLATE_IMG src=></p>", "R.jpg", "",
         "<p><img id=TEMPLATE_IMG src=\"R.jpg\" width=640></p><p>D</p><p><img id=TEMPLATE_IMG src=\"R.jpg\" "
         "width=640></p>"},
        {"no markers", "<p>On #DATE: #NAME</p>", "R.jpg", "/m/a.tif", "<p>On D: /m/a.tif</p>"},
        {"no picture", "<p><img id=TEMPLATE_IMG src=></p>#NAME", "", "/m/a.tif",
         "<p><img id=TEMPLATE_IMG src=></p>/m/a.tif"},
        {"media path holding the placeholder", "#NAME and #NAME", "", "/m/#NAME.tif", "/m/#NAME.tif and /m/#NAME.tif"},
        {"escaped", "<img id=TEMPLATE_IMG src=>#NAME", "a\"b<c&d.jpg", "/m/<b>&.tif",
         "<img id=TEMPLATE_IMG src=\"a&quot;b&lt;c&amp;d.jpg\" width=640>/m/&lt;b&gt;&amp;.tif"},
        {"markers are case-sensitive", "template_img src= #date #name", "R.jpg", "/m", "template_img src= #date #name"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QString text = entry.text;
        QString why;
        ASSERT_TRUE(SfReportText::fillTemplate(text, entry.picture, QStringLiteral("D"), entry.media, why));
        EXPECT_EQ(text, entry.filled);
    }
}

// 10000 copies of "#NAME" are 50000 characters; replacing each with 4000 characters would give
// 40,000,000. The call must fail, leave the text exactly as it was, and give a reason.
TEST_F(ReportTextTest, TemplateThatWouldGrowBeyondTheLimitIsRefusedUnchanged)
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("#NAME");
    const QString original = text;
    QString why;
    EXPECT_FALSE(SfReportText::fillTemplate(text, QString(), QStringLiteral("D"), QString(4000, 'm'), why));
    EXPECT_EQ(text, original);
    EXPECT_FALSE(why.isEmpty());
}

// Example: "/r/My report/My report.htm" becomes "My_report", and only the last suffix is dropped,
// so "a.b.htm" gives "a.b". The reference percent-encodes '#', '?' and '%' (as %23, %3F and %25)
// and keeps slashes and spaces.
TEST_F(ReportTextTest, PictureNamesAndReferences)
{
    const struct
    {
        QString report;
        QString picture;
    } names[] = {
        {"/r/My report/My report.htm", "My_report"},
        {"/r/x.y/x.htm", "x"},
        {"/r/a.b/a.b.htm", "a.b"},
        {"", ""},
    };
    for (const auto& entry : names) {
        SCOPED_TRACE(entry.report.toStdString());
        EXPECT_EQ(SfReportText::pictureName(entry.report), entry.picture);
    }
    EXPECT_EQ(SfReportText::sourceReference(QStringLiteral("/p/a#b?c%23 d.jpg")),
              QStringLiteral("/p/a%23b%3Fc%2523 d.jpg"));
}

// Tables one inside the other, aLevels deep, each row with aCells cells holding the next level.
QString reportTextTables(int aLevels, int aCells = 1)
{
    // Recursion example: reportTextTables(2, 2) is one table whose row holds two cells, each
    // holding a one-cell-wide table of two cells with "x" in them. At depth d there are aCells to
    // the power d - 1 tables.
    if (aLevels == 0)
        return QStringLiteral("x");
    return QStringLiteral("<table><tr>") +
           (QStringLiteral("<td>") + reportTextTables(aLevels - 1, aCells) + QStringLiteral("</td>")).repeated(aCells) +
           QStringLiteral("</tr></table>");
}

// Nesting as the rich-text engine builds it: the limits must count what the engine will nest, and
// must not refuse the unclosed paragraphs, items and cells of ordinary HTML.
TEST_F(ReportTextTest, NestingIsMeasuredAsTheEngineNestsElements)
{
    // elements is the deepest element nesting. tableWeight sums, over all tables, 2 to the power
    // of the table's nesting depth minus one. For example, reportTextTables(3, 2) gives 1 + 2·2 +
    // 4·4 = 21. In "a cell without a row", the engine adds a second table inside the first, hence
    // 1 + 2.
    const struct
    {
        const char* name;
        QString html;
        int elements;
        qint64 tableWeight;
    } cases[] = {
        {"closed elements", "<div><span><b>x</b></span></div><p>y</p>", 3, 0},
        {"unclosed paragraphs end each other", QString("<p>a").repeated(300), 1, 0},
        {"a paragraph ends the one around its text elements", QString("<p><span><b>a").repeated(300), 3, 0},
        // A style could make the text elements blocks, which a paragraph does not end.
        {"unless a style may make them blocks", "<p style=\"\"><span><b>a" + QString("<p><span><b>a").repeated(49), 150,
         0},
        {"list items end each other", "<ul>" + QString("<li>a").repeated(300), 2, 0},
        {"but not from inside a text element", "<ul>" + QString("<li><b>a").repeated(50), 101, 0},
        {"cells and rows go into the nearest row and table", "<table>" + QString("<tr><td><b>a").repeated(300), 4, 1},
        {"a cell without a row gets a table and a row", "<table><td>a", 4, 1 + 2},
        {"empty elements hold nothing", QString("<img src=x><br><hr><meta><span/><b />").repeated(100), 0, 0},
        {"input fields hold what follows", QString("<input>").repeated(10), 10, 0},
        {"an end tag closes what is open inside", QString("<div><span><b></div>").repeated(100), 3, 0},
        {"end tags of nothing open are ignored", "</div></td></table><div>", 1, 0},
        {"comments and declarations hold no elements", "<!-- <div><div> --><!DOCTYPE html><div>", 1, 0},
        {"a quoted > ends no tag", "<a title=\"x><div>\"><b>", 2, 0},
        {"character references spell names out", QString("<t&#97;ble><t&#x72;><td>").repeated(3), 9, 1 + 2 + 4},
        {"only the marked fragment is read", "<div><div><!--StartFragment--><span>x<!--EndFragment--></div>", 1, 0},
        {"tables in cells", reportTextTables(3, 2), 9, 1 + 2 * 2 + 4 * 4},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const SfReportNesting::Depth depth = SfReportNesting::measure(entry.html);
        EXPECT_EQ(depth.elements, entry.elements);
        EXPECT_EQ(depth.tableWeight, entry.tableWeight);
    }
}

// By the table weights measured above, ten nested tables weigh 1023 and eleven weigh 2047. Six
// levels of two cells weigh 1365, and 1000 tables side by side weigh 1000.
TEST_F(ReportTextTest, TextsNestedBeyondTheLimitsCannotBeShown)
{
    const int levels = SfReportNesting::MaxDepth;
    const struct
    {
        const char* name;
        QString html;
        const char* why; // empty: showable
    } cases[] = {
        {"elements as deep as allowed", QString("<div>").repeated(levels), ""},
        {"one level deeper", QString("<div>").repeated(levels + 1), "elements nested deeper than 100"},
        {"ten tables one in the other", reportTextTables(10), ""},
        {"eleven", reportTextTables(11), "tables nested too deeply"},
        {"six levels of two cells", reportTextTables(6, 2), "tables nested too deeply"},
        {"many tables side by side", reportTextTables(1).repeated(1000), ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QString why;
        // The result must be true exactly when no reason is expected, and the reason must match
        // the expected text in full.
        EXPECT_EQ(SfReportNesting::isShowable(entry.html, why), QLatin1String(entry.why).isEmpty());
        EXPECT_EQ(why, QLatin1String(entry.why));
    }
}

// Separators, dots, "." and "..", and control characters make a name unusable, while leading
// dashes and non-ASCII letters are allowed. The length cases use 'n', so characters and bytes
// count the same.
TEST_F(ReportTextTest, OnlyPlainNamesCanNameNewReportsAndTemplates)
{
    const struct
    {
        QString name;
        bool usable;
    } cases[] = {
        {"My report", true},
        {QString::fromUtf8("Z\xC3\xA4hlung 5 \xC2\xB5m"), true},
        {"-x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"x.y", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {QString(SfReportText::MaxNameBytes, 'n'), true},
        {QString(SfReportText::MaxNameBytes + 1, 'n'), false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(SfReportText::isUsableName(entry.name), entry.usable);
    }
}

} // namespace

/*
 * Tests VnCameraSettingsFile against XML files written into the test home directory. It checks
 * that storing a model's attributes merges them under the vendor element and leaves everything
 * else in place, and that reading visits every matching Data element with the defaults filled in.
 * It also checks that damaged or missing files are neither applied nor rewritten and log one line
 * each, that a failed rewrite keeps the old file whole, and that an initial file is installed only
 * where none is usable. Small helpers write and read the files and capture the error log for one
 * test. They also reduce XML to a canonical string, so that comparisons ignore attribute order and
 * indentation.
 */
#include "VnCameraSettingsFile.h"

#include "TestSupport.h"
#include "VnAppError.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {
// Log lines, collected for the duration of one test.
class LogLines
{
public:
    // The shared list is cleared before the callback is redirected, so lines left by an earlier
    // test never count toward this test's expected number of lines.
    LogLines()
    {
        theSaved = VnAppError::theLogCB;
        theLines().clear();
        VnAppError::theLogCB = &LogLines::take;
    }
    // Puts back the callback that was installed before construction; lines() holds the collected
    // lines only while this object lives.
    ~LogLines() { VnAppError::theLogCB = theSaved; }
    QStringList lines() const { return theLines(); }

private:
    // Appends to the one static list, so lines logged by any code during the test end up here.
    static void take(const QString& aLine) { theLines() << aLine; }
    static QStringList& theLines()
    {
        // A function-local static is built on first use; every LogLines instance shares this one
        // list.
        static QStringList lines;
        return lines;
    }
    void (*theSaved)(const QString&) = nullptr;
};

// Each call truncates the file, so a case never sees bytes left by the previous case under the
// same name.
QString writeFile(const QString& aName, const QByteArray& aText)
{
    const QString path = QDir(TestSupport::home()).filePath(aName);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(aText);
    return path;
}

// A file that cannot be opened reads as an empty array, so a missing file compares unequal to any
// content written before.
QByteArray readFile(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Elements with their attributes sorted and without white space between elements, so that two
// documents compare by content: the attribute order of a written file is not fixed.
void canonical(const QDomNode& aNode, QString& anOut)
{
    // Comments are kept in the output, so a rewrite that drops one, as in the "no vendor element"
    // case, fails the comparison.
    if (aNode.isComment()) {
        anOut += QStringLiteral("<!--%1-->").arg(aNode.nodeValue());
        return;
    }
    // Text is trimmed and whitespace-only text is dropped: the line breaks and indentation in the
    // test's raw strings do not count, but real text such as "text" between two Data elements
    // does.
    if (aNode.isText()) {
        if (!aNode.nodeValue().trimmed().isEmpty())
            anOut += aNode.nodeValue().trimmed();
        return;
    }
    // Any other node kind adds nothing to the output.
    if (!aNode.isElement())
        return;
    const QDomElement element = aNode.toElement();
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + QStringLiteral("=") + map.item(i).nodeValue();
    // Sorting the "name=value" strings makes order irrelevant: Data Post="1" Exp="500" Gain="12"
    // gives "<Data Exp=500 Gain=12 Post=1>". An element without attributes keeps the space, as in
    // "<ScCameras >".
    std::sort(attributes.begin(), attributes.end());
    anOut += QStringLiteral("<") + element.tagName() + QStringLiteral(" ") + attributes.join(QLatin1Char(' ')) +
             QStringLiteral(">");
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        canonical(child, anOut);
    anOut += QStringLiteral("</") + element.tagName() + QStringLiteral(">");
}

// Starts at the document element, so the XML declaration and anything outside the root play no
// part.
QString canonical(const QByteArray& aText)
{
    QDomDocument document;
    // A parse failure returns a marked copy of the raw text instead of an empty string, so a
    // mismatch still shows readably in the failure message.
    if (!document.setContent(aText))
        return QStringLiteral("not well-formed: ") + QString::fromUtf8(aText);
    QString out;
    canonical(document.documentElement(), out);
    return out;
}

// The vendor and model used by most tests. WRITTEN is what the store callback hands back; the
// expected files list its attributes in this order, though the canonical form ignores the order.
const QString VENDOR = QStringLiteral("Nikon_Instruments");
const QString MODEL = QStringLiteral("U3_DS-Fi3");
const VnSettingsAttributes WRITTEN = {{"Post", "1"}, {"Exp", "500"}, {"Gain", "12"}};
} // namespace

// Each rewrite keeps everything it does not own and puts what it owns where the next reading
// will find it.
TEST(CameraSettingsFile, StoreRewritesTheModelsElements)
{
    // Each case is the file before a store of MODEL under VENDOR and the file expected afterwards.
    struct Case
    {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"vendor without the model gains Model and Data; the rest stays",
         R"(<Cams><Nikon_Instruments><Model Name="DSU2"><Data X="1"/></Model></Nikon_Instruments><Other a="b"/></Cams>)",
         R"(<Cams><Nikon_Instruments><Model Name="DSU2"><Data X="1"/></Model>)"
         R"(<Model Name="U3_DS-Fi3"><Data Post="1" Exp="500" Gain="12"/></Model></Nikon_Instruments><Other a="b"/></Cams>)"},
        {"two Data elements under the model are both written",
         R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Data Exp="1" Keep="k"/><Data/></Model></Nikon_Instruments></C>)",
         R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Data Post="1" Exp="500" Gain="12" Keep="k"/>)"
         R"(<Data Post="1" Exp="500" Gain="12"/></Model></Nikon_Instruments></C>)"},
        {"two vendor elements without the model: the later one gets it",
         R"(<C><Nikon_Instruments a="1"/><Nikon_Instruments a="2"/></C>)",
         R"(<C><Nikon_Instruments a="1"/><Nikon_Instruments a="2"><Model Name="U3_DS-Fi3">)"
         R"(<Data Post="1" Exp="500" Gain="12"/></Model></Nikon_Instruments></C>)"},
        {"no vendor element: one is appended to the document element", R"(<C><!-- note --><ProgRes/></C>)",
         R"(<C><!-- note --><ProgRes/><Nikon_Instruments><Model Name="U3_DS-Fi3">)"
         R"(<Data Post="1" Exp="500" Gain="12"/></Model></Nikon_Instruments></C>)"},
        {"model without Data gains one; other tags under it stay",
         R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Note/></Model></Nikon_Instruments></C>)",
         R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Note/><Data Post="1" Exp="500" Gain="12"/></Model>)"
         R"(</Nikon_Instruments></C>)"},
        {"model names are compared case-sensitively",
         R"(<C><Nikon_Instruments><Model Name="u3_ds-fi3"><Data/></Model></Nikon_Instruments></C>)",
         R"(<C><Nikon_Instruments><Model Name="u3_ds-fi3"><Data/></Model><Model Name="U3_DS-Fi3">)"
         R"(<Data Post="1" Exp="500" Gain="12"/></Model></Nikon_Instruments></C>)"},
        {"a later vendor element without the model creates nothing",
         R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Data/></Model></Nikon_Instruments><Nikon_Instruments/></C>)",
         R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Data Post="1" Exp="500" Gain="12"/></Model>)"
         R"(</Nikon_Instruments><Nikon_Instruments/></C>)"},
        {"the document element's name does not matter", R"(<?xml version="1.0"?><Anything/>)",
         R"(<Anything><Nikon_Instruments><Model Name="U3_DS-Fi3"><Data Post="1" Exp="500" Gain="12"/></Model>)"
         R"(</Nikon_Instruments></Anything>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("ScCameras.ini"), c.before);
        int asked = 0;
        // Counts the callback's calls. Only at least one call is required, so the store may ask
        // once per Data element or once in all.
        EXPECT_TRUE(VnCameraSettingsFile(path, VENDOR).store(MODEL, [&] {
            ++asked;
            return WRITTEN;
        }));
        // Comparing std::string values makes gtest print both canonical forms when they differ.
        EXPECT_EQ(canonical(readFile(path)).toStdString(), canonical(c.after).toStdString());
        EXPECT_GE(asked, 1);
    }
}

TEST(CameraSettingsFile, ReadVisitsEveryMatchWithDefaults)
{
    // Three Data elements of U3_DS-Fi3 are spread over two vendor elements, with a differently
    // named model and a stray text node between them. Only the first three are expected, in
    // document order.
    const QString path = writeFile(QStringLiteral("ScCameras.ini"),
                                   R"(<C><Nikon_Instruments><Model Name="U3_DS-Fi3"><Data Exp="1" Other="x"/>
                                      text<Data Gain="abc"/></Model><Model Name="U3_other"><Data Exp="9"/></Model>
                                      </Nikon_Instruments><Nikon_Instruments><Model Name="U3_DS-Fi3">
                                      <Data Exp="3"/></Model></Nikon_Instruments></C>)");
    // The table names the attributes reported and gives their defaults. "Other" is absent, so it
    // is not reported; "Gain" is missing from the first Data element and takes "10".
    const VnSettingsAttributes table = {{"Exp", "20000"}, {"Gain", "10"}};
    QList<VnSettingsAttributes> seen;
    EXPECT_TRUE(VnCameraSettingsFile(path, VENDOR).read(MODEL, table, [&](const VnSettingsAttributes& aValues) {
        seen << aValues;
    }));
    // "abc" is passed on as stored, not replaced by the default: checking values is left to the
    // caller.
    const QList<VnSettingsAttributes> expected = {
        {{"Exp", "1"}, {"Gain", "10"}}, {{"Exp", "20000"}, {"Gain", "abc"}}, {{"Exp", "3"}, {"Gain", "10"}}};
    EXPECT_EQ(seen, expected);

    // A prefix match serves the consumer cameras: "Canon G" covers "Canon G7", an empty name none.
    const QString canon = writeFile(QStringLiteral("Canon.ini"),
                                    R"(<C><Canon><Model Name="Canon G"><Data Zoom="6"/></Model>
                                       <Model Name=""><Data Zoom="9"/></Model><Model Name="Canon A"><Data Zoom="4"/>
                                       </Model></Canon></C>)");
    QStringList zooms;
    // Only "6" is expected: the empty model name and "Canon A" do not match the prefix taken from
    // "Canon G7".
    VnCameraSettingsFile(canon, QStringLiteral("Canon"))
        .read(VnCameraSettingsFile::modelPrefixOf(QStringLiteral("Canon G7")), {{"Zoom", "3.0"}},
              [&](const VnSettingsAttributes& aValues) { zooms << aValues.first().second; });
    EXPECT_EQ(zooms, QStringList{QStringLiteral("6")});
}

// The DS-U3 element: a "U3_" model whose "WbBlue" is not a number is read with every other value
// as stored, the missing ones as their defaults (the driver then skips the white balance).
TEST(CameraSettingsFile, Ds3ElementWithDefaults)
{
    const QString path = writeFile(QStringLiteral("ScCameras.ini"),
                                   R"(<C><Nikon_Instruments><Model Name="DSU2"><Data Exp="1"/></Model>
                                      <Model Name="U3_DS-Fi3"><Data Exp="300" WbRed="1800" WbBlue="x" Hue="-3"/>
                                      </Model></Nikon_Instruments></C>)");
    // The DS-U3 vendor name, texts, model name and attribute table all come from the class's own
    // ds3 helpers, so this test checks those together.
    const VnCameraSettingsFile file(path, VnCameraSettingsFile::ds3Vendor(), VnCameraSettingsFile::ds3Texts());
    QList<VnSettingsAttributes> seen;
    // Exactly one visit is expected: ds3Model("DS-Fi3") must match the "U3_DS-Fi3" element and not
    // "DSU2".
    file.read(VnCameraSettingsFile::ds3Model(QStringLiteral("DS-Fi3")), VnCameraSettingsFile::ds3Attributes(),
              [&](const VnSettingsAttributes& aValues) { seen << aValues; });
    // The order and the defaults for the absent Post, AutoExp, ExpBias, Gain, Br and Sat come from
    // ds3Attributes(). The stored Exp, WbRed, WbBlue and Hue values come back unchanged.
    const VnSettingsAttributes expected = {{"Post", "0"},  {"Exp", "300"},    {"AutoExp", "0"}, {"ExpBias", "7"},
                                           {"Gain", "10"}, {"WbRed", "1800"}, {"WbBlue", "x"},  {"Br", "0"},
                                           {"Sat", "0"},   {"Hue", "-3"}};
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first(), expected);
}

// A damaged or missing file is neither applied nor rewritten, and says why in one log line.
TEST(CameraSettingsFile, DamagedOrMissingFilesAreLeftAlone)
{
    // Only the two open texts are set; the log lines for the DOM errors are checked against a
    // fixed prefix below.
    VnCameraSettingsTexts texts;
    texts.openForRead = QStringLiteral("Cannot open 'ScCameras.ini' file in getInitialData().");
    texts.openForStore = QStringLiteral("Cannot open 'ScCameras.ini' file for reading in storeData().");

    // One <a> per line, so the reported error line equals the nesting depth at which parsing
    // stops.
    QByteArray deep;
    for (int i = 0; i < 100; ++i)
        deep += "<a>\n";
    struct Case
    {
        const char* name;
        // Empty content means no file is written at all, which is how the "no file" case differs
        // from the others.
        QByteArray content; // empty: no file
        QString readLine;   // what the log starts with
        QString storeLine;
    };
    // The "no document element" case checks only this prefix, so any line number after it is
    // accepted.
    const QString dom = QStringLiteral("Cannot read 'ScCameras.ini' file. DOM error in line ");
    const Case cases[] = {
        {"no file", QByteArray(), texts.openForRead, texts.openForStore},
        {"not well-formed", "<C>\n<Nikon_Instruments>\n</C>", dom + "3 :", dom + "3 :"},
        {"nested beyond reason", deep, dom + "65 :", dom + "65 :"},
        {"no document element", "<?xml version=\"1.0\"?>", dom, dom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(TestSupport::home()).filePath(QStringLiteral("damaged.ini"));
        // Removes the previous case's file so the "no file" case really finds none.
        QFile::remove(path);
        if (!c.content.isEmpty())
            writeFile(QStringLiteral("damaged.ini"), c.content);
        const VnCameraSettingsFile file(path, VENDOR, texts);

        // A fresh LogLines per case starts from an empty list, so the read's line is the first and
        // the store's line the second.
        LogLines log;
        int visits = 0;
        EXPECT_FALSE(file.read(MODEL, {{"Exp", "1"}}, [&](const VnSettingsAttributes&) { ++visits; }));
        EXPECT_EQ(visits, 0);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(c.readLine)) << log.lines().first().toStdString();

        EXPECT_FALSE(file.store(MODEL, [] { return WRITTEN; }));
        ASSERT_EQ(log.lines().size(), 2);
        EXPECT_TRUE(log.lines().last().startsWith(c.storeLine)) << log.lines().last().toStdString();
        // A store on a missing file must not create it; the message states this for the failing
        // case.
        EXPECT_EQ(QFile::exists(path), !c.content.isEmpty()) << "a missing file is never created";
        if (!c.content.isEmpty()) {
            // A damaged file must survive the store byte for byte.
            EXPECT_EQ(readFile(path), c.content) << "a damaged file is never rewritten";
        }
    }
}

// The new file replaces the old one only once it is whole: when it cannot be written (here its
// temporary name would be longer than the file system allows) the old file is kept as it was.
TEST(CameraSettingsFile, FailedWriteKeepsTheOldFile)
{
    const QByteArray before = R"(<C><ProgRes><Model Name="x"><Data Exp="7"/></Model></ProgRes></C>)";
    // The name is 254 characters long. The file itself can be created, but the longer temporary
    // name used for the rewrite cannot.
    const QString path = writeFile(QString(250, QLatin1Char('s')) + QStringLiteral(".ini"), before);
    // Asserts that the long-named file exists at all; otherwise the later check would prove
    // nothing.
    ASSERT_EQ(readFile(path), before);
    VnCameraSettingsTexts texts;
    texts.openForWrite = QStringLiteral("Cannot open 'ScCameras.ini' file for writing in storeData().");
    LogLines log;
    // The store fails while opening the temporary file, so the log line starts with openForWrite.
    EXPECT_FALSE(VnCameraSettingsFile(path, VENDOR, texts).store(MODEL, [] { return WRITTEN; }));
    EXPECT_EQ(readFile(path), before);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(texts.openForWrite));
}

TEST(CameraSettingsFile, InitialFileOnlyWhereThereIsNone)
{
    const QString path = QDir(TestSupport::home()).filePath(QStringLiteral("initial.ini"));
    // Removed first, so installInitialFile has to create the file rather than find one.
    QFile::remove(path);
    ASSERT_TRUE(VnCameraSettingsFile::installInitialFile(path));
    const QByteArray first = readFile(path);
    // The initial file is a ScCameras root with no attributes and no children.
    EXPECT_EQ(canonical(first), QStringLiteral("<ScCameras ></ScCameras>"));

    // The first file takes a driver's settings as any other.
    ASSERT_TRUE(VnCameraSettingsFile(path, VENDOR).store(MODEL, [] { return WRITTEN; }));
    const QByteArray stored = readFile(path);
    // Still returns true on a valid existing file, but leaves its bytes untouched.
    ASSERT_TRUE(VnCameraSettingsFile::installInitialFile(path));
    EXPECT_EQ(readFile(path), stored) << "an existing file is never replaced";
}

// A rewrite that does not fit on the disk keeps the old file whole, and says why.
TEST(CameraSettingsFile, AFullDiskKeepsTheOldFile)
{
    // One hundred Model elements make a file of known size, which sets the limit below.
    QByteArray before = "<C><ProgRes>";
    for (int i = 0; i < 100; ++i)
        before += QStringLiteral(R"(<Model Name="m%1"><Data Exp="%1" Gain="3"/></Model>)").arg(i).toUtf8();
    before += "</ProgRes></C>";
    const QString path = writeFile(QStringLiteral("ScCameras.ini"), before);
    VnCameraSettingsTexts texts;
    texts.openForWrite = QStringLiteral("Cannot open 'ScCameras.ini' file for writing in storeData().");
    LogLines log;
    bool stored = true;
    {
        // The rewrite adds the model's element: it is larger than the file there now.
        const TestSupport::FileSizeLimit limit(rlim_t(before.size()));
        stored = VnCameraSettingsFile(path, VENDOR, texts).store(MODEL, [] { return WRITTEN; });
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(readFile(path), before);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(texts.openForWrite));
    // The log line carries the system's reason for the failed write as well as the configured
    // text.
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("File too large"))) << log.lines().first().toStdString();
}

// A damaged file would refuse every later store: at the start it is replaced by a fresh one, with
// a log line, and the cameras' settings can be stored again.
TEST(CameraSettingsFile, ADamagedFileIsReplacedByAFreshOne)
{
    // Unlike the earlier test, no line breaks separate the elements; the file must still count as
    // damaged.
    QByteArray deep;
    for (int i = 0; i < 100; ++i)
        deep += "<a>";
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"cut short mid-element", R"(<?xml version="1.0"?><C><Nikon_Instruments><Model Na)"},
        {"cut to nothing", ""},
        {"not text at all", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"no document element", "<?xml version=\"1.0\"?>"},
        {"nested beyond reason", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("ScCameras.ini"), c.content);
        LogLines log;
        // Returns true after replacing the damaged file. The replacement equals a new initial
        // file, one line is logged, and a store then succeeds on it.
        EXPECT_TRUE(VnCameraSettingsFile::installInitialFile(path));
        EXPECT_EQ(canonical(readFile(path)), QStringLiteral("<ScCameras ></ScCameras>"));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("'ScCameras.ini' file was damaged")))
            << log.lines().first().toStdString();
        EXPECT_TRUE(VnCameraSettingsFile(path, VENDOR).store(MODEL, [] { return WRITTEN; }));
    }
}

// The image metadata packet: what a saved file brings back, how a packet is read when values are
// missing or damaged, its layout, and its text encoding.
#include "DocumentFixture.h"

#include "VnCalibData.h"
#include "VnImageMetadata.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"

#include <QDomDocument>
#include <QFile>

#include <FreeImage.h>

#include <cmath>

using namespace DocTest;

namespace {
// Gives each pixel a color worked out from its coordinates, so a lossless round trip can be
// checked pixel by pixel. The modulo keeps each channel in 0..255. For example, (2,1) gives (74,
// 53, 39): 37*2, 53*1 and 11*2+17*1.
QColor packetGradient(int aX, int aY)
{
    return QColor((37 * aX) % 256, (53 * aY) % 256, (11 * aX + 17 * aY) % 256);
}

// A packet with the given contents of the root element.
QString packet(const QString& aContent)
{
    // Uses the same doctype and root element that VnImageMetadata::code() writes, as the layout
    // test checks. Callers pass only the children of the root.
    return "<!DOCTYPE Tavrel_doc>\n<Tavrel_data>\n" + aContent + "</Tavrel_data>\n";
}

// Loads a file the way the application does, through the signal center. It succeeds only if a
// receiver marked the request handled and left no error in the error object.
bool request(const QString& aFile)
{
    bool handled = false;
    VnAppError error;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(aFile, true, handled, error);
    return handled && !error.isError();
}

// Asks the type's data descriptor for a named value of the object's keyframes at -1. It returns an
// invalid QVariant when no object of that type and index exists, so a missing object fails the
// comparison instead of crashing.
QVariant valueOf(int aType, int anIdx, const QString& aName)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectData* object = kd->getObject(aType, anIdx);
    if (!object)
        return QVariant();
    return kd->getDataDescriptor(aType)->getValue(object->getKeyframesAt(-1), aName);
}

// Holds characters that Latin-1 cannot hold. It comes back intact only if the packet is stored as
// UTF-8, which the byte check after saving relies on.
const QString kCellName = QString::fromUtf8("Zellkern \u00d8 5\u00b5m \u2013 \u6838");
} // namespace

// Runs the round trip once per file extension in the instantiation: png, tif and jpg.
class MetadataRoundTrip : public DocumentTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(MetadataRoundTrip, SavedFileBringsBackZoomCalibrationObjectsAndFilters)
{
    const QString file = path(QStringLiteral("document.") + GetParam());
    install(makeImage(9, 7, packetGradient));
    // The frame width 3.0 given here is expected back as 0.0 after loading, because only the name,
    // scale and unit travel in the packet.
    theStack.push(new CmdCreateCalibration(QString::fromUtf8("Objektiv 40\u00d7"),
                                           VnCalibData(12.3456, QString::fromUtf8("\u00b5m"), 3.0)));
    theStack.push(new CmdCurrentCalibration(QString::fromUtf8("Objektiv 40\u00d7")));
    kd()->setCurrentZoom(1.75);
    // Object 3 is visible and object 7 hidden, so the load must restore visibility per object, not
    // just the rectangles.
    rectTool()->addObject(3, QRect(1, 2, 4, 3), Qt::red, true, kCellName);
    rectTool()->addObject(7, QRect(0, 0, 2, 2), Qt::blue, false, "hidden");
    // Chain B, A, B; the second B switched off.
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(1));
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(2));
    const QStringList savedChain = chain();
    // Each entry is type:index in chain order. The two B filters get indexes 1 and 2 while A sits
    // between them.
    ASSERT_EQ(savedChain, QStringList({"2002:1", "2001:1", "2002:2"}));
    // Switched off only after the chain was captured. The restored chain must then equal the saved
    // one while the on flags of the two B filters differ.
    theStack.push(new CmdEnableFilter(kFilterTypeB, 2, false));
    ASSERT_TRUE(theDoc->savePhoto(file));
    EXPECT_TRUE(packetBytesOf(file).contains(kCellName.toUtf8())) << "the packet is stored as UTF-8";

    // Another image with nothing on it, no filters and no calibrations.
    install(makeImage(4, 4, Qt::white));
    // Zoom is the one value left at 1.75 here; everything else is cleared. Objects, filters and
    // the calibration that reappear after loading can only come from the file.
    theDoc->clearFilters();
    theStack.push(new CmdRemoveCalibration(QString::fromUtf8("Objektiv 40\u00d7")));
    theStack.push(new CmdCurrentCalibration(QString()));
    ASSERT_TRUE(chain().isEmpty());
    ASSERT_EQ(rectTool()->itemCount(), 0);

    ASSERT_TRUE(request(file));
    EXPECT_DOUBLE_EQ(kd()->getCurrentZoom(), 1.75);
    // getCurrentCalibData fills this out-parameter with the current calibration's name.
    QString name = QLatin1String("");
    const VnCalibData calibration = kd()->getCurrentCalibData(name);
    EXPECT_EQ(name, QString::fromUtf8("Objektiv 40\u00d7"));
    EXPECT_NEAR(calibration.theScale, 12.3456, 1e-9);
    EXPECT_EQ(calibration.theUnit, QString::fromUtf8("\u00b5m"));
    EXPECT_EQ(calibration.theFrameWidth, 0.0) << "the frame width is not part of the packet";

    ASSERT_EQ(rectTool()->itemCount(), 2);
    EXPECT_EQ(rectTool()->item(3)->getName(), kCellName);
    EXPECT_EQ(valueOf(kRectType, 3, "name").toString(), kCellName);
    EXPECT_EQ(rectTool()->item(3)->theRect, QRect(1, 2, 4, 3));
    EXPECT_EQ(rectTool()->item(3)->theFill, QColor(Qt::red));
    EXPECT_TRUE(rectTool()->item(3)->isVisible());
    EXPECT_FALSE(rectTool()->item(7)->isVisible());

    EXPECT_EQ(chain(), savedChain);
    // The first B comes back switched on and the second switched off, as it was saved.
    EXPECT_EQ(valueOf(kFilterTypeB, 1, "on").toBool(), true);
    EXPECT_EQ(valueOf(kFilterTypeB, 2, "on").toBool(), false);

    // Lossless formats give the pixels back exactly.
    if (QString(GetParam()) != "jpg") {
        // JPEG is lossy, so only png and tif are compared pixel by pixel.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(pixelOf(*kd()->getImage(), x, y), packetGradient(x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataRoundTrip, ::testing::Values("png", "tif", "jpg"));

TEST_F(DocumentTest, PacketLaysOutViewToolTypesThenTheChainInOrder)
{
    install(makeImage(6, 4, Qt::gray));
    // Added in the order 5, 2 but expected as [2,5]: objects within a family are written by
    // ascending index.
    rectTool()->addObject(5, QRect(0, 0, 2, 2), Qt::red, true, "five");
    rectTool()->addObject(2, QRect(0, 0, 2, 2), Qt::red, true, "two");
    // A created at position 0 pushes the first B to position 1, so the chain becomes A, B, B and
    // not the creation order.
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(2));
    ASSERT_EQ(chain(), QStringList({"2001:1", "2002:1", "2002:2"}));
    // A filter object whose filter is not in the chain is not written.
    theStack.push(new CmdCreateObject(kFilterTypeA, 9, KernelFixtures::makeFilterObject(true)));

    QDomDocument doc;
    // code() builds the packet from the current kernel state; nothing is read from a file here.
    ASSERT_TRUE(bool(doc.setContent(VnImageMetadata::code())));
    EXPECT_EQ(doc.doctype().name(), "Tavrel_doc");
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "Tavrel_data");
    EXPECT_EQ(root.firstChildElement().tagName(), "Common");
    QStringList families;
    for (QDomElement f = root.firstChildElement("Objects").firstChildElement(); !f.isNull();
         f = f.nextSiblingElement()) {
        QStringList indexes;
        for (QDomElement o = f.firstChildElement(); !o.isNull(); o = o.nextSiblingElement())
            indexes << o.attribute("index");
        families << f.tagName() + " " + f.attribute("Type") + " [" + indexes.join(',') + "]";
    }
    // View-tool types ascending, empty ones included; then one family per chain position.
    EXPECT_EQ(families, QStringList({"Family 1201 []", "Family 1202 []", "Family 1310 [2,5]", "Family 2001 [1]",
                                     "Family 2002 [1]", "Family 2002 [2]"}));
}

TEST_F(DocumentTest, CalibrationIsMatchedToAThousandthOfItsValue)
{
    const QString um = QString::fromUtf8("\u00b5m");
    // The running system has "Cal" = 12.3459 mm and "Other" = 2 mm (current); some cases add more.
    struct Case
    {
        const char* what;
        QString common;
        QMap<QString, VnCalibData> more;
        int commands;
        QString current;
        VnCalibData currentData;
    } cases[] = {
        {"same name, unit and value to 1/1000",
         R"(<Common Calibration="Cal" CalibFrW="12.3456" Unit="mm"/>)",
         {},
         1,
         "Cal",
         VnCalibData(12.3459, "mm", 7.0)},
        {"value differs in the thousandth: the file's is kept under a free name",
         R"(<Common Calibration="Cal" CalibFrW="12.3461" Unit="mm"/>)",
         {},
         2,
         "Cal (2)",
         VnCalibData(12.3461, "mm", 0.0)},
        {"unit differs",
         R"(<Common Calibration="Cal" CalibFrW="12.3459" Unit="um"/>)",
         {},
         2,
         "Cal (2)",
         VnCalibData(12.3459, "um", 0.0)},
        {"a frame 500 um wide against the local 645 um of the same name",
         QStringLiteral(R"(<Common Calibration="10x" CalibFrW="500" Unit="%1"/>)").arg(um),
         {{"10x", VnCalibData(645.0, um, 0.0)}},
         2,
         "10x (2)",
         VnCalibData(500.0, um, 0.0)},
        {"the free name already holds the file's values: selected",
         R"(<Common Calibration="Cal" CalibFrW="3" Unit="mm"/>)",
         {{"Cal (2)", VnCalibData(3.0, "mm", 0.0)}},
         1,
         "Cal (2)",
         VnCalibData(3.0, "mm", 0.0)},
        {"the next name is taken by other values too",
         R"(<Common Calibration="Cal" CalibFrW="3" Unit="mm"/>)",
         {{"Cal (2)", VnCalibData(4.0, "mm", 0.0)}},
         2,
         "Cal (3)",
         VnCalibData(3.0, "mm", 0.0)},
        {"unknown name: created",
         R"(<Common Calibration="New" CalibFrW="0.5" Unit="mm"/>)",
         {},
         2,
         "New",
         VnCalibData(0.5, "mm", 0.0)},
        {"no calibration written",
         R"(<Common Calibration="" CalibFrW="0" Unit="pix"/>)",
         {},
         0,
         "Other",
         VnCalibData(2.0, "mm", 0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelFixtures::resetKernel();
        theStack.clear();
        // redo() is called directly instead of pushing, and the stack was cleared just before.
        // theStack.count() then counts only what decode pushes.
        CmdCreateCalibration("Cal", VnCalibData(12.3459, "mm", 7.0)).redo();
        CmdCreateCalibration("Other", VnCalibData(2.0, "mm", 0.0)).redo();
        for (auto it = c.more.cbegin(); it != c.more.cend(); ++it)
            CmdCreateCalibration(it.key(), it.value()).redo();
        // "Other" is made current so that a case which pushes nothing shows it unchanged.
        CmdCurrentCalibration("Other").redo();
        VnImageMetadata::decode(packet(c.common), &theStack);
        EXPECT_EQ(theStack.count(), c.commands);
        QString name = QLatin1String("");
        const VnCalibData current = kd()->getCurrentCalibData(name);
        EXPECT_EQ(name, c.current);
        EXPECT_EQ(current, c.currentData);
        // No case overwrites the existing "Cal", including its frame width 7.0. A differing file
        // value always goes under a free name such as "Cal (2)".
        EXPECT_EQ(kd()->getCalibrations().value("Cal"), VnCalibData(12.3459, "mm", 7.0)) << "the user's own is kept";
    }
}

TEST_F(DocumentTest, MissingOrDamagedValuesFallBack)
{
    struct Case
    {
        const char* what;
        QString content;
        // False for the cases whose text is decoded as given: the text that is not XML, and the
        // packet with a root of another name.
        bool wrap; // inside a packet's root element
        double zoom;
        // Formatted by the loop below as name=value unit, in the map's key order.
        QStringList calibrations; // name=value unit, after the packet
        const char* current;
    } cases[] = {
        {"no Common: zoom kept, nothing pushed", "<Objects/>", true, 3.0, {}, ""},
        {"zoom not a number", R"(<Common Zoom="fast"/>)", true, 1.0, {}, ""},
        {"zoom missing", R"(<Common Calibration="" CalibFrW="0" Unit="pix"/>)", true, 1.0, {}, ""},
        {"zoom written", R"(<Common Zoom="2.5"/>)", true, 2.5, {}, ""},
        {"calibration name missing",
         R"(<Common Zoom="1" CalibFrW="0.5" Unit="mm"/>)",
         true,
         1.0,
         {"None=0.5 mm"},
         "None"},
        {"value not a number", R"(<Common Calibration="X" CalibFrW="wide" Unit="mm"/>)", true, 1.0, {}, ""},
        {"empty unit", R"(<Common Calibration="X" CalibFrW="0.5" Unit=""/>)", true, 1.0, {}, ""},
        {"unit missing", R"(<Common Calibration="X" CalibFrW="0.5"/>)", true, 1.0, {"X=0.5 pix"}, "X"},
        {"not XML at all", "<<<", false, 3.0, {}, ""},
        {"zoom not finite", R"(<Common Zoom="inf"/>)", true, 1.0, {}, ""},
        {"value not finite", R"(<Common Calibration="X" CalibFrW="nan" Unit="mm"/>)", true, 1.0, {}, ""},
        {"value infinite", R"(<Common Calibration="X" CalibFrW="-inf" Unit="mm"/>)", true, 1.0, {}, ""},
        {"value negative", R"(<Common Calibration="X" CalibFrW="-645" Unit="mm"/>)", true, 1.0, {}, ""},
        {"value too large to measure with",
         R"(<Common Calibration="X" CalibFrW="1e308" Unit="mm"/>)",
         true,
         1.0,
         {},
         ""},
        {"zoom negative", R"(<Common Zoom="-3"/>)", true, 1.0, {}, ""},
        {"zoom beyond the view's", R"(<Common Zoom="1e9"/>)", true, 1.0, {}, ""},
        {"zoom too small to show anything", R"(<Common Zoom="1e-300"/>)", true, 1.0, {}, ""},
        {"root of another name is read all the same",
         "<!DOCTYPE Other><Other_data><Common Zoom=\"2\" Calibration=\"Y\" CalibFrW=\"4\" Unit=\"mm\"/></Other_data>",
         false,
         2.0,
         {"Y=4 mm"},
         "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelFixtures::resetKernel();
        // Set to 3.0 so a zoom kept as is (no Common, or text that is not XML) differs from the
        // 1.0 set when Common is present but its zoom is missing or unusable.
        kd()->setCurrentZoom(3.0);
        VnImageMetadata::decode(c.wrap ? packet(c.content) : c.content, &theStack);
        EXPECT_DOUBLE_EQ(kd()->getCurrentZoom(), c.zoom);
        QStringList calibrations;
        for (auto it = kd()->getCalibrations().cbegin(); it != kd()->getCalibrations().cend(); ++it)
            calibrations << QStringLiteral("%1=%2 %3").arg(it.key()).arg(it.value().theScale).arg(it.value().theUnit);
        EXPECT_EQ(calibrations, c.calibrations);
        EXPECT_EQ(kd()->getCurrentCalibName(), QString::fromLatin1(c.current));
    }
}

TEST_F(DocumentTest, OverDeepPacketIsIgnoredWhole)
{
    // Nesting that the system never writes, below the packet's first children: nothing of the
    // packet is applied, as for a file without one.
    auto nested = [](int aDepth) { return QString("<n>").repeated(aDepth) + QString("</n>").repeated(aDepth); };
    // If applied, Common would set zoom 2 and create "Deep". The filter family comes after the
    // deep part, so hasFilters must reject the whole packet and not just the nesting.
    const QString common = R"(<Common Zoom="2" Calibration="Deep" CalibFrW="3" Unit="mm"/>)";
    const QString filter = R"(<Objects><Family Type="2002"><Object index="4" anim="0"/></Family></Objects>)";
    struct Case
    {
        const char* what;
        // For example, 5 levels gives nested(3): the root at 1, Extra at 2 and three <n> elements
        // at 3, 4 and 5.
        int levels; // of the deepest element, the root being level 1
        bool applied;
    } cases[] = {
        {"as deep as allowed", VnImageMetadata::MaxDepth, true},
        {"one level deeper", VnImageMetadata::MaxDepth + 1, false},
        {"forty thousand levels", 40000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelFixtures::resetKernel();
        // The root is level 1 and the wrapper element level 2.
        const QString text = packet(common + "<Extra>" + nested(c.levels - 2) + "</Extra>" + filter);
        EXPECT_EQ(VnImageMetadata::hasFilters(text), c.applied);
        VnImageMetadata::decode(text, &theStack);
        // After resetKernel the zoom is 1.0. It stays there when the packet is ignored, and
        // becomes 2.0 only when Common is read.
        EXPECT_EQ(kd()->getCurrentZoom(), c.applied ? 2.0 : 1.0);
        EXPECT_EQ(kd()->getCalibrations().contains("Deep"), c.applied);
    }
}

TEST_F(DocumentTest, PacketTooLargeOrNamingAnOverlongCalibrationIsIgnoredWhole)
{
    const QString filter = R"(<Objects><Family Type="2002"><Object index="4" anim="0"/></Family></Objects>)";
    auto common = [](const QString& aName, const QString& aUnit) {
        return QStringLiteral(R"(<Common Zoom="2" Calibration="%1" CalibFrW="3" Unit="%2"/>)").arg(aName, aUnit);
    };
    // Name and unit are each checked against kMaxTextLength. One character over in either one
    // drops the whole packet, Common included.
    const QString longest(VnCalibData::kMaxTextLength, 'n');
    const QString tooLong(VnCalibData::kMaxTextLength + 1, 'n');
    const QString small = packet(common("Cal", "mm") + filter);
    struct Case
    {
        const char* what;
        QString text;
        bool applied;
    } cases[] = {
        {"name and unit as long as allowed", packet(common(longest, longest) + filter), true},
        {"name too long", packet(common(tooLong, "mm") + filter), false},
        {"unit too long", packet(common("Cal", tooLong) + filter), false},
        {"text longer than allowed", small + QString(VnImageMetadata::MaxBytes + 1 - small.size(), ' '), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KernelFixtures::resetKernel();
        EXPECT_EQ(VnImageMetadata::hasFilters(c.text), c.applied);
        VnImageMetadata::decode(c.text, &theStack);
        EXPECT_EQ(kd()->getCurrentZoom(), c.applied ? 2.0 : 1.0);
        // An applied packet creates exactly one calibration, "Cal" or the longest name; an ignored
        // one creates none.
        EXPECT_EQ(kd()->getCalibrations().size(), c.applied ? 1 : 0);
    }

    // In a file, a packet too large is not even copied out of the bitmap; the image opens.
    install(makeImage(6, 4, Qt::gray));
    // The same oversized text, this time stored in a TIFF.
    const QByteArray bytes = (small + QString(VnImageMetadata::MaxBytes + 1 - small.size(), ' ')).toUtf8();
    const QString file = path("large-packet.tif");
    ASSERT_TRUE(writeFile(file, 6, 4, packetGradient, &bytes));
    ASSERT_TRUE(request(file));
    // The image itself still loads at its 6-pixel width, but neither filters nor calibrations come
    // from the packet.
    EXPECT_EQ(kd()->getImage()->getWidth(), 6);
    EXPECT_TRUE(chain().isEmpty());
    EXPECT_TRUE(kd()->getCalibrations().isEmpty());
}

TEST_F(DocumentTest, FamiliesThatNameNoUsableTypeCreateNothing)
{
    install(makeImage(6, 4, Qt::gray));
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    const QStringList chainBefore = chain();
    const QString object = R"(<Object index="4" anim="0"><vis><KF F="-1" V="1"/></vis></Object>)";
    // The families use Type 0, no Type attribute and the unused type 4242. Then comes the filter
    // type 2002 with only a comment inside. None of them may create an object or a filter.
    const QString objects = "<Objects>"
                            R"(<Family Type="0">)" +
                            object +
                            "</Family>"
                            "<Family>" +
                            object +
                            "</Family>"
                            R"(<Family Type="4242">)" +
                            object +
                            "</Family>"
                            R"(<Family Type="2002"><!-- no filter here --></Family>)"
                            "</Objects>";
    EXPECT_FALSE(VnImageMetadata::hasFilters(packet(objects)));
    VnImageMetadata::decode(packet(objects), &theStack);
    EXPECT_EQ(rectTool()->itemCount(), 0);
    EXPECT_EQ(chain(), chainBefore);
    // Index 4 under type 2002 is not created from any of these families.
    EXPECT_EQ(kd()->getObject(kFilterTypeB, 4), nullptr);

    // The same packet in a file: its empty filter family does not clear the chain.
    const QString file = path("empty-family.png");
    const QByteArray bytes = packet(objects).toUtf8();
    ASSERT_TRUE(writeFile(file, 6, 4, packetGradient, &bytes));
    ASSERT_TRUE(request(file));
    EXPECT_EQ(chain(), chainBefore);
    // The same filter family with an Object in it does count. hasFilters depends on a filter
    // object being present, not on the family tag alone.
    EXPECT_TRUE(
        VnImageMetadata::hasFilters(packet(R"(<Objects><Family Type="2002">)" + object + "</Family></Objects>")));
}

TEST_F(DocumentTest, PacketTextIsUtf8AndOldLatin1PacketsStillRead)
{
    EXPECT_EQ(VnImageMetadata::toBytes(kCellName), kCellName.toUtf8());
    EXPECT_EQ(VnImageMetadata::fromBytes(kCellName.toUtf8()), kCellName);
    // These bytes are not valid UTF-8. As the expected value shows, fromBytes reads them as
    // Latin-1 instead.
    EXPECT_EQ(VnImageMetadata::fromBytes(QByteArray("M\xfcller \xb5m")), QString::fromUtf8("M\u00fcller \u00b5m"));

    // A file written by an older version: the packet in 8-bit characters.
    install(makeImage(6, 4, Qt::gray));
    // Created with an ASCII placeholder name. The coded text then has the name swapped for one
    // that Latin-1 can hold in a single byte.
    rectTool()->addObject(1, QRect(0, 0, 2, 2), Qt::red, true, "M@ller");
    const QString text = VnImageMetadata::code().replace("M@ller", QString::fromUtf8("M\u00fcller"));
    const QByteArray latin1 = text.toLatin1();
    // Confirms the file really holds the 8-bit form, not UTF-8, before loading it.
    ASSERT_TRUE(latin1.contains("M\xfcller"));
    const QString file = path("old.tif");
    ASSERT_TRUE(writeFile(file, 6, 4, packetGradient, &latin1));
    ASSERT_TRUE(request(file));
    ASSERT_NE(rectTool()->item(1), nullptr);
    EXPECT_EQ(rectTool()->item(1)->getName(), QString::fromUtf8("M\u00fcller"));
}

TEST_F(DocumentTest, PacketIsOnlyAnAsciiTagNamedXmlPacket)
{
    struct Case
    {
        const char* what;
        const char* key;
        FREE_IMAGE_MDTYPE type;
        bool found;
    } cases[] = {
        {"the packet", "XMLPacket", FIDT_ASCII, true},
        {"another tag type", "XMLPacket", FIDT_BYTE, false},
        {"another key", "XMLPackets", FIDT_ASCII, false},
    };
    const QByteArray value = packet("<Objects/>").toUtf8();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FIBITMAP* bitmap = FreeImage_Allocate(4, 4, 24);
        FITAG* tag = FreeImage_CreateTag();
        FreeImage_SetTagKey(tag, c.key);
        // Length and count include one byte past the data, so the terminating zero of the
        // QByteArray's constData goes along with the value.
        FreeImage_SetTagLength(tag, DWORD(value.size() + 1));
        FreeImage_SetTagCount(tag, DWORD(value.size() + 1));
        FreeImage_SetTagType(tag, c.type);
        FreeImage_SetTagValue(tag, value.constData());
        // Stored under the XMP metadata model with the key as given. Only the key "XMLPacket" with
        // type FIDT_ASCII is found, as the cases show.
        FreeImage_SetMetadata(FIMD_XMP, bitmap, c.key, tag);
        FreeImage_DeleteTag(tag);
        const QString found = VnImageMetadata::find(bitmap);
        // find returns a null string when there is no packet, and the whole packet text when there
        // is one.
        EXPECT_EQ(found.isNull(), !c.found);
        if (c.found) {
            EXPECT_EQ(found, QString::fromUtf8(value));
        }
        FreeImage_Unload(bitmap);
    }
}

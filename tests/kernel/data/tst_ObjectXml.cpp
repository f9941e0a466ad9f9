/*
 * Tests how an object descriptor writes an object's data to XML and reads it back. The writer puts
 * the index and the animation flag on the given element, with one child per declared parameter
 * named after it, and inside that one KF element per key frame holding the frame in F and the
 * value in V or in nested B or P elements. Since QDom orders attributes differently from run to
 * run, canonical() turns elements into text with sorted attributes before they are compared.
 * Sample builds one object that covers every value type; writeSingle() and readSingle() pass a
 * single value of one type through the writer and the reader.
 */
#include "KeyframeTestUtil.h"
#include "VnKernelObjectDataDescr.h"
#include "VnKernelObjectEditor.h"

#include <QColor>
#include <QDomDocument>
#include <QFont>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>

using namespace KeyframeTest;

namespace {

// The element as text with attributes sorted by name: QDom writes attributes in hash order,
// which changes from run to run.
QString canonical(const QDomNode& aNode)
{
    // Comments are kept with their markers; other non-element nodes give their value as it is,
    // with no escaping.
    if (aNode.isComment())
        return "<!--" + aNode.nodeValue() + "-->";
    if (!aNode.isElement())
        return aNode.nodeValue();
    const QDomElement element = aNode.toElement();
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        attributes.append(attribute.name() + "=\"" + attribute.value() + "\"");
    }
    // Each string starts with its name, so sorting the strings orders the attributes by name.
    attributes.sort();
    QString text = "<" + element.tagName();
    for (const QString& attribute : attributes)
        text += " " + attribute;
    const QDomNodeList children = element.childNodes();
    // An element without children is written self-closing, as in <KF F="-1"/>.
    if (children.isEmpty())
        return text + "/>";
    text += ">";
    for (int i = 0; i < children.count(); ++i)
        text += canonical(children.item(i));
    return text + "</" + element.tagName() + ">";
}

QDomElement parse(QDomDocument& aDocument, const QString& aText)
{
    // A parse failure is reported together with the text, but the test goes on.
    const bool parsed = bool(aDocument.setContent(aText));
    EXPECT_TRUE(parsed) << aText.toStdString();
    return aDocument.documentElement();
}

// Every value type with an XML form, one without, and an animated point.
struct Sample
{
    // Ten parameters, one per value type covered; sz is a QSize, which has no XML value form.
    Sample() : descr(theObjectType, 10)
    {
        descr.addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
        descr.addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
        descr.addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
        descr.addParamDescr(3, "cnt", QMetaType::Int, ParamDescr::KeyframeHold);
        descr.addParamDescr(4, "scale", QMetaType::Double, ParamDescr::KeyframeLinear);
        descr.addParamDescr(5, "fnt", QMetaType::QFont, ParamDescr::KeyframeConstant);
        descr.addParamDescr(6, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
        descr.addParamDescr(7, "pts", QMetaType::QPolygon, ParamDescr::KeyframeLinear);
        descr.addParamDescr(8, "nst", QMetaType::QByteArray, ParamDescr::KeyframeHold);
        descr.addParamDescr(9, "sz", QMetaType::QSize, ParamDescr::KeyframeConstant);

        // The font is kept so the expected text can be built from its own toString().
        font = QFont("Sans Serif", 11);
        font.setBold(true);
        VnParamKeyframeVector values = descr.createKeyframeVector();
        descr.setValue(values, "vis", true);
        descr.setValue(values, "col", QColor(255, 0, 0, 128));
        // Umlauts, an ampersand and angle brackets show that the text survives being written to
        // and parsed back from XML.
        descr.setValue(values, "dispv", QString("Länge & <Fläche>"));
        descr.setValue(values, "cnt", -42);
        descr.setValue(values, "scale", 2.5);
        descr.setValue(values, "fnt", font);
        descr.setValue(values, "pos", QPoint(3, -2));
        descr.setValue(values, "pts", QVariant::fromValue(polygon({{0, 0}, {4, 0}, {0, -3}})));
        // Bytes at both signed limits: 0x01, 0xff, 0x7f and 0x80 are written as 1, -1, 127 and
        // -128.
        descr.setValue(values, "nst", QByteArray("\x01\xff\x7f\x80", 4));
        descr.setValue(values, "sz", QSize(2, 3));
        object = std::make_unique<VnKernelObjectData>(values, descr.getKeyframeTypes(), 5);
        VnKernelObjectEditor::setAnimated(object.get(), true);
        // The point gets its default at frame -1 plus key frames at 5 and 12, which gives the
        // sample twelve key frames in all.
        QList<VnParamKeyframe> path = keyframes({{-1, QPoint(3, -2)}, {5, QPoint(10, 20)}, {12, QPoint(-1, -1)}});
        VnKernelObjectEditor::setAnimation(object.get(), 6, path);
    }

    VnKernelObjectDataDescr descr;
    QFont font;
    std::unique_ptr<VnKernelObjectData> object;
};

// A descriptor with one parameter of the given type, for value forms one at a time.
VnKernelObjectDataDescr single(QMetaType::Type aType)
{
    VnKernelObjectDataDescr descr(theObjectType, 1);
    descr.addParamDescr(0, "v", aType, ParamDescr::KeyframeConstant);
    return descr;
}

QDomElement writeSingle(QDomDocument& aDocument, QMetaType::Type aType, const QVariant& aValue)
{
    // A descriptor with one constant parameter, which the writer puts as element v under o.
    const VnKernelObjectDataDescr descr = single(aType);
    VnParamKeyframeVector values = descr.createKeyframeVector();
    values[0] = VnParamKeyframe(-1, aValue);
    VnKernelObjectData object(values, descr.getKeyframeTypes(), 0);
    QDomElement element = aDocument.createElement("o");
    aDocument.appendChild(element);
    // Index 0 and no progress dialog.
    descr.createXMLFromObjectData(0, &object, aDocument, element, nullptr);
    // The first KF of parameter v, whose attributes and children the tests inspect.
    return element.firstChildElement("v").firstChildElement("KF");
}

QVariant readSingle(QMetaType::Type aType, const QDomElement& anElement)
{
    int index = -1;
    // The reader gets the o element; the value returned is that of the parameter's first key
    // frame, its default.
    const std::unique_ptr<VnKernelObjectData> object(single(aType).createObjectDataFromXML(anElement, index, nullptr));
    return object->getAnimationKeyframes(0).first().getValue();
}

} // namespace

TEST(ObjectXml, WriterFollowsTheGrammar)
{
    const Sample sample;
    QDomDocument document;
    QDomElement element = document.createElement("obj");
    document.appendChild(element);
    sample.descr.createXMLFromObjectData(7, sample.object.get(), document, element, nullptr);

    // Children come out in name order, not in the order the parameters were declared. pos packs x
    // into the low and y into the high 16 bits: (3, -2) gives 0xFFFE0003, that is 4294836227, and
    // (10, 20) gives 20 × 65536 + 10 = 1310730. col is written with an alpha byte of 255
    // (0xFFFF0000), and sz's KF has no value.
    const QString expected = QString("<obj anim=\"1\" index=\"7\">"
                                     "<cnt><KF F=\"-1\" V=\"-42\"/></cnt>"
                                     "<col><KF F=\"-1\" V=\"4294901760\"/></col>"
                                     "<dispv><KF F=\"-1\" V=\"Länge & <Fläche>\"/></dispv>"
                                     "<fnt><KF F=\"-1\" V=\"%1\"/></fnt>"
                                     "<nst><KF F=\"-1\"><B CHR=\"1\"/><B CHR=\"-1\"/><B CHR=\"127\"/>"
                                     "<B CHR=\"-128\"/></KF></nst>"
                                     "<pos><KF F=\"-1\" V=\"4294836227\"/><KF F=\"5\" V=\"1310730\"/>"
                                     "<KF F=\"12\" V=\"4294967295\"/></pos>"
                                     "<pts><KF F=\"-1\"><P XY=\"0\"/><P XY=\"4\"/><P XY=\"4294770688\"/></KF></pts>"
                                     "<scale><KF F=\"-1\" V=\"2.5\"/></scale>"
                                     "<sz><KF F=\"-1\"/></sz>"
                                     "<vis><KF F=\"-1\" V=\"1\"/></vis>"
                                     "</obj>")
                                 .arg(sample.font.toString());
    EXPECT_EQ(canonical(element), expected);
}

TEST(ObjectXml, WrittenObjectReadsBackThroughText)
{
    const Sample sample;
    QDomDocument written;
    QDomElement element = written.createElement("obj");
    written.appendChild(element);
    sample.descr.createXMLFromObjectData(-3, sample.object.get(), written, element, nullptr);

    QDomDocument parsed;
    int index = 0;
    const std::unique_ptr<VnKernelObjectData> read(
        sample.descr.createObjectDataFromXML(parse(parsed, written.toString(1)), index, nullptr));
    // A negative index survives the round trip.
    EXPECT_EQ(index, -3);
    EXPECT_EQ(read->getType(), theObjectType);
    EXPECT_EQ(read->getSize(), 10);
    EXPECT_TRUE(read->isAnimated());
    EXPECT_TRUE(read->isAnimationVisible());
    EXPECT_EQ(read->getUserId(), 0);

    for (int param = 0; param < 10; ++param) {
        SCOPED_TRACE(sample.descr.getParamName(param).toStdString());
        const QList<VnParamKeyframe>& original = sample.object->getAnimationKeyframes(param);
        const QList<VnParamKeyframe>& copy = read->getAnimationKeyframes(param);
        // Frames must match one for one; values are compared below, with two expected losses.
        ASSERT_EQ(copy.size(), original.size());
        for (qsizetype i = 0; i < copy.size(); ++i)
            EXPECT_EQ(copy[i].getFrame(), original[i].getFrame());
        switch (param) {
        case 1: // the alpha is not kept
            EXPECT_EQ(copy.first().getValue(), QVariant(QColor(255, 0, 0)));
            break;
        case 9: // no value form
            EXPECT_FALSE(copy.first().getValue().isValid());
            break;
        default:
            EXPECT_EQ(contents(copy), contents(original));
        }
    }
    // The declared kinds came back: the linear point interpolates between its key frames.
    EXPECT_EQ(read->getKeyframe(6, 8).getFrame(), -2);
    EXPECT_FALSE(read->isAnimationEmpty(6));
    // pts is linear and has only its default, so it counts as empty; the constant vis does not.
    EXPECT_TRUE(read->isAnimationEmpty(7));
    EXPECT_FALSE(read->isAnimationEmpty(0));
}

TEST(ObjectXml, PointsArePackedAsTwoSixteenBitHalves)
{
    // Reading takes each 16-bit half as signed, so x = 40000 comes back as 40000 - 65536 = -25536,
    // and y = 70000 is written as 4464 × 65536 = 292552704 and reads as 4464.
    struct Case
    {
        QPoint point;
        const char* written;
        QPoint read;
    } cases[] = {
        {{-1, -1}, "4294967295", {-1, -1}},
        {{3, -2}, "4294836227", {3, -2}},
        {{32767, -32768}, "2147516415", {32767, -32768}},
        {{40000, 0}, "40000", {-25536, 0}},
        {{0, 70000}, "292552704", {0, 4464}},
        {{0, 0}, "0", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        QDomDocument pointDocument;
        const QDomElement point = writeSingle(pointDocument, QMetaType::QPoint, c.point);
        EXPECT_EQ(point.attribute("V"), QString(c.written));
        EXPECT_EQ(readSingle(QMetaType::QPoint, pointDocument.documentElement()), QVariant(c.read));

        QDomDocument polygonDocument;
        const QDomElement keyframe =
            writeSingle(polygonDocument, QMetaType::QPolygon, QVariant::fromValue(polygon({c.point, c.point})));
        // Two equal points give two P children, each in the same packed form as a lone point.
        ASSERT_EQ(keyframe.childNodes().count(), 2);
        EXPECT_EQ(keyframe.firstChildElement("P").attribute("XY"), QString(c.written));
        EXPECT_EQ(readSingle(QMetaType::QPolygon, polygonDocument.documentElement()),
                  QVariant::fromValue(polygon({c.read, c.read})));
    }
}

TEST(ObjectXml, BytesAreSignedDecimals)
{
    struct Case
    {
        char byte;
        const char* written;
    } cases[] = {{'\x00', "0"}, {'\x7f', "127"}, {'\x80', "-128"}, {'\xff', "-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        QDomDocument document;
        const QDomElement keyframe = writeSingle(document, QMetaType::QByteArray, QByteArray(1, c.byte));
        EXPECT_EQ(keyframe.firstChildElement("B").attribute("CHR"), QString(c.written));
        EXPECT_EQ(readSingle(QMetaType::QByteArray, document.documentElement()), QVariant(QByteArray(1, c.byte)));
    }
}

TEST(ObjectXml, ColourLosesItsAlpha)
{
    QDomDocument document;
    const QDomElement keyframe = writeSingle(document, QMetaType::QColor, QColor(255, 0, 0, 128));
    // The alpha byte is written as 255 whatever the colour had, so an alpha of 128 comes back
    // fully opaque.
    EXPECT_EQ(keyframe.attribute("V"), QString::number(0xFFFF0000u));
    const QColor read = readSingle(QMetaType::QColor, document.documentElement()).value<QColor>();
    EXPECT_EQ(read, QColor(255, 0, 0));
    EXPECT_EQ(read.alpha(), 255);
}

TEST(ObjectXml, DoubleKeepsEveryDigit)
{
    QDomDocument document;
    writeSingle(document, QMetaType::Double, 1.0 / 3.0);
    // Exact equality with 1.0 / 3.0 shows that the writer keeps full precision.
    EXPECT_EQ(readSingle(QMetaType::Double, document.documentElement()), QVariant(1.0 / 3.0));
}

TEST(ObjectXml, DoubleThatIsNoFiniteNumberReadsAsZero)
{
    // NaN, infinities, an overflowing exponent and text that is no number all read as 0.
    for (const char* text : {"nan", "inf", "-inf", "1e999", "wide"}) {
        SCOPED_TRACE(text);
        QDomDocument document;
        ASSERT_TRUE(bool(document.setContent(QStringLiteral("<o><v><KF F='-1' V='%1'/></v></o>").arg(text))));
        EXPECT_EQ(readSingle(QMetaType::Double, document.documentElement()), QVariant(0.0));
    }
}

TEST(ObjectXml, ReaderToleratesDamagedElements)
{
    VnKernelObjectDataDescr descr(theObjectType, 3);
    descr.addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    descr.addParamDescr(1, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descr.addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);

    // What the reader makes of imperfect input: a missing or non-numeric index gives 0; anim '2'
    // counts as set and 'abc' as not; tags match without regard to case; elements naming no
    // parameter, and comments, are skipped; any element inside a parameter is a key frame; a key
    // frame without F gets frame 0; frame -2 is dropped; key frames are sorted by frame, and the
    // later of two on one frame is kept; a parameter given twice merges its lists.
    struct Case
    {
        const char* name;
        const char* xml;
        int index;
        bool animated;
        int param;
        Frames list;
    };
    // clang-format off
    const Case cases[] = {
        {"attributes only", "<o index='4' anim='1'/>", 4, true, 1, {{-1, QVariant()}}},
        {"anim not a number, no index", "<o anim='abc'/>", 0, false, 0, {{-1, QVariant()}}},
        {"index not a number, anim 2", "<o index='x' anim='2'/>", 0, true, 0, {{-1, QVariant()}}},
        {"bool without V", "<o><vis><KF F='-1'/></vis></o>", 0, false, 0, {{-1, false}}},
        {"upper-case tag", "<o><VIS><KF F='-1' V='1'/></VIS></o>", 0, false, 0, {{-1, true}}},
        {"string without V", "<o><dispv><KF F='-1'/></dispv></o>", 0, false, 2, {{-1, QString()}}},
        {"key frame without F", "<o><pos><KF V='65537'/></pos></o>", 0, false, 1,
         {{-1, QVariant()}, {0, QPoint(1, 1)}}},
        {"unknown elements and comments",
         "<o><other><KF F='-1' V='0'/></other><!-- x --><vis><KF F='-1' V='1'/></vis></o>", 0, false, 0,
         {{-1, true}}},
        {"comment among key frames", "<o><pos><!-- by hand --><KF F='-1' V='0'/></pos></o>", 0, false, 1,
         {{-1, QPoint(0, 0)}}},
        {"any tag is a key frame", "<o><pos><Key F='3' V='1'/></pos></o>", 0, false, 1,
         {{-1, QVariant()}, {3, QPoint(1, 0)}}},
        {"out of order and twice",
         "<o><pos><KF F='10' V='1'/><KF F='-1' V='2'/><KF F='5' V='3'/><KF F='10' V='4'/></pos></o>", 0, false, 1,
         {{-1, QPoint(2, 0)}, {5, QPoint(3, 0)}, {10, QPoint(4, 0)}}},
        {"computed frame", "<o><pos><KF F='-2' V='1'/></pos></o>", 0, false, 1, {{-1, QVariant()}}},
        {"parameter twice", "<o><pos><KF F='-1' V='1'/></pos><pos><KF F='3' V='2'/></pos></o>", 0, false, 1,
         {{-1, QPoint(1, 0)}, {3, QPoint(2, 0)}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        // Starting from -1 shows that a missing index is written back as 0 rather than left alone.
        int index = -1;
        const std::unique_ptr<VnKernelObjectData> object(
            descr.createObjectDataFromXML(parse(document, c.xml), index, nullptr));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(object->isAnimated(), c.animated);
        EXPECT_EQ(contents(object->getAnimationKeyframes(c.param)), pairs(c.list));
    }
}

TEST(ObjectXml, MissingParametersStayConstantAndEmptyOnesGetTheirKind)
{
    VnKernelObjectDataDescr descr(theObjectType, 2);
    descr.addParamDescr(0, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descr.addParamDescr(1, "size", QMetaType::Int, ParamDescr::KeyframeHold);
    QDomDocument document;
    int index = 0;
    const std::unique_ptr<VnKernelObjectData> object(
        descr.createObjectDataFromXML(parse(document, "<o anim='1'><pos/></o>"), index, nullptr));
    // A linear or hold parameter with only its default still needs a first key frame; a constant never does.
    EXPECT_TRUE(object->isAnimationEmpty(0));
    EXPECT_FALSE(object->isAnimationEmpty(1));
    // Both the empty pos element and the absent size leave only a default with no value.
    EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs({{-1, QVariant()}}));
    EXPECT_EQ(contents(object->getAnimationKeyframes(1)), pairs({{-1, QVariant()}}));
}

TEST(ObjectXml, WriterLeavesTheElementAloneForAnotherType)
{
    const Sample sample;
    // This descriptor's type differs from the object's, so the writer must leave the element and
    // its child untouched.
    const VnKernelObjectDataDescr other(theObjectType + 1, 10);
    QDomDocument document;
    const QDomElement element = parse(document, "<obj keep='1'><child/></obj>");
    const QString before = canonical(element);
    QDomElement target = element;
    // target is a second handle to the same node, so canonical(element) sees any change made
    // through it.
    other.createXMLFromObjectData(1, sample.object.get(), document, target, nullptr);
    EXPECT_EQ(canonical(element), before);
}

namespace {

// The new value carried by each valueChanged signal, in order.
QList<int> stepValues(const QSignalSpy& aSpy)
{
    QList<int> values;
    for (const QList<QVariant>& step : aSpy)
        values.append(step.at(0).toInt());
    return values;
}

} // namespace

TEST(ObjectXml, ProgressCountsKeyframes)
{
    // Writer: one step per key frame of the declared parameters (12 in the sample).
    {
        QProgressDialog dialog;
        auto* bar = dialog.findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        const Sample sample;
        QSignalSpy steps(bar, &QProgressBar::valueChanged);
        QDomDocument document;
        QDomElement element = document.createElement("obj");
        document.appendChild(element);
        sample.descr.createXMLFromObjectData(0, sample.object.get(), document, element, &dialog);
        QList<int> expected;
        // Nine parameters with one key frame each, plus pos with three: 9 + 3 = 12 steps.
        for (int i = 1; i <= 12; ++i)
            expected.append(i);
        EXPECT_EQ(stepValues(steps), expected);
        EXPECT_EQ(dialog.minimum(), 0);
        // The maximum is one above the number of steps.
        EXPECT_EQ(dialog.maximum(), 13);
    }

    // Reader: the total counts every grandchild node, the steps only key frames of declared parameters.
    {
        QProgressDialog dialog;
        auto* bar = dialog.findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        VnKernelObjectDataDescr descr(theObjectType, 2);
        descr.addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
        descr.addParamDescr(1, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
        QDomDocument document;
        const QDomElement element = parse(document, "<o><vis><KF F='-1' V='1'/></vis><other><a/><b/></other>"
                                                    "<pos><KF F='-1' V='0'/><KF F='2' V='1'/></pos></o>");
        // The spy is made after parsing, so it records only the reader's steps.
        QSignalSpy steps(bar, &QProgressBar::valueChanged);
        int index = 0;
        const std::unique_ptr<VnKernelObjectData> object(descr.createObjectDataFromXML(element, index, &dialog));
        EXPECT_EQ(stepValues(steps), QList<int>({1, 2, 3}));
        EXPECT_EQ(dialog.minimum(), 0);
        // Grandchild nodes: one under vis, two under other and two under pos, five in all, giving
        // a maximum of 6; the steps count only the three KFs under vis and pos.
        EXPECT_EQ(dialog.maximum(), 6);
    }
}

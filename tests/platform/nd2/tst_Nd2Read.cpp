/*
 * Tests the Lim_ reading functions against ND2 files that Nd2Writer builds from a FileSpec and
 * that Folder saves into a temporary folder. Intact files are read back and compared field by
 * field with the spec they came from. Damaged files come from patching bytes of a good file at
 * chunk offsets reported by Nd2Writer::write, or from rewriting it with one chunk's data replaced.
 * Each damaged file goes through readAll, which reports the first call that failed and its result.
 * Further tests check how Lim_InitPicture sizes buffers, arguments that are null or do not match,
 * paths with non-ASCII characters and the error texts.
 */
#include "Nd2TestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

using namespace Nd2Test;
using Nd2Writer::FileSpec;
using Nd2Writer::LiteWriter;

namespace {

// The map chunk's data starts after a 16-byte header and this 32-character name, as mapEntry
// computes.
constexpr std::string_view kMapChunkName = "ND2 FILEMAP SIGNATURE NAME 0001!";

Bytes u64Bytes(uint64_t aValue)
{
    Bytes out;
    Nd2Writer::appendU64(out, aValue);
    return out;
}

// Overwrites 8 bytes in place. Callers pass offsets that lie inside the file.
void putU64(Bytes& aFile, size_t anAt, uint64_t aValue)
{
    const Bytes bytes = u64Bytes(aValue);
    std::copy(bytes.begin(), bytes.end(), aFile.begin() + std::ptrdiff_t(anAt));
}

// Where the map entry of aName keeps its offset (the size follows it).
size_t mapEntry(const Bytes& aFile, const std::map<std::string, uint64_t>& anOffsets, const std::string& aName)
{
    // For a map chunk at offset 1000, entries start at 1000 + 16 + 32 = 1048.
    const size_t data = anOffsets.at(std::string(kMapChunkName)) + 16 + kMapChunkName.size();
    const auto at = std::search(aFile.begin() + std::ptrdiff_t(data), aFile.end(), aName.begin(), aName.end());
    // An entry's offset value directly follows its name, and its size follows 8 bytes later.
    return size_t(at - aFile.begin()) + aName.size();
}

// An attributes chunk with one value replaced.
Bytes attributesWith(const FileSpec& aSpec, std::u16string_view aField, uint32_t aValue)
{
    const FileSpec& s = aSpec;
    // The fields in writing order. A significant-bit count of 0 in the spec falls back to the bits
    // in memory, as the reader is expected to report them.
    const std::pair<std::u16string_view, uint32_t> fields[] = {
        {u"uiWidth", s.theWidth},
        {u"uiWidthBytes", s.widthBytes()},
        {u"uiHeight", s.theHeight},
        {u"uiComp", s.theComponents},
        {u"uiBpcInMemory", s.theBitsInMemory},
        {u"uiBpcSignificant", s.theBitsSignificant ? s.theBitsSignificant : s.theBitsInMemory},
        {u"uiSequenceCount", s.thePictures}};
    LiteWriter inner;
    for (const auto& [name, value] : fields) {
        // UINT32_MAX means "leave the field out", so no field can be set to that value.
        if (name == aField && aValue == UINT32_MAX)
            continue; // left out
        inner.uint32(name, name == aField ? aValue : value);
    }
    return LiteWriter().level(u"SLxImageAttributes", inner).data();
}

// aDepth levels inside each other.
LiteWriter nested(int aDepth)
{
    // The innermost item is uiWidth = 1, wrapped aDepth times in a level named "deeper".
    // nested(40) tests the nesting limit, and nested(1) is the base of the overcounted level.
    LiteWriter inner;
    inner.uint32(u"uiWidth", 1);
    for (int i = 0; i < aDepth; ++i)
        inner = LiteWriter().level(u"deeper", inner);
    return inner;
}

// Turns UTF-8 literals such as an objective name with λ into the UTF-16 strings the spec and
// reader use.
std::u16string text(const char* aText)
{
    return QString::fromUtf8(aText).toStdU16String();
}

} // namespace

// --- Files read back ---------------------------------------------------------------------------

TEST(Nd2Read, FixtureFilesReadBackFieldByField)
{
    FileSpec grey;
    FileSpec grey16;
    // The comma operator lets several fields be set in one statement.
    grey16.theWidth = 5, grey16.theHeight = 3, grey16.theBitsInMemory = 16, grey16.theBitsSignificant = 12;
    grey16.thePictures = 3, grey16.theTimes = {0.0, 40.5, 81.25}, grey16.theCalibration = 0.25;
    grey16.theObjective = text("Plan Apo λ 20x"), grey16.thePlanes = {{0x00FF00, u"FITC"}}, grey16.theLoops = {3};
    FileSpec twoPlanes;
    twoPlanes.theComponents = 2, twoPlanes.thePlanes = {{0xFF0000, u"TRITC"}, {0x0000FF, u"DAPI"}};
    twoPlanes.theCalibration = 0.5; // with an empty objective name
    FileSpec colour;
    colour.theComponents = 3, colour.theWidth = 4,
    colour.theTexts = {{u"Description", u"a leaf"}, {u"Date", u"1.2.2024"}};
    FileSpec colour16 = colour;
    colour16.theBitsInMemory = 16, colour16.thePlanes = {{0xFFFFFF, u"Brightfield"}};
    FileSpec four;
    four.theComponents = 4, four.theBitsInMemory = 16, four.thePictures = 6, four.theLoops = {2, 3};
    four.thePlanes = {{0x0000FF, u"DAPI"}, {0x00FF00, u"FITC"}, {0xFF0000, u"TRITC"}, {0xFF00FF, u"Cy5"}};
    FileSpec oddRows; // bytes per line not a multiple of 4, and more than the packed row
    oddRows.theComponents = 2, oddRows.theWidthBytes = 7, oddRows.thePlanes = {{0xFF0000, u""}, {0x00FF00, u""}};
    FileSpec floats;
    floats.theBitsInMemory = 32, floats.thePictures = 2;

    // levels is the experiment's expected level count, one per loop in the spec: grey16 has 1 and
    // four has 2.
    const struct Case
    {
        const char* name;
        const FileSpec& spec;
        uint32_t levels;
    } cases[] = {
        {"8-bit grey, one picture, uncalibrated", grey, 0},
        {"16-bit grey sequence, 12 significant bits, one plane, one loop", grey16, 1},
        {"two components, two planes, calibrated without objective name", twoPlanes, 0},
        {"8-bit colour picture with texts", colour, 0},
        {"16-bit colour picture with one plane", colour16, 0},
        {"four components, four planes, two loops", four, 2},
        {"rows of 7 bytes", oddRows, 0},
        {"32-bit components", floats, 0},
    };
    Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileSpec& s = c.spec;
        // Starts as an error, so open must overwrite it with LIM_OK on success.
        LimResult result = LIM_ERR_READ;
        LimFileHandle file(Lim_FileOpenForRead(folder.save(Nd2Writer::write(s)).c_str(), &result));
        ASSERT_TRUE(file);
        EXPECT_EQ(result, LIM_OK);

        LimAttributes a;
        ASSERT_EQ(Lim_FileGetAttributes(file.get(), &a), LIM_OK);
        EXPECT_EQ(a.theWidth, s.theWidth);
        EXPECT_EQ(a.theWidthBytes, s.widthBytes());
        EXPECT_EQ(a.theHeight, s.theHeight);
        EXPECT_EQ(a.theComponents, s.theComponents);
        EXPECT_EQ(a.theBitsInMemory, s.theBitsInMemory);
        EXPECT_EQ(a.theBitsSignificant, s.theBitsSignificant ? s.theBitsSignificant : s.theBitsInMemory);
        EXPECT_EQ(a.theSequenceCount, s.thePictures);

        LimMetadataDesc m;
        ASSERT_EQ(Lim_FileGetMetadata(file.get(), &m), LIM_OK);
        EXPECT_EQ(m.theCalibration, s.theCalibration);
        EXPECT_EQ(m.theObjectiveName, s.theObjective);
        EXPECT_EQ(m.thePlaneCount, s.thePlanes.size());
        ASSERT_EQ(m.thePlanes.size(), s.thePlanes.size());
        for (size_t i = 0; i < s.thePlanes.size(); ++i) {
            EXPECT_EQ(m.thePlanes[i].theColor, s.thePlanes[i].theColor) << "plane " << i;
            EXPECT_EQ(m.thePlanes[i].theName, s.thePlanes[i].theName) << "plane " << i;
        }

        LimTextInfo t;
        ASSERT_EQ(Lim_FileGetTextinfo(file.get(), &t), LIM_OK);
        EXPECT_EQ(t.theItems, s.theTexts);
        LimExperiment e;
        ASSERT_EQ(Lim_FileGetExperiment(file.get(), &e), LIM_OK);
        EXPECT_EQ(e.theLevelCount, c.levels);

        LimPicture picture;
        // The picture buffer is sized from the attributes just read, which is what
        // Lim_FileGetImageData requires.
        ASSERT_EQ(Lim_InitPicture(&picture, a.theWidth, a.theHeight, a.theBitsInMemory, a.theComponents), LIM_OK);
        for (uint32_t k = 0; k < s.thePictures; ++k) {
            SCOPED_TRACE(k);
            // A time of -1 shows whether the read really set the picture's time.
            LimLocalMetadata local{-1.0};
            ASSERT_EQ(Lim_FileGetImageData(file.get(), k, &picture, &local), LIM_OK);
            EXPECT_EQ(picture.theWidthBytes, s.widthBytes());
            EXPECT_EQ(picture.theImageData, s.picture(k));
            EXPECT_EQ(local.theTimeMSec, s.time(k));
        }
        Lim_DestroyPicture(&picture);
        // Destroying a picture releases its data, leaving it empty.
        EXPECT_TRUE(picture.theImageData.empty());
    }
}

// Colour pictures and plane colours are stored blue first; the reader hands them out red first.
TEST(Nd2Read, ColoursComeRedFirstWhateverTheFileStores)
{
    FileSpec spec;
    spec.theComponents = 3, spec.theWidth = 1, spec.theHeight = 1;
    // One pixel with three components, where component 0 holds 255 and the others 0.
    spec.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t c) { return c == 0 ? 255u : 0u; };
    spec.thePlanes = {{0xFF0000, u"Red"}};
    std::map<std::string, uint64_t> offsets;
    const Bytes bytes = Nd2Writer::write(spec, {}, &offsets);
    const std::string picture = "ImageDataSeq|0!";
    // The pixel lies after the chunk's 16-byte header, the 15-character name and 8 further bytes
    // at the start of a picture chunk's data.
    const size_t pixel = offsets.at(picture) + 16 + picture.size() + 8;
    // The component written first ends up last in the file, which shows that the file stores blue
    // first.
    ASSERT_EQ(Bytes(bytes.begin() + std::ptrdiff_t(pixel), bytes.begin() + std::ptrdiff_t(pixel) + 3),
              (Bytes{0, 0, 255}));
    // The uiColor item as it should appear in the file, for the plane the spec calls 0xFF0000.
    const Bytes storedRed = {3, 8, 'u', 0, 'i', 0, 'C', 0, 'o', 0, 'l', 0, 'o', 0, 'r', 0, 0, 0, 0xFF, 0, 0, 0};
    ASSERT_NE(std::search(bytes.begin(), bytes.end(), storedRed.begin(), storedRed.end()), bytes.end())
        << "the file holds red as 0x0000FF";

    Folder folder;
    LimFileHandle file(Lim_FileOpenForRead(folder.save(bytes).c_str()));
    ASSERT_TRUE(file);
    LimMetadataDesc metadata;
    ASSERT_EQ(Lim_FileGetMetadata(file.get(), &metadata), LIM_OK);
    // The reader swaps the stored order back, so the plane reads as 0xFF0000.
    EXPECT_EQ(metadata.thePlanes.at(0).theColor, 0xFF0000u);
    LimPicture read;
    ASSERT_EQ(Lim_InitPicture(&read, 1, 1, 8, 3), LIM_OK);
    ASSERT_EQ(Lim_FileGetImageData(file.get(), 0, &read, nullptr), LIM_OK);
    // The first pixel comes out 255, 0, 0, with red first.
    EXPECT_EQ(Bytes(read.theImageData.begin(), read.theImageData.begin() + 3), (Bytes{255, 0, 0}));
}

TEST(Nd2Read, OpensPathsOfAnyCharacterAndRefusesWhatIsNoFile)
{
    Folder folder;
    // A file name with an umlaut and a euro sign, to open paths beyond ASCII.
    const std::u16string path = folder.save(Nd2Writer::write(FileSpec()), QString::fromUtf8("Bild ä €.nd2"));
    // The result pointer is optional here.
    LimFileHandle file(Lim_FileOpenForRead(path.c_str()));
    EXPECT_TRUE(file);

    const struct Case
    {
        const char* name;
        std::u16string path;
        LimResult expected;
    } cases[] = {
        {"missing file", path + u"x", LIM_ERR_OPEN},
        {"a folder", QDir::tempPath().toStdU16String(), LIM_ERR_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimResult result = LIM_OK;
        EXPECT_EQ(Lim_FileOpenForRead(c.path.c_str(), &result), nullptr);
        EXPECT_EQ(result, c.expected);
    }
    LimResult result = LIM_OK;
    // A null path is an argument error, not a failed open.
    EXPECT_EQ(Lim_FileOpenForRead(nullptr, &result), nullptr);
    EXPECT_EQ(result, LIM_ERR_ARGUMENT);
}

// --- Damaged files -------------------------------------------------------------------------------

TEST(Nd2Read, DamagedFilesFailCleanlyAtTheRightCall)
{
    FileSpec spec;
    // A second picture gives a chunk (ImageDataSeq|1!) whose map entry and header the damage cases
    // can alter.
    spec.thePictures = 2;
    spec.thePlanes = {{0xFFFFFF, u"Grey"}};
    std::map<std::string, uint64_t> offsets;
    const Bytes good = Nd2Writer::write(spec, {}, &offsets);
    const uint64_t mapOffset = offsets.at(std::string(kMapChunkName));
    const auto patched = [&](auto aChange) {
        Bytes bytes = good;
        aChange(bytes);
        return bytes;
    };
    // Rewrites the spec with one chunk's data replaced. Cases that pass empty data expect
    // LIM_ERR_MISSING.
    const auto replaced = [&](const std::string& aChunk, const Bytes& aData) {
        return Nd2Writer::write(spec, {{aChunk, aData}});
    };
    FileSpec compressed = spec;
    compressed.theCompression = 0;
    FileSpec oldVersion = spec;
    oldVersion.theVersion = "Ver2.0";
    const Bytes jpeg2000 = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0x14};
    // A level of one item whose count (after type, name length and the name "L") says 255.
    Bytes overcounted = LiteWriter().level(u"L", nested(1)).data();
    overcounted[6] = 0xFF;
    // Declares three planes in a file whose pictures have one component.
    LiteWriter threePlanes;
    threePlanes.uint32(u"uiCount", 3);

    // Each case names the stage at which readAll must stop and the result it must get. The file's
    // last 8 bytes hold the map's offset, which the map cases overwrite. Damage to the map is
    // caught at open, while damage to a picture chunk's own header is caught only when that
    // picture is read.
    const struct Case
    {
        const char* name;
        Bytes file;
        Stage stage;
        LimResult expected;
    } cases[] = {
        {"intact", good, Stage::Done, LIM_OK},
        {"empty file", {}, Stage::Open, LIM_ERR_NOT_ND2},
        {"wrong signature", patched([](Bytes& b) { b[16] = 'X'; }), Stage::Open, LIM_ERR_NOT_ND2},
        {"wrong magic", patched([](Bytes& b) { b[0] ^= 1; }), Stage::Open, LIM_ERR_NOT_ND2},
        {"JPEG 2000 file", jpeg2000, Stage::Open, LIM_ERR_JPEG2000},
        {"version 2", Nd2Writer::write(oldVersion), Stage::Open, LIM_ERR_VERSION},
        {"truncated at the end", Bytes(good.begin(), good.end() - 20), Stage::Open, LIM_ERR_TRUNCATED},
        {"truncated in half", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), Stage::Open,
         LIM_ERR_TRUNCATED},
        {"map past the end", patched([&](Bytes& b) { putU64(b, b.size() - 8, b.size() + 100); }), Stage::Open,
         LIM_ERR_CHUNK_MAP},
        {"map offset on another chunk",
         patched([&](Bytes& b) { putU64(b, b.size() - 8, offsets.at("ImageDataSeq|0!")); }), Stage::Open,
         LIM_ERR_CHUNK_MAP},
        {"map offset wraps around", patched([&](Bytes& b) { putU64(b, b.size() - 8, UINT64_MAX - 4); }), Stage::Open,
         LIM_ERR_CHUNK_MAP},
        {"chunk past the map",
         patched([&](Bytes& b) { putU64(b, mapEntry(b, offsets, "ImageDataSeq|1!"), mapOffset); }), Stage::Open,
         LIM_ERR_CHUNK_MAP},
        {"chunk size past the end",
         patched([&](Bytes& b) { putU64(b, mapEntry(b, offsets, "ImageDataSeq|1!") + 8, UINT64_MAX - 100); }),
         Stage::Open, LIM_ERR_CHUNK_MAP},
        {"chunks overlapping", patched([&](Bytes& b) {
             // Points the second picture's map entry 8 bytes into the first picture's chunk.
             putU64(b, mapEntry(b, offsets, "ImageDataSeq|1!"), offsets.at("ImageDataSeq|0!") + 8);
         }),
         Stage::Open, LIM_ERR_CHUNK_MAP},
        {"chunk inside the signature chunk",
         patched([&](Bytes& b) { putU64(b, mapEntry(b, offsets, "ImageDataSeq|1!"), 4); }), Stage::Open,
         LIM_ERR_CHUNK_MAP},
        {"map entry without end mark", patched([&](Bytes& b) {
             // Fills the map's entries with 'A' up to 40 bytes before the end, so no entry ends.
             // The tail, including the map offset at size - 8, stays intact.
             const size_t data = mapOffset + 16 + kMapChunkName.size();
             std::fill(b.begin() + std::ptrdiff_t(data), b.end() - 40, 'A');
         }),
         Stage::Open, LIM_ERR_CHUNK_MAP},
        {"chunk header of another size", patched([&](Bytes& b) { putU64(b, offsets.at("ImageDataSeq|1!") + 8, 3); }),
         Stage::Pictures, LIM_ERR_CHUNK},
        {"chunk header of another name", patched([&](Bytes& b) { b[offsets.at("ImageDataSeq|1!") + 16] = 'X'; }),
         Stage::Pictures, LIM_ERR_CHUNK},
        {"no attributes", replaced("ImageAttributesLV!", {}), Stage::Attributes, LIM_ERR_MISSING},
        {"attribute missing", replaced("ImageAttributesLV!", attributesWith(spec, u"uiHeight", UINT32_MAX)),
         Stage::Attributes, LIM_ERR_METADATA},
        {"huge width", replaced("ImageAttributesLV!", attributesWith(spec, u"uiWidth", 100000)), Stage::Attributes,
         LIM_ERR_ATTRIBUTES},
        {"picture larger than the file", replaced("ImageAttributesLV!", attributesWith(spec, u"uiHeight", 60000)),
         Stage::Attributes, LIM_ERR_ATTRIBUTES},
        {"short bytes per line", replaced("ImageAttributesLV!", attributesWith(spec, u"uiWidthBytes", 2)),
         Stage::Attributes, LIM_ERR_ATTRIBUTES},
        {"no components", replaced("ImageAttributesLV!", attributesWith(spec, u"uiComp", 0)), Stage::Attributes,
         LIM_ERR_ATTRIBUTES},
        {"12 bits stored", replaced("ImageAttributesLV!", attributesWith(spec, u"uiBpcInMemory", 12)),
         Stage::Attributes, LIM_ERR_ATTRIBUTES},
        {"more significant bits than stored",
         replaced("ImageAttributesLV!", attributesWith(spec, u"uiBpcSignificant", 9)), Stage::Attributes,
         LIM_ERR_ATTRIBUTES},
        {"more pictures than chunks", replaced("ImageAttributesLV!", attributesWith(spec, u"uiSequenceCount", 1000)),
         Stage::Attributes, LIM_ERR_ATTRIBUTES},
        {"compressed pictures", Nd2Writer::write(compressed), Stage::Attributes, LIM_ERR_COMPRESSED},
        {"deep nesting", replaced("ImageAttributesLV!", nested(40).data()), Stage::Attributes, LIM_ERR_METADATA},
        {"level counting more items than it holds", replaced("ImageAttributesLV!", overcounted), Stage::Attributes,
         LIM_ERR_METADATA},
        {"string without its end", replaced("ImageTextInfoLV!", LiteWriter().item(8, u"Text", {'a', 0, 'b', 0}).data()),
         Stage::TextInfo, LIM_ERR_METADATA},
        {"unknown item type", replaced("ImageTextInfoLV!", LiteWriter().item(10, u"Old", {1, 2, 3}).data()),
         Stage::TextInfo, LIM_ERR_METADATA},
        {"compressed metadata", replaced("ImageMetadataSeqLV|0!", LiteWriter().item(76, u"", {1, 2, 3}).data()),
         Stage::Metadata, LIM_ERR_COMPRESSED},
        {"more planes than components",
         replaced("ImageMetadataSeqLV|0!",
                  LiteWriter().level(u"SLxPictureMetadata", LiteWriter().level(u"sPicturePlanes", threePlanes)).data()),
         Stage::Metadata, LIM_ERR_METADATA},
        {"plane without its description",
         replaced("ImageMetadataSeqLV|0!",
                  LiteWriter()
                      .level(u"SLxPictureMetadata",
                             LiteWriter().level(u"sPicturePlanes", LiteWriter().uint32(u"uiCount", 1)))
                      .data()),
         Stage::Metadata, LIM_ERR_METADATA},
        {"experiment without its record", replaced("ImageMetadataLV!", LiteWriter().uint32(u"uiLoopType", 1).data()),
         Stage::Experiment, LIM_ERR_METADATA},
        {"picture chunk missing", replaced("ImageDataSeq|1!", {}), Stage::Pictures, LIM_ERR_MISSING},
        {"picture rows cut short", replaced("ImageDataSeq|1!", Bytes(8 + 3, 0)), Stage::Pictures, LIM_ERR_CHUNK},
    };
    // Every case saves to the same default name, replacing the previous case's file.
    Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // readAll stops at the first failing call, so later stages are not tried.
        const Outcome outcome = readAll(folder.save(c.file));
        EXPECT_EQ(outcome.theStage, c.stage);
        EXPECT_EQ(outcome.theResult, c.expected) << Lim_GetErrorText(outcome.theResult);
    }
}

// A picture is read only into a buffer made for the file's pictures, and a refused read leaves it.
TEST(Nd2Read, PicturesAreCheckedBeforeTheyAreFilled)
{
    FileSpec spec;
    spec.theBitsInMemory = 16, spec.theBitsSignificant = 12;
    Folder folder;
    LimFileHandle file(Lim_FileOpenForRead(folder.save(Nd2Writer::write(spec)).c_str()));
    ASSERT_TRUE(file);

    LimPicture picture;
    // With 3 pixels of 2 bytes, a row holds 6 bytes, which rounds up to 8.
    ASSERT_EQ(Lim_InitPicture(&picture, 3, 2, 12, 1), LIM_OK) << "12 bits take two bytes as the file's 16";
    EXPECT_EQ(picture.theWidthBytes, 8u);
    // 0xEE marks the buffer, so any write by a refused read shows.
    std::fill(picture.theImageData.begin(), picture.theImageData.end(), 0xEE);
    const Bytes before = picture.theImageData;
    const struct Case
    {
        const char* name;
        uint32_t index, width, bits, components;
        LimResult expected;
    } cases[] = {
        {"index past the last picture", 1, 3, 12, 1, LIM_ERR_INDEX},
        {"index far out", UINT32_MAX, 3, 12, 1, LIM_ERR_INDEX},
        {"other width", 0, 4, 16, 1, LIM_ERR_ARGUMENT},
        {"8-bit picture", 0, 3, 8, 1, LIM_ERR_ARGUMENT},
        {"other components", 0, 3, 16, 3, LIM_ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimPicture other;
        // Cases at index 0 read into this buffer, which does not match the file. Index cases use
        // picture, which does.
        ASSERT_EQ(Lim_InitPicture(&other, c.width, 2, c.bits, c.components), LIM_OK);
        std::fill(other.theImageData.begin(), other.theImageData.end(), 0xEE);
        LimPicture& target = c.index == 0 ? other : picture;
        const Bytes unchanged = target.theImageData;
        // -7 shows whether a refused read touched the metadata.
        LimLocalMetadata local{-7.0};
        EXPECT_EQ(Lim_FileGetImageData(file.get(), c.index, &target, &local), c.expected);
        EXPECT_EQ(target.theImageData, unchanged);
        EXPECT_EQ(local.theTimeMSec, -7.0);
    }
    // picture is still unchanged after the two refused index reads, and only then is it filled by
    // a valid read.
    EXPECT_EQ(picture.theImageData, before);
    ASSERT_EQ(Lim_FileGetImageData(file.get(), 0, &picture, nullptr), LIM_OK);
    EXPECT_EQ(picture.theImageData, spec.picture(0));

    // Null handles and null output pointers are refused as argument errors.
    EXPECT_EQ(Lim_FileGetImageData(file.get(), 0, nullptr, nullptr), LIM_ERR_ARGUMENT);
    EXPECT_EQ(Lim_FileGetImageData(nullptr, 0, &picture, nullptr), LIM_ERR_ARGUMENT);
    EXPECT_EQ(Lim_FileGetAttributes(file.get(), nullptr), LIM_ERR_ARGUMENT);
    EXPECT_EQ(Lim_FileClose(nullptr), LIM_ERR_ARGUMENT);
}

// Bytes per row are width x components x bytes per component, rounded up to a multiple of 4: 3 x 1
// x 1 = 3 gives 4, 3 x 3 x 2 = 18 gives 20, and 5 x 4 = 20 stays 20. Refused sizes leave 0 bytes
// per row and no data. These include 65536 x 65536 x 4 components x 2 bytes, which is 32 GiB.
TEST(Nd2Read, PictureBuffersHaveSaneSizes)
{
    const struct Case
    {
        uint32_t width, height, bits, components;
        LimResult expected;
        uint32_t widthBytes;
    } cases[] = {
        {3, 2, 8, 1, LIM_OK, 4},
        {3, 2, 16, 3, LIM_OK, 20},
        {5, 1, 32, 1, LIM_OK, 20},
        {0, 2, 8, 1, LIM_ERR_ARGUMENT, 0},
        {3, 0, 8, 1, LIM_ERR_ARGUMENT, 0},
        {3, 2, 0, 1, LIM_ERR_ARGUMENT, 0},
        {3, 2, 33, 1, LIM_ERR_ARGUMENT, 0},
        {3, 2, 8, 0, LIM_ERR_ARGUMENT, 0},
        {3, 2, 8, 257, LIM_ERR_ARGUMENT, 0},
        {65537, 1, 8, 1, LIM_ERR_ARGUMENT, 0},
        {65536, 65536, 16, 4, LIM_ERR_ARGUMENT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits << " bits " << c.components);
        LimPicture picture;
        EXPECT_EQ(Lim_InitPicture(&picture, c.width, c.height, c.bits, c.components), c.expected);
        EXPECT_EQ(picture.theWidthBytes, c.widthBytes);
        // On success the buffer holds widthBytes x height bytes, and on refusal it holds none.
        EXPECT_EQ(picture.theImageData.size(), size_t(c.widthBytes) * (c.expected == LIM_OK ? c.height : 0));
    }
    EXPECT_EQ(Lim_InitPicture(nullptr, 3, 2, 8, 1), LIM_ERR_ARGUMENT);
}

TEST(Nd2Read, EveryResultHasItsOwnText)
{
    std::set<std::string> texts;
    // Result codes run from LIM_OK down to LIM_ERR_MEMORY without gaps, so one text per code means
    // as many distinct texts as codes. An unknown code like -100 must get a text different from
    // all of them.
    for (int result = LIM_OK; result >= LIM_ERR_MEMORY; --result)
        texts.insert(Lim_GetErrorText(result));
    EXPECT_EQ(texts.size(), size_t(LIM_OK - LIM_ERR_MEMORY + 1));
    EXPECT_FALSE(texts.contains(Lim_GetErrorText(-100)));
}

/*
 * Checks marker colour words, the title and take number derived from a description, the
 * conversions between markers, infos and snapshots, and the list that holds markers. Colour codes
 * come first because later tests build on them: a marker's word decides whether it has a take
 * number and whether it counts as the whole-file marker. The list tests run on a fixture with
 * fresh id counters, so temporary ids count down from -1 and can be written out literally. Adding
 * or copying a marker draws the next id, so reordering such calls within a test changes the
 * expected numbers.
 */
#include "Sessions/FileMarker.h"
#include "Settings/ColorTable.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, which is why it stands at global scope and
// not in the unnamed namespace below. A failed comparison of ranges, also inside a vector, then
// prints {start, end} instead of raw bytes.
static void PrintTo(const FrameRange& r, std::ostream* os)
{
    *os << '{' << r.start << ", " << r.end << '}';
}

namespace {

// Negative codes are stored in the same unsigned word as ordinary colours. The cast wraps modulo
// 2^32, so -2 becomes 0xFFFFFFFE.
constexpr uint32_t code(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// ---- colour words ----

TEST(FileMarkerTest, DecodesColorWords)
{
    struct Case
    {
        uint32_t word;
        bool isPoint;
        int32_t kind;
        int32_t rgb;
    };
    // An ordinary word has its kind in the top byte and its rgb in the low 24 bits. The point flag
    // overrides the kind of ordinary words only: -2 and -4 keep kinds 2 and 4 with the flag set.
    // Code -2 still gives its own low bits, 0xFFFFFE, whereas -3 and -4 give fixed colours,
    // 0x61AB83 and 0x1818CC.
    const Case cases[] = {
        {0x00123456u, false, 0, 0x123456},
        {0x01123456u, false, 1, 0x123456},
        {0x01123456u, true, 5, 0x123456},   // a point is always kind 5
        {0x05ABCDEFu, false, 5, 0xABCDEF},
        {code(-2), false, 2, 0xFFFFFE},
        {code(-2), true, 2, 0xFFFFFE},
        {code(-3), false, 3, 6400899},
        {code(-4), true, 4, 1579212},
        {0xFF00FF00u, false, 2, 0x00FF00},  // other codes from 0xFF000000 up
    };
    for (const Case& c : cases) {
        // No case expects -1, so a decode that leaves the output unwritten fails the rgb check.
        int32_t rgb = -1;
        EXPECT_EQ(FileMarker::decodeColorCode(c.word, rgb, c.isPoint), c.kind) << std::hex << c.word;
        EXPECT_EQ(rgb, c.rgb) << std::hex << c.word;
    }
}

TEST(FileMarkerTest, SetColorAndRgb)
{
    struct Case
    {
        int32_t rgb;
        int32_t kind;
        uint32_t word;
        int32_t getRgb;
    };
    // The word is built from the kind and the low 24 bits: 0x7F123456 with kind 1 loses its 0x7F
    // and becomes 0x01123456. Two inputs bypass this. Kind 2 drops the rgb it is given, and the
    // rgb values -3 and -4 are stored whole whatever the kind, since masking them would turn them
    // into ordinary colours.
    const Case cases[] = {
        {0x123456, 0, 0x00123456u, 0x123456},
        {0x7F123456, 1, 0x01123456u, 0x123456},   // only the low 24 bits of the rgb
        {0x123456, 2, code(-2), 0xFFFFFE},        // kind 2 is the whole-file code
        {-3, 0, code(-3), 6400899},               // special codes are kept
        {-4, 1, code(-4), 1579212},
    };
    for (const Case& c : cases) {
        FileMarker marker;
        marker.setColor(c.rgb, c.kind);
        EXPECT_EQ(marker.color, c.word) << c.rgb << " kind " << c.kind;
        EXPECT_EQ(marker.getRgb(), c.getRgb) << c.rgb << " kind " << c.kind;
    }
}

// Red sits in the lowest byte. Lightness 0.6 with saturation 0.5 spans 0.4 to 0.8, which gives 102
// and 204 out of 255, and hue 0 puts the larger one in red: 0x006666CC.
TEST(FileMarkerTest, AutomaticColorsStepTheHue)
{
    // Index 0: hue 0 in HSL (0, 0.5, 0.6) is (204, 102, 102).
    EXPECT_EQ(FileMarker::colorForIndex(0, FileMarker::RangeKind), 204u | (102u << 8) | (102u << 16));
    EXPECT_NE(FileMarker::colorForIndex(1, FileMarker::RangeKind), FileMarker::colorForIndex(0, FileMarker::RangeKind));
    // The kind takes part in the colour too, so a take and a range with the same index can be told
    // apart.
    EXPECT_NE(FileMarker::colorForIndex(3, FileMarker::TakeKind), FileMarker::colorForIndex(3, FileMarker::RangeKind));
    // The top byte stays clear, which lets a caller put the kind there with a plain OR.
    // AddMarkerColors computes its expected words that way.
    EXPECT_EQ(FileMarker::colorForIndex(7, FileMarker::PointKind) & 0xFF000000u, 0u);
}

// ---- descriptions ----

TEST(FileMarkerTest, TitleAndTakeNumber)
{
    struct Case
    {
        const char* description;
        FrameRange range;
        uint32_t color;
        const char* title;
        const char* take;
    };
    // The title ends at the first carriage return, line feed or tab, so a description that starts
    // with a line feed has an empty title. The take number is the run of digits within the title:
    // "x 1\r2" gives "1", not "2". It is kept as text, which preserves the zeros of "007". Only a
    // kind 1 marker with a non-empty range gets one.
    const Case cases[] = {
        {"take 12b\r\nsecond line", {0, 100}, 0x01000000u, "take 12b", "12"},
        {"take 12b\r\nsecond line", {50, 50}, 0x01000000u, "take 12b", ""},   // a point
        {"take 12b\r\nsecond line", {0, 100}, 0x00000000u, "take 12b", ""},   // kind 0
        {"take 12b", {0, 100}, code(-2), "take 12b", ""},                     // special code
        {"\nafter a line feed 5", {0, 100}, 0x01000000u, "", ""},
        {"Take 007\tnote", {0, 100}, 0x01000000u, "Take 007", "007"},
        {"no digits", {0, 100}, 0x01000000u, "no digits", ""},
        {"42", {0, 100}, 0x01000000u, "42", "42"},
        {"x 1\r2", {0, 100}, 0x01000000u, "x 1", "1"},
    };
    for (const Case& c : cases) {
        FileMarker marker;
        // Range and colour have to be set before the description, because setDescription reads
        // both when it decides whether to derive a take number.
        marker.range = c.range;
        marker.color = c.color;
        marker.setDescription(QString::fromLatin1(c.description));
        EXPECT_EQ(marker.description, QString::fromLatin1(c.description));
        EXPECT_EQ(marker.title, QString::fromLatin1(c.title)) << c.description;
        EXPECT_EQ(marker.takeNumber, QString::fromLatin1(c.take)) << c.description;
    }
}

TEST(FileMarkerTest, WholeFileMarkerDescription)
{
    {
        // The inner block bounds the life of the fake string table. The marker built after the
        // block has no table to take its default text from.
        FakeStringTable strings;
        strings.textPrefix = QStringLiteral("T");
        // An empty description together with the whole-file code makes the constructor fill in
        // text 35, shown here as the prefix plus the number.
        const FileMarker whole(7, -1, FrameRange(0, 100), QString(), code(-2), false);
        EXPECT_EQ(whole.description, QStringLiteral("T35"));
        EXPECT_TRUE(whole.isDefaultWholeFileMarker());

        // This constructor takes an rgb and a kind instead of a finished word. The whole-file kind
        // discards 0x123456 and stores -2, and the default text follows from that.
        const FileMarker viaKind(7, -1, FrameRange(0, 100), QString(), 0x123456, FileMarker::WholeFileKind, false);
        EXPECT_EQ(viaKind.color, code(-2));
        EXPECT_EQ(viaKind.description, QStringLiteral("T35"));

        // A description given by the caller is kept, and the marker then no longer counts as the
        // default one even though its colour code is the same.
        const FileMarker described(7, -1, FrameRange(0, 100), QStringLiteral("My file"), code(-2), false);
        EXPECT_FALSE(described.isDefaultWholeFileMarker());

        const FileMarker ordinary(7, -1, FrameRange(0, 100), QString(), 0x00112233u, false);
        EXPECT_TRUE(ordinary.description.isEmpty());
        EXPECT_FALSE(ordinary.isDefaultWholeFileMarker());

        // Setting the colour field directly fills in no text. An empty description counts as
        // default as long as the colour is the whole-file code, unlike the ordinary marker above.
        FileMarker empty;
        empty.color = code(-2);
        EXPECT_TRUE(empty.isDefaultWholeFileMarker());
    }
    // Without a string table the default description is empty, and still
    // recognised.
    const FileMarker whole(7, -1, FrameRange(0, 100), QString(), code(-2), false);
    EXPECT_TRUE(whole.description.isEmpty());
    EXPECT_TRUE(whole.isDefaultWholeFileMarker());
}

// ---- records ----

FileMarkerInfo sampleInfo()
{
    // The values are picked so that a lost field shows: the id is temporary, both flags are set
    // and the description has two lines. Kind 1 in the colour and a non-empty range are what make
    // "take 3" yield a take number in the tests that use this record.
    FileMarkerInfo info;
    info.markerId = -17;
    info.fileId = 99;
    info.description = QStringLiteral("take 3\nmore");
    info.range = FrameRange(10, 20);
    info.color = 0x01ABCDEFu;
    info.selected = true;
    info.comparisonSelected = true;
    return info;
}

// Uses EXPECT and not ASSERT, so one run reports every field that differs. A field added to
// FileMarkerInfo needs a line here and a telling value in sampleInfo, or the round trips will not
// notice its loss.
void expectSameInfo(const FileMarkerInfo& a, const FileMarkerInfo& b)
{
    EXPECT_EQ(a.markerId, b.markerId);
    EXPECT_EQ(a.fileId, b.fileId);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.range, b.range);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.selected, b.selected);
    EXPECT_EQ(a.comparisonSelected, b.comparisonSelected);
}

TEST(FileMarkerTest, InfoAndSnapshotRoundTrips)
{
    const FileMarkerInfo info = sampleInfo();
    const FileMarker fromInfo(info);
    // An info has no visible field, so a marker built from one starts out visible.
    EXPECT_TRUE(fromInfo.visible);
    EXPECT_EQ(fromInfo.title, QStringLiteral("take 3"));
    EXPECT_EQ(fromInfo.takeNumber, QStringLiteral("3"));
    FileMarkerInfo back;
    fromInfo.getInfo(back);
    expectSameInfo(back, info);

    // setInfo takes every field, derives the texts again and keeps visible.
    FileMarker marker(1, 2, FrameRange(0, 5), QStringLiteral("old"), 0x00000000u, false);
    marker.visible = false;
    marker.setInfo(info);
    EXPECT_FALSE(marker.visible);
    EXPECT_EQ(marker.takeNumber, QStringLiteral("3"));
    marker.getInfo(back);
    expectSameInfo(back, info);

    // A snapshot carries everything a marker stores, visible included.
    marker.title = QStringLiteral("stale");
    // The braces matter: with parentheses the line would declare a function taking a parameter
    // named marker. The stale title set just before shows that the rebuilt marker derives its
    // title from the description again and does not take over the stored one.
    const FileMarker rebuilt{FileMarkerSnapshot(marker)};
    rebuilt.getInfo(back);
    expectSameInfo(back, info);
    EXPECT_FALSE(rebuilt.visible);
    EXPECT_EQ(rebuilt.title, QStringLiteral("take 3"));
}

TEST(FileMarkerTest, ResolvesTemporaryIds)
{
    // The entry for 5 is there to be ignored. Only negative ids are temporary, so a lookup that
    // skipped the sign check would turn 5 into 999.
    const MarkerIdMap idMap = {{-1, 101}, {-2, 102}, {5, 999}};
    struct Case
    {
        int64_t markerId;
        int64_t expected;
    };
    const Case cases[] = {
        {-1, 101},
        {-2, 102},
        {-3, -3},   // not in the map: stays temporary
        {5, 5},     // a permanent id is never replaced
        {0, 0},
    };
    FileMarkerInfoList list;
    for (const Case& c : cases) {
        FileMarkerInfo info;
        info.markerId = c.markerId;
        info.fileId = -8;
        // The info goes into the list while its ids are still unresolved. Pushed after the call
        // below, it would leave the list version nothing to do.
        list.push_back(info);

        info.resolveTemporaryId(idMap, 4242);
        EXPECT_EQ(info.markerId, c.expected) << c.markerId;
        // The file id is replaced in every case, also where the marker id stays as it was.
        EXPECT_EQ(info.fileId, 4242);
    }
    // The list was filled in the order of the cases, so the same index serves both in the loop
    // below.
    list.resolveTemporaryIds(idMap, 77);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].markerId, cases[i].expected);
        EXPECT_EQ(list[i].fileId, 77);
    }
}

// ---- the list ----

// Every test gets its own id counters and a known colour setting, and gives
// the current colour table back as it found it.
class FileMarkerDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The colour table is shared by the whole process. Without saving and restoring, the
        // colours one test sets would leak into whichever test runs next.
        ColorTable::ColorTableInstance& table = ColorTable::getInstance();
        savedAuto = table.getColor(ColorTable::AutomaticMarkerColors);
        savedAutoMarker = table.getColor(ColorTable::AutoMarker);
        savedPoint = table.getColor(ColorTable::PointMarker);
        savedRange = table.getColor(ColorTable::RangeMarker);
        // Automatic colours are on unless a test turns them off. The flag is an entry of the same
        // table, which is why it is saved and restored as a raw word like the colours.
        table.setFlag(ColorTable::AutomaticMarkerColors, true);
    }
    void TearDown() override
    {
        ColorTable::ColorTableInstance& table = ColorTable::getInstance();
        table.setColor(ColorTable::AutomaticMarkerColors, savedAuto);
        table.setColor(ColorTable::AutoMarker, savedAutoMarker);
        table.setColor(ColorTable::PointMarker, savedPoint);
        table.setColor(ColorTable::RangeMarker, savedRange);
    }

    // Keeps the order of the list, so a single vector comparison checks order, count and content
    // together.
    std::vector<FrameRange> ranges(const FileMarkerData& data) const
    {
        std::vector<FrameRange> out;
        for (const FileMarker& m : data.markers)
            out.push_back(m.range);
        return out;
    }
    std::vector<int64_t> ids(const FileMarkerData& data) const
    {
        std::vector<int64_t> out;
        for (const FileMarker& m : data.markers)
            out.push_back(m.markerId);
        return out;
    }

    uint32_t savedAuto = 0, savedAutoMarker = 0, savedPoint = 0, savedRange = 0;
    // GoogleTest builds a new fixture for each test, so the first id drawn is -1 whatever ran
    // before.
    FileMarkerIdCounters counters;
};

TEST_F(FileMarkerDataTest, AddMarkerRoundsHalvesUpAndTakesIdsFromTheCounter)
{
    FileMarkerData data(&counters);
    EXPECT_TRUE(data.isSaved());
    // Times are in seconds and the third argument is seconds per frame. These values are exact in
    // binary, so the quotients are true halves and the rounding direction is really tested.
    const int64_t first = data.addMarker(1.25, 3.25, 0.5, QStringLiteral("a"), -1, 5);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(counters.markers, -1);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data.markers[0].range, FrameRange(3, 7));    // 2.5 -> 3, 6.5 -> 7
    EXPECT_EQ(data.markers[0].fileId, 5);
    EXPECT_FALSE(data.markers[0].selected);
    EXPECT_EQ(data.getCurrentMarkerId(), -1);
    EXPECT_FALSE(data.isSaved());

    // This step is not exact in binary, so the quotients may fall just short of a whole frame.
    // Rounding still gives 44100 and 88200 where cutting off could lose a frame.
    const double secondsPerFrame = 1.0 / 44100.0;
    data.addMarker(1.0, 2.0, secondsPerFrame, QString(), -1, 5);
    EXPECT_EQ(data.markers.back().range, FrameRange(44100, 88200));

    // A second list on the same counters never repeats an id.
    FileMarkerData other(&counters);
    EXPECT_EQ(other.addMarker(0.0, 1.0, 1.0, QString(), -1, 5), -3);
    EXPECT_EQ(data.addMarker(5.0, 6.0, 1.0, QString(), -1, 5), -4);
}

TEST_F(FileMarkerDataTest, AddMarkerReturnsAnExistingMarkerOfTheSameRange)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);           // first element
    const int64_t id = data.addMarker(10.0, 20.0, 1.0, QStringLiteral("x"), -1, 0);
    data.addMarker(30.0, 40.0, 1.0, QStringLiteral("y"), -1, 0);
    // Set by hand so that the next call can show it returns early, before the step that deselects
    // the other markers.
    data.markers[1].selected = true;
    const int32_t counterBefore = counters.markers;

    // The range alone decides: the description differs, yet the existing id comes back and no new
    // one is drawn.
    EXPECT_EQ(data.addMarker(10.0, 20.0, 1.0, QStringLiteral("again"), -1, 0), id);
    EXPECT_EQ(data.size(), 3u);
    EXPECT_EQ(counters.markers, counterBefore);
    EXPECT_TRUE(data.markers[1].selected) << "nothing else changes";

    // The first element is not compared: its range gets a new marker.
    const int64_t overWhole = data.addMarker(0.0, 100.0, 1.0, QString(), -1, 0);
    EXPECT_NE(overWhole, data.markers[0].markerId);
    EXPECT_EQ(data.size(), 4u);
    for (const FileMarker& m : data.markers)
        EXPECT_FALSE(m.selected) << "a new marker deselects all";
}

TEST_F(FileMarkerDataTest, AddMarkerSortsAfterTheFirstMarker)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);
    data.addMarker(50.0, 60.0, 1.0, QString(), -1, 0);
    data.addMarker(10.0, 30.0, 1.0, QString(), -1, 0);
    data.addMarker(10.0, 20.0, 1.0, QString(), -1, 0);
    data.addMarker(70.0, 70.0, 1.0, QString(), -1, 0);
    // Sorted by start and then by end, so 10..20 comes before 10..30 although it was added later.
    EXPECT_EQ(ranges(data), (std::vector<FrameRange>{{0, 100}, {10, 20}, {10, 30}, {50, 60}, {70, 70}}));
}

TEST_F(FileMarkerDataTest, AddMarkerColors)
{
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    struct Case
    {
        bool automatic;
        int32_t colorCode;
        double start;
        double end;
        uint32_t expected;   // 0xDEADBEEF: the automatic colour of the new id
    };
    constexpr uint32_t automaticColor = 0xDEADBEEFu;
    // The 0xFF in the top byte must not reach the marker. Only the low 24 bits are used and the
    // kind replaces the rest, so 0xFF0000AA becomes 0x010000AA for a take.
    table.setColor(ColorTable::AutoMarker, 0xFF0000AAu);
    table.setColor(ColorTable::PointMarker, 0xFF0000BBu);
    table.setColor(ColorTable::RangeMarker, 0xFF0000CCu);
    // Codes -1 and -5 ask for a colour to be chosen, automatically or from the table. The special
    // codes and a plain rgb are taken as given even while automatic colours are on.
    const Case cases[] = {
        {true, -5, 0, 10, automaticColor},
        {true, -1, 0, 10, automaticColor},
        {false, -5, 0, 10, 0x010000AAu},   // take: kind 1 in the top byte
        {false, -1, 5, 5, 0x000000BBu},    // a point
        {false, -1, 5, 2, 0x000000BBu},    // start after end counts as a point
        {false, -1, 0, 10, 0x000000CCu},
        {true, -2, 0, 10, code(-2)},
        {true, -3, 0, 10, code(-3)},
        {true, -4, 0, 10, code(-4)},
        {true, 0x123456, 0, 10, 0x00123456u},
    };
    for (const Case& c : cases) {
        table.setFlag(ColorTable::AutomaticMarkerColors, c.automatic);
        // Each case has a new list but shares the counters, so the ids keep falling while the
        // marker is always the first in its list.
        FileMarkerData data(&counters);
        const int64_t id = data.addMarker(c.start, c.end, 1.0, QString(), c.colorCode, 0);
        const FileMarker* marker = data.findMarkerById(id);
        ASSERT_NE(marker, nullptr);
        uint32_t expected = c.expected;
        if (expected == automaticColor) {
            // The colour index comes from the id and not from the position in the list: id -1
            // gives index 0, id -2 gives index 1.
            const int32_t kind = c.colorCode == -5 ? FileMarker::TakeKind : FileMarker::RangeKind;
            expected = (static_cast<uint32_t>(kind) << 24)
                       | FileMarker::colorForIndex(static_cast<int32_t>(-id - 1), kind);
        }
        EXPECT_EQ(marker->color, expected) << "code " << c.colorCode << (c.automatic ? " automatic" : "");
    }
}

TEST_F(FileMarkerDataTest, WholeFileMarkerAddedByCodeKeepsTheListSaved)
{
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("T");
    FileMarkerData data(&counters);
    // Adding a marker normally clears the saved state. The whole-file code is the exception, so
    // adding this marker does not make the list count as changed.
    data.addMarker(0.0, 2.0, 0.5, QString(), -2, 0);
    EXPECT_TRUE(data.isSaved());
    EXPECT_TRUE(data.markers[0].isDefaultWholeFileMarker());
    EXPECT_EQ(data.markers[0].description, QStringLiteral("T35"));
}

TEST_F(FileMarkerDataTest, AddMarkerWithoutARateGivesFrameZero)
{
    FileMarkerData data(&counters);
    // With zero seconds per frame there is nothing to divide by, and both ends become frame 0.
    data.addMarker(1.0, 2.0, 0.0, QString(), -1, 0);
    EXPECT_EQ(data.markers[0].range, FrameRange(0, 0));
    // 1e300 is far beyond a 32-bit frame number, and converting it directly would be undefined
    // behaviour. The end is clamped to INT32_MAX while the start stays 1.
    data.addMarker(1.0, 1e300, 1.0, QString(), -1, 0);
    EXPECT_EQ(data.markers[1].range, FrameRange(1, INT32_MAX));
}

TEST_F(FileMarkerDataTest, AddFindAndRemoveById)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);
    FileMarkerInfo info = sampleInfo();
    info.range = FrameRange(40, 50);
    // The marker keeps the id from the info. Its place depends on the range alone, so -30 at 5..6
    // ends up before -17 at 40..50.
    data.addMarkerFromInfo(info);
    info.markerId = -30;
    info.range = FrameRange(5, 6);
    info.description = QStringLiteral("second");
    data.addMarkerFromInfo(info);
    EXPECT_EQ(ids(data), (std::vector<int64_t>{-1, -30, -17}));
    EXPECT_EQ(data.getCurrentMarkerId(), -30);

    // An id that is there already only becomes current.
    data.setCurrentMarkerId(0);
    info.description = QStringLiteral("changed");
    data.addMarkerFromInfo(info);
    EXPECT_EQ(data.size(), 3u);
    EXPECT_EQ(data.findMarkerById(-30)->description, QStringLiteral("second"));
    EXPECT_EQ(data.getCurrentMarkerId(), -30);

    EXPECT_EQ(data.findMarkerById(12345), nullptr);
    const FileMarkerData& constData = data;
    // The const lookup returns a pointer to the element in the list itself, not to a copy.
    EXPECT_EQ(constData.findMarkerById(-17), &data.markers[2]);

    data.setSaved(true);
    // A failed removal must leave the saved state alone; only a removal that took place clears it.
    EXPECT_FALSE(data.removeMarker(12345));
    EXPECT_TRUE(data.isSaved());
    EXPECT_TRUE(data.removeMarkerById(-30));
    EXPECT_FALSE(data.isSaved());
    EXPECT_EQ(ids(data), (std::vector<int64_t>{-1, -17}));
    EXPECT_FALSE(data.removeMarkerById(-30));
}

TEST_F(FileMarkerDataTest, InfosRoundTrip)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QStringLiteral("whole"), -2, 3);
    data.addMarker(10.0, 20.0, 1.0, QStringLiteral("take 9"), -5, 3);
    data.addMarker(30.0, 30.0, 1.0, QStringLiteral("point"), -1, 3);
    data.markers[2].comparisonSelected = true;

    FileMarkerInfoList infos;
    infos.push_back(FileMarkerInfo());   // replaced, not appended to
    data.copyToInfos(infos);
    ASSERT_EQ(infos.size(), 3u);
    for (size_t i = 0; i < infos.size(); ++i) {
        FileMarkerInfo direct;
        data.markers[i].getInfo(direct);
        expectSameInfo(infos[i], direct);
    }

    // Assigning replaces everything, shrinking or growing the list.
    FileMarkerData target(&counters);
    target.addMarker(1.0, 2.0, 1.0, QString(), -1, 0);
    target.markers[0].visible = false;
    // Brings the target to six markers, so assigning three infos has to shrink it. The ranges all
    // differ, because addMarker would return the existing marker for a repeated one.
    for (int i = 0; i < 5; ++i)
        target.addMarker(10.0 + i, 20.0 + i, 1.0, QString(), -1, 0);
    target.assignFromInfos(infos);
    // Id 0 stands for no current marker here, as the markers that could have been current are
    // gone.
    EXPECT_EQ(target.getCurrentMarkerId(), 0);
    ASSERT_EQ(target.size(), 3u);
    FileMarkerInfoList again;
    target.copyToInfos(again);
    for (size_t i = 0; i < infos.size(); ++i)
        expectSameInfo(again[i], infos[i]);
    // The take number is not part of an info. It is derived again from "take 9", the kind 1 colour
    // and the range.
    EXPECT_EQ(target.markers[1].takeNumber, QStringLiteral("9"));

    FileMarkerData grown(&counters);
    grown.assignFromInfos(infos);
    EXPECT_EQ(grown.size(), 3u);
    EXPECT_TRUE(grown.markers[2].visible);

    grown.assignFromInfos(FileMarkerInfoList());
    EXPECT_TRUE(grown.empty());
}

TEST_F(FileMarkerDataTest, CopyFromAppendsOrReplacesWithNewIds)
{
    FileMarkerData source(&counters);
    source.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);       // id -1
    source.addMarker(5.0, 6.0, 1.0, QString(), -1, 0);         // id -2
    source.addMarker(50.0, 60.0, 1.0, QString(), -1, 0);       // id -3
    source.markers[1].selected = true;

    FileMarkerData target(&counters);
    target.addMarker(0.0, 80.0, 1.0, QString(), -2, 0);        // id -4
    target.addMarker(20.0, 30.0, 1.0, QString(), -1, 0);       // id -5
    target.mergeMarkers(source, true);
    // The source's whole-file marker stays out; the others get ids -6, -7,
    // are deselected and sorted in.
    EXPECT_EQ(ranges(target), (std::vector<FrameRange>{{0, 80}, {5, 6}, {20, 30}, {50, 60}}));
    // Ids are given out in source order before sorting: 5..6 gets -6 and 50..60 gets -7. Sorting
    // then places -6 ahead of the older -5.
    EXPECT_EQ(ids(target), (std::vector<int64_t>{-4, -6, -5, -7}));
    for (const FileMarker& m : target.markers)
        EXPECT_FALSE(m.selected);
    EXPECT_TRUE(source.markers[1].selected) << "the source is not changed";

    // Appending an empty list takes no id.
    const int32_t counter = counters.markers;
    target.copyFrom(FileMarkerData(&counters), true);
    EXPECT_EQ(counters.markers, counter);
    EXPECT_EQ(target.size(), 4u);

    // Without append the list becomes a renumbered copy of all of them.
    target.copyFrom(source, false);
    EXPECT_EQ(ranges(target), ranges(source));
    EXPECT_EQ(ids(target), (std::vector<int64_t>{-8, -9, -10}));

    // A list can take itself: appended copies after its first marker.
    target.mergeMarkers(target, true);
    EXPECT_EQ(ranges(target), (std::vector<FrameRange>{{0, 100}, {5, 6}, {5, 6}, {50, 60}, {50, 60}}));
    // The skipped first marker uses up no id, so the two copies get -11 and -12. Each stands after
    // the original that has the same range.
    EXPECT_EQ(ids(target), (std::vector<int64_t>{-8, -9, -11, -10, -12}));
    // Replacing a list with itself must not empty it before it is read. The five markers survive
    // and are renumbered from -13.
    target.copyFrom(target, false);
    EXPECT_EQ(target.size(), 5u);
    EXPECT_EQ(target.markers[0].markerId, -13);
}

TEST_F(FileMarkerDataTest, SortKeepsTheFirstMarkerFirst)
{
    FileMarkerData data(&counters);
    // The first range starts last of all, so an ordinary sort would move it to the end.
    for (const FrameRange& r : {FrameRange(90, 95), FrameRange(50, 60), FrameRange(10, 20), FrameRange(50, 55)}) {
        FileMarkerInfo info;
        info.markerId = r.start * 100 + r.end;
        info.range = r;
        // Pushed straight into the vector, since addMarker would already sort them.
        data.markers.push_back(FileMarker(info));
    }
    data.sortMarkers();
    EXPECT_EQ(ranges(data), (std::vector<FrameRange>{{90, 95}, {10, 20}, {50, 55}, {50, 60}}));
}

TEST(FileMarkerDataDefaultsTest, ListsWithoutCountersShareTheProcessWidePair)
{
    FileMarkerData a;
    FileMarkerData b;
    EXPECT_EQ(a.getIdCounters(), &FileMarkerData::defaultIdCounters());
    // These counters live as long as the process and other tests may have drawn from them, so only
    // the sign and the step of one between the two lists can be checked.
    const int64_t first = a.newTemporaryMarkerId();
    EXPECT_LT(first, 0);
    EXPECT_EQ(b.newTemporaryMarkerId(), first - 1);
}

} // namespace

/*
 * Pins the behaviour of markers on an audio file: one FileMarker, the FileMarkerInfo records and
 * XML it converts to and from, and the FileMarkerData list that sorts, numbers, selects, merges
 * and hit-tests them. Tests mostly run a table of literal inputs and expected results through the
 * real classes and stream the input into the failure text, so a failing row can be found. Several
 * results depend on shared state: the id counters, the colour table, the string table, the log
 * file and the hit tolerance. The fixtures give lists their own counters, and put the colour table
 * back or reset the log after each test.
 */
#include "Options/AuxWindowLayout.h"
#include "Platform/DpiScale.h"
#include "Platform/LogFile.h"
#include "Markers/FileMarker.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "TestSupport.h"
#include "Util/FrameNumberFormatter.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "Util/FrameRangeTestPrinting.h"
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Turns a negative special code into the unsigned word a marker stores. The conversion is modulo
// 2^32, so -2 becomes 0xFFFFFFFE and -3 becomes 4294967293. A bare -2 in a braced table would not
// compile for a uint32_t field, because that is a narrowing conversion.
constexpr uint32_t code(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// ---- colour words ----

TEST(FileMarkerTest, DecodesColorWords)
{
    // The top byte of a colour word carries the kind and the low 24 bits the colour. Two codes
    // break that rule: -3 and -4 decode to fixed colours that are not their own low bits, whereas
    // -2 simply yields its low bits, 0xFFFFFE. The special codes also win over the point rule, so
    // -2 on a point is still kind 2 and not 5.
    struct Case
    {
        uint32_t word;
        bool isPoint;
        int32_t kind;
        int32_t rgb;
    };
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
        // None of the rows expects -1, so a decode that returned a kind without writing the colour
        // would fail the second check.
        int32_t rgb = -1;
        EXPECT_EQ(FileMarker::decodeColorCode(c.word, rgb, c.isPoint), c.kind) << std::hex << c.word;
        EXPECT_EQ(rgb, c.rgb) << std::hex << c.word;
    }
}

TEST(FileMarkerTest, SetColorAndRgb)
{
    // The stored word is built as the kind in the top byte over the low 24 bits of the colour:
    // 0x7F123456 with kind 1 loses its 0x7F and gives 0x01123456. Kind 2 drops the given colour
    // altogether, and a special code passed as the colour overrides the given kind. getRgb is
    // compared separately because the word and the visible colour differ for -3 and -4.
    struct Case
    {
        int32_t rgb;
        int32_t kind;
        uint32_t word;
        int32_t getRgb;
    };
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

TEST(FileMarkerTest, AutomaticColorsStepTheHue)
{
    // Index 0: hue 0 in HSL (0, 0.5, 0.6) is (204, 102, 102).
    EXPECT_EQ(FileMarker::colorForIndex(0, FileMarker::RangeKind), 204u | (102u << 8) | (102u << 16));
    // At saturation 0.5 and lightness 0.6 the channels span (1 - |2 * 0.6 - 1|) * 0.5 = 0.4 around
    // 0.6, so from 0.4 to 0.8, or 102 to 204 of 255. Beyond that one exact value it is enough that
    // a neighbouring index, or another kind at the same index, gives a different colour.
    EXPECT_NE(FileMarker::colorForIndex(1, FileMarker::RangeKind), FileMarker::colorForIndex(0, FileMarker::RangeKind));
    EXPECT_NE(FileMarker::colorForIndex(3, FileMarker::TakeKind), FileMarker::colorForIndex(3, FileMarker::RangeKind));
    // The top byte has to stay clear, because callers OR the kind into it to form the stored word.
    EXPECT_EQ(FileMarker::colorForIndex(7, FileMarker::PointKind) & 0xFF000000u, 0u);
}

// ---- descriptions ----

TEST(FileMarkerTest, TitleAndTakeNumber)
{
    // The title is the text before the first carriage return, line feed or tab, so a description
    // that starts with a line feed has an empty title. The take number is the run of digits in the
    // title, kept as text so that "007" does not turn into 7. It is filled in just for a marker of
    // kind 1 whose start and end differ.
    struct Case
    {
        const char* description;
        FrameRange range;
        uint32_t color;
        const char* title;
        const char* take;
    };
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
        // Range and colour have to be in place before setDescription runs, because it decides from
        // them whether the marker is a take and so whether to pull a number from the title. The
        // full description is stored as given; the title and the take number are derived from it.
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
        // The fake table has to exist, with its prefix set, before a marker is constructed,
        // because the constructor fetches the default text at that moment. The enclosing block
        // ends the table's life, so that the check at the end of the test runs without one.
        FakeStringTable strings;
        strings.textPrefix = QStringLiteral("T");
        const FileMarker whole(7, -1, FrameRange(0, 100), QString(), code(-2), false);
        EXPECT_EQ(whole.description, QStringLiteral("T35"));
        EXPECT_TRUE(whole.isDefaultWholeFileMarker());

        // The constructor taking a colour and a kind follows the same rule as setColor: with the
        // whole-file kind the colour 0x123456 is dropped and the word becomes -2. The default text
        // is then filled in just as for the direct code.
        const FileMarker viaKind(7, -1, FrameRange(0, 100), QString(), 0x123456, FileMarker::WholeFileKind, false);
        EXPECT_EQ(viaKind.color, code(-2));
        EXPECT_EQ(viaKind.description, QStringLiteral("T35"));

        const FileMarker described(7, -1, FrameRange(0, 100), QStringLiteral("My file"), code(-2), false);
        EXPECT_FALSE(described.isDefaultWholeFileMarker());

        // An empty text is replaced by the default only for the whole-file code. An ordinary
        // marker keeps its empty description, and emptiness alone does not make it a default
        // whole-file marker.
        const FileMarker ordinary(7, -1, FrameRange(0, 100), QString(), 0x00112233u, false);
        EXPECT_TRUE(ordinary.description.isEmpty());
        EXPECT_FALSE(ordinary.isDefaultWholeFileMarker());

        // Setting the colour field directly skips the step that fills in the default text. The
        // marker still counts as default, so an empty description is accepted even while the
        // string table would supply "T35".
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
    // The values are chosen so that derived data has something to show: the top byte of the colour
    // is 1 and the range is not a point, so a marker built from this record gets the title "take
    // 3" and the take number "3". Both flags are set so that a conversion which drops one of them
    // is noticed.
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

// Compares the seven fields one by one, so a failure names the field that got lost. The record has
// no visible flag, which is why callers check that on the marker itself.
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
    EXPECT_TRUE(fromInfo.visible);
    EXPECT_EQ(fromInfo.title, QStringLiteral("take 3"));
    EXPECT_EQ(fromInfo.takeNumber, QStringLiteral("3"));
    FileMarkerInfo back;
    fromInfo.getInfo(back);
    expectSameInfo(back, info);

    // setInfo takes every field, derives the texts again and keeps visible.
    FileMarker marker(1, 2, FrameRange(0, 5), QStringLiteral("old"), 0x00000000u, false);
    // The flag is cleared first because a record cannot carry it: a marker built from a record
    // starts out visible, while setInfo on an existing marker has to leave its visibility alone.
    marker.visible = false;
    marker.setInfo(info);
    EXPECT_FALSE(marker.visible);
    EXPECT_EQ(marker.takeNumber, QStringLiteral("3"));
    marker.getInfo(back);
    expectSameInfo(back, info);

    // A snapshot carries everything a marker stores, visible included.
    marker.title = QStringLiteral("stale");
    // The braces matter. With round brackets this line would declare a function named rebuilt
    // instead of a marker. The title was overwritten with "stale" just before, so finding "take 3"
    // afterwards proves that the title is derived again from the description and not copied from
    // the snapshot.
    const FileMarker rebuilt{FileMarkerSnapshot(marker)};
    rebuilt.getInfo(back);
    expectSameInfo(back, info);
    EXPECT_FALSE(rebuilt.visible);
    EXPECT_EQ(rebuilt.title, QStringLiteral("take 3"));
}

TEST(FileMarkerTest, ResolvesTemporaryIds)
{
    // The entry for 5 is a decoy. Only negative ids are temporary, so a marker whose permanent id
    // happens to be a key of the map has to keep that id.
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
        // The record goes into the list before the next call changes it, so the list still holds
        // the temporary ids and can be resolved as a whole below. In both forms the file id is
        // replaced in every row, even where the marker id has no entry in the map.
        list.push_back(info);

        info.resolveTemporaryId(idMap, 4242);
        EXPECT_EQ(info.markerId, c.expected) << c.markerId;
        EXPECT_EQ(info.fileId, 4242);
    }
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
        // The colour table is shared by the whole process and addMarker reads it, so the four
        // entries that the tests change are remembered here. They must be read before the flag is
        // switched on below, or TearDown would put the changed value back.
        ColorTable::ColorTableInstance& table = ColorTable::getInstance();
        savedAuto = table.getColor(ColorTable::AutomaticMarkerColors);
        savedAutoMarker = table.getColor(ColorTable::AutoMarker);
        savedPoint = table.getColor(ColorTable::PointMarker);
        savedRange = table.getColor(ColorTable::RangeMarker);
        table.setFlag(ColorTable::AutomaticMarkerColors, true);
    }
    void TearDown() override
    {
        ColorTable::ColorTableInstance& table = ColorTable::getInstance();
        // The flag is saved and restored as the raw word of its table entry and not through
        // setFlag, so whatever the entry held before comes back unchanged.
        table.setColor(ColorTable::AutomaticMarkerColors, savedAuto);
        table.setColor(ColorTable::AutoMarker, savedAutoMarker);
        table.setColor(ColorTable::PointMarker, savedPoint);
        table.setColor(ColorTable::RangeMarker, savedRange);
    }

    // Reduces the list to its ranges in list order, so one comparison checks both content and
    // sorting and a failure prints the whole sequence.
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
    // Each test runs on a new fixture object, so the marker counter starts at 0 and the first
    // temporary id is -1, which lets tests state ids as literals. Lists hold a pointer to these
    // counters; as locals of the test body they are gone before the fixture is.
    FileMarkerIdCounters counters;
};

TEST_F(FileMarkerDataTest, AddMarkerRoundsHalvesUpAndTakesIdsFromTheCounter)
{
    // Frame positions are seconds divided by the seconds per frame. Rounding halves to even would
    // give 2 and 6 for the first marker, so the expected 3 and 7 pin rounding upwards. The new
    // marker becomes the current one without being selected, and adding it clears the saved state.
    FileMarkerData data(&counters);
    EXPECT_TRUE(data.isSaved());
    const int64_t first = data.addMarker(1.25, 3.25, 0.5, QStringLiteral("a"), -1, 5);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(counters.markers, -1);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data.markers[0].range, FrameRange(3, 7));    // 2.5 -> 3, 6.5 -> 7
    EXPECT_EQ(data.markers[0].fileId, 5);
    EXPECT_FALSE(data.markers[0].selected);
    EXPECT_EQ(data.getCurrentMarkerId(), -1);
    EXPECT_FALSE(data.isSaved());

    // The value 1/44100 has no exact binary form, so a division by it may land a hair beside a
    // whole frame. Rounding has to absorb that; cutting off the fraction could give 88199 in place
    // of 88200.
    const double secondsPerFrame = 1.0 / 44100.0;
    data.addMarker(1.0, 2.0, secondsPerFrame, QString(), -1, 5);
    EXPECT_EQ(data.markers.back().range, FrameRange(44100, 88200));

    // A second list on the same counters never repeats an id.
    FileMarkerData other(&counters);
    // The first list has drawn -1 and -2 by now, so the second list gets -3 and the first goes on
    // with -4. Since unsaved markers are told apart by these ids, lists that exchange markers need
    // a common counter.
    EXPECT_EQ(other.addMarker(0.0, 1.0, 1.0, QString(), -1, 5), -3);
    EXPECT_EQ(data.addMarker(5.0, 6.0, 1.0, QString(), -1, 5), -4);
}

TEST_F(FileMarkerDataTest, AddMarkerReturnsAnExistingMarkerOfTheSameRange)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);           // first element
    const int64_t id = data.addMarker(10.0, 20.0, 1.0, QStringLiteral("x"), -1, 0);
    data.addMarker(30.0, 40.0, 1.0, QStringLiteral("y"), -1, 0);
    // Adding a new marker clears every selection, so a selection set by hand here shows whether
    // the next call really took the path that finds an existing marker. On that path the new text
    // "again" is dropped and the counter stays where it is.
    data.markers[1].selected = true;
    const int32_t counterBefore = counters.markers;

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
    // The order is by start and then by end, so 10 to 20 comes before 10 to 30 although it was
    // added later. The markers are added out of order on purpose, since the list has to be sorted
    // after each insertion.
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);
    data.addMarker(50.0, 60.0, 1.0, QString(), -1, 0);
    data.addMarker(10.0, 30.0, 1.0, QString(), -1, 0);
    data.addMarker(10.0, 20.0, 1.0, QString(), -1, 0);
    data.addMarker(70.0, 70.0, 1.0, QString(), -1, 0);
    EXPECT_EQ(ranges(data), (std::vector<FrameRange>{{0, 100}, {10, 20}, {10, 30}, {50, 60}, {70, 70}}));
}

TEST_F(FileMarkerDataTest, AddMarkerColors)
{
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    // Colour code -1 asks for the default colour of a range or point and -5 for that of a take;
    // with automatic colours off these come from the table. The table's top byte is replaced by
    // the kind, so 0xFF0000AA turns into 0x010000AA. A point is stored with 0 in that byte,
    // because decoding recognises it by its range. The codes -2 to -4 and an ordinary colour are
    // stored as they are.
    struct Case
    {
        bool automatic;
        int32_t colorCode;
        double start;
        double end;
        uint32_t expected;   // 0xDEADBEEF: the automatic colour of the new id
    };
    constexpr uint32_t automaticColor = 0xDEADBEEFu;
    table.setColor(ColorTable::AutoMarker, 0xFF0000AAu);
    table.setColor(ColorTable::PointMarker, 0xFF0000BBu);
    table.setColor(ColorTable::RangeMarker, 0xFF0000CCu);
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
        FileMarkerData data(&counters);
        const int64_t id = data.addMarker(c.start, c.end, 1.0, QString(), c.colorCode, 0);
        const FileMarker* marker = data.findMarkerById(id);
        ASSERT_NE(marker, nullptr);
        uint32_t expected = c.expected;
        // The automatic colour depends on the id the marker just received, and ids run on from row
        // to row because the lists share the counters, so it cannot stand in the table as a
        // literal. The index is -id - 1: id -1 uses index 0 and id -2 uses index 1.
        if (expected == automaticColor) {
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
    // Adding a marker normally clears the saved state. Code -2 without a text is the exception,
    // because such a marker is one the program supplies itself and not an edit that needs storing.
    data.addMarker(0.0, 2.0, 0.5, QString(), -2, 0);
    EXPECT_TRUE(data.isSaved());
    EXPECT_TRUE(data.markers[0].isDefaultWholeFileMarker());
    EXPECT_EQ(data.markers[0].description, QStringLiteral("T35"));
}

TEST_F(FileMarkerDataTest, AddMarkerWithoutARateGivesFrameZero)
{
    FileMarkerData data(&counters);
    // A rate of 0 seconds per frame cannot be divided by, so both ends become frame 0.
    data.addMarker(1.0, 2.0, 0.0, QString(), -1, 0);
    EXPECT_EQ(data.markers[0].range, FrameRange(0, 0));
    // The quotient 1e300 is far outside the frame type, and converting such a double straight to
    // an integer is undefined in C++, so the end has to be limited to INT32_MAX first. The result
    // is at index 1 because sorting leaves the first marker in front.
    data.addMarker(1.0, 1e300, 1.0, QString(), -1, 0);
    EXPECT_EQ(data.markers[1].range, FrameRange(1, INT32_MAX));
}

TEST_F(FileMarkerDataTest, AddFindAndRemoveById)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);
    // Records bring their own ids, so unlike addMarker this path draws nothing from the counter.
    // The record -17 is added first but covers 40 to 50, so it ends up behind -30, which covers 5
    // to 6.
    FileMarkerInfo info = sampleInfo();
    info.range = FrameRange(40, 50);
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
    EXPECT_EQ(constData.findMarkerById(-17), &data.markers[2]);

    // The list is marked as saved before an id that does not exist is removed, which shows that a
    // removal without effect leaves the state alone. Only the successful removal further down
    // clears it.
    data.setSaved(true);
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
    // Six markers go in and three records are assigned, so the list has to shrink here, while the
    // list called grown below starts empty and has to grow. Both directions must give the same
    // result, and the current marker is reset to none because its id may be gone.
    target.addMarker(1.0, 2.0, 1.0, QString(), -1, 0);
    target.markers[0].visible = false;
    for (int i = 0; i < 5; ++i)
        target.addMarker(10.0 + i, 20.0 + i, 1.0, QString(), -1, 0);
    target.assignFromInfos(infos);
    EXPECT_EQ(target.getCurrentMarkerId(), 0);
    ASSERT_EQ(target.size(), 3u);
    FileMarkerInfoList again;
    target.copyToInfos(again);
    for (size_t i = 0; i < infos.size(); ++i)
        expectSameInfo(again[i], infos[i]);
    // Records carry no take number, so the 9 has to be derived again from the text "take 9" and
    // the kind byte that colour code -5 produced.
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
    // The source's marker at 0 to 100 uses up no id when it is left out, which is why the two
    // copies get -6 and -7 directly after -5. The target keeps its own whole-file marker at 0 to
    // 80.
    target.mergeMarkers(source, true);
    // The source's whole-file marker stays out; the others get ids -6, -7,
    // are deselected and sorted in.
    EXPECT_EQ(ranges(target), (std::vector<FrameRange>{{0, 80}, {5, 6}, {20, 30}, {50, 60}}));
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
    EXPECT_EQ(ids(target), (std::vector<int64_t>{-8, -9, -11, -10, -12}));
    // Replacing a list with itself must not clear it before it is read. All five markers stay and
    // are renumbered from -13 on.
    target.copyFrom(target, false);
    EXPECT_EQ(target.size(), 5u);
    EXPECT_EQ(target.markers[0].markerId, -13);
}

TEST_F(FileMarkerDataTest, SortKeepsTheFirstMarkerFirst)
{
    FileMarkerData data(&counters);
    // The first range starts later than all the others, which a plain sort would move to the end.
    // The markers are pushed straight into the vector because addMarker would sort them on the way
    // in. The ids only have to differ, and start * 100 + end does that: 50 to 55 gives 5055.
    for (const FrameRange& r : {FrameRange(90, 95), FrameRange(50, 60), FrameRange(10, 20), FrameRange(50, 55)}) {
        FileMarkerInfo info;
        info.markerId = r.start * 100 + r.end;
        info.range = r;
        data.markers.push_back(FileMarker(info));
    }
    data.sortMarkers();
    EXPECT_EQ(ranges(data), (std::vector<FrameRange>{{90, 95}, {10, 20}, {50, 55}, {50, 60}}));
}

TEST(FileMarkerDataDefaultsTest, ListsWithoutCountersShareTheProcessWidePair)
{
    // The shared counters live as long as the process, and other tests may already have drawn from
    // them. The check therefore compares the two ids with each other and not with literals.
    FileMarkerData a;
    FileMarkerData b;
    EXPECT_EQ(a.getIdCounters(), &FileMarkerData::defaultIdCounters());
    const int64_t first = a.newTemporaryMarkerId();
    EXPECT_LT(first, 0);
    EXPECT_EQ(b.newTemporaryMarkerId(), first - 1);
}

} // namespace

namespace {

// ---- kinds, merging and comparing ----

TEST(FileMarkerTest, FixedKindsAndTheirIndex)
{
    // Kinds 0, 1 and 5 take a colour of their own; the others have a fixed one. Kinds 2, 3 and 4
    // map to index 0, 1 and 2. Fixed does not imply an index: 6 and 7 count as fixed but give -1,
    // so callers have to check before using the result as an array index.
    struct Case
    {
        int32_t kind;
        bool fixed;
        int32_t index;
    };
    const Case cases[] = {
        {0, false, -1}, {1, false, -1}, {5, false, -1}, {2, true, 0},
        {3, true, 1},   {4, true, 2},   {6, true, -1},  {7, true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileMarker::isFixedColorKind(c.kind), c.fixed) << c.kind;
        EXPECT_EQ(FileMarker::kindToIndex(c.kind), c.index) << c.kind;
    }
}

TEST(FileMarkerTest, TheTileOfAColorWordFollowsItsDecodedKind)
{
    // From the stored colour word to the strip's tile, as the marker list
    // picks its icons: the thumb codes reach the thumb tiles even on a
    // point, while an ordinary colour on a point is kind 5 without a tile.
    struct Case
    {
        uint32_t word;
        FrameRange range;
        int32_t tile;
    };
    const Case cases[] = {
        {FileMarker::fixedColorCode3, FrameRange(10, 20), 1},
        {FileMarker::fixedColorCode4, FrameRange(10, 20), 2},
        {FileMarker::fixedColorCode4, FrameRange(10, 10), 2},
        {FileMarker::wholeFileCode, FrameRange(0, 100), 0},
        {0xFF123456u, FrameRange(10, 20), 0},                  // other special codes are kind 2
        {0x03123456u, FrameRange(10, 10), -1},                 // a point: kind 5
        {0x01123456u, FrameRange(10, 20), -1},                 // take
        {0x00123456u, FrameRange(10, 20), -1},                 // range
    };
    for (const Case& c : cases) {
        int32_t rgb = 0;
        // The third argument says whether the marker is a point, which follows from the range and
        // is not stored in the word. It has to be worked out here, or 0x03123456 on a point would
        // decode as kind 3 and get a tile.
        const int32_t kind = FileMarker::decodeColorCode(c.word, rgb, c.range.start == c.range.end);
        EXPECT_EQ(FileMarker::tileIndexOfKind(kind), c.tile) << std::hex << c.word;
    }
    for (int32_t kind : {-1, 0, 1, 5, 6, 255})
        EXPECT_EQ(FileMarker::tileIndexOfKind(kind), -1) << kind;
}

TEST(FileMarkerTest, MergeUnitesRangesJoinsTextsAndResetsTheKind)
{
    // The merged range runs from the smaller start to the larger end, whichever marker comes
    // first. The colour comes from the marker merged into, never from the other one. Its kind byte
    // is cleared unless the word is a special code or both ranges were the same point: points at
    // 100 and 300 give the range 100 to 300, and 0x05112233 becomes 0x00112233.
    struct Case
    {
        FrameRange a;
        uint32_t colorA;
        FrameRange b;
        FrameRange merged;
        uint32_t color;
    };
    const Case cases[] = {
        {{100, 200}, 0x00112233u, {150, 400}, {100, 400}, 0x00112233u},
        {{150, 400}, 0x00112233u, {100, 200}, {100, 400}, 0x00112233u},
        {{100, 100}, 0x05112233u, {100, 100}, {100, 100}, 0x05112233u},   // two equal points stay a point
        {{100, 100}, 0x05112233u, {300, 300}, {100, 300}, 0x00112233u},   // two points make a range
        {{0, 50}, 0x01ABCDEFu, {40, 90}, {0, 90}, 0x00ABCDEFu},           // a take becomes a range marker
        {{0, 50}, code(-3), {40, 90}, {0, 90}, code(-3)},                 // special codes stay
        {{0, 50}, code(-2), {40, 90}, {0, 90}, code(-2)},
    };
    for (const Case& c : cases) {
        FileMarker a(1, -1, c.a, QStringLiteral("take 4"), c.colorA, false);
        // The second marker has a take's colour word of its own, so a merge that picked up its
        // colour or kind would show in the checks below.
        const FileMarker b(1, -2, c.b, QStringLiteral("second"), 0x01000000u, false);
        const int32_t rgb = a.merge(b);
        EXPECT_EQ(a.range, c.merged) << std::hex << c.colorA;
        EXPECT_EQ(a.color, c.color) << std::hex << c.colorA;
        EXPECT_EQ(rgb, a.getRgb());
        EXPECT_EQ(a.description, QStringLiteral("take 4\r\nsecond"));
        EXPECT_EQ(a.title, QStringLiteral("take 4"));
        EXPECT_TRUE(a.takeNumber.isEmpty()) << "a merged marker is no take";
    }
}

TEST(FileMarkerTest, EqualsComparesColourRangeAndTextOnly)
{
    // The two markers differ in file id, marker id, selection, comparison flag and visibility, and
    // still count as equal. This is what lets a list be compared with a copy that was renumbered
    // or read back from XML.
    const FileMarker base(1, -1, FrameRange(10, 20), QStringLiteral("a"), 0x00123456u, false);
    FileMarker other(9, -7, FrameRange(10, 20), QStringLiteral("a"), 0x00123456u, true);
    other.comparisonSelected = true;
    other.visible = false;
    EXPECT_TRUE(base.equals(other));

    struct Change
    {
        FrameRange range;
        const char* text;
        uint32_t color;
    };
    // Each row changes one property of the base marker. The text comparison respects case, and the
    // colour comparison covers the whole word, so the same colour with another kind byte is a
    // difference.
    const Change changes[] = {
        {{11, 20}, "a", 0x00123456u},
        {{10, 21}, "a", 0x00123456u},
        {{10, 20}, "A", 0x00123456u},
        {{10, 20}, "a", 0x01123456u},
    };
    for (const Change& c : changes) {
        const FileMarker changed(1, -1, c.range, QString::fromLatin1(c.text), c.color, false);
        EXPECT_FALSE(base.equals(changed)) << c.text << ' ' << std::hex << c.color;
    }
}

TEST(FileMarkerTest, InfoMatchesDescriptionAndDecodedColour)
{
    // The comparison uses the decoded kind and not the stored top byte. The word here has 0 in
    // that byte, yet because the range is a point it matches PointKind and not RangeKind. A
    // special code is likewise matched by the colour it decodes to, here 6400899 for -3.
    FileMarkerInfo info;
    info.description = QStringLiteral("note");
    info.range = FrameRange(5, 5);
    info.color = 0x00ABCDEFu;   // a point decodes as kind 5
    EXPECT_TRUE(info.matches(QStringLiteral("note"), 0xABCDEF, FileMarker::PointKind));
    EXPECT_FALSE(info.matches(QStringLiteral("note"), 0xABCDEF, FileMarker::RangeKind));
    EXPECT_FALSE(info.matches(QStringLiteral("note"), 0xABCDEE, FileMarker::PointKind));
    EXPECT_FALSE(info.matches(QStringLiteral("Note"), 0xABCDEF, FileMarker::PointKind));
    info.color = code(-3);
    EXPECT_TRUE(info.matches(QStringLiteral("note"), 6400899, FileMarker::FixedColorKind3));
}

TEST(FileMarkerTest, TimeRulerInterfaceAndFileIdCopy)
{
    FileMarker marker(1, -1, FrameRange(10, 20), QStringLiteral("x"), 0x00123456u, false);
    marker.left = 3;
    marker.right = 9;
    marker.setVerticalExtent(4, 8);
    // The calls go through the base class reference, so they check that the overrides take effect
    // for code that only knows rulers. Centring must leave the range as setRange put it, and a
    // file marker reports an empty secondary range.
    TimeRulerMarker& asRuler = marker;
    EXPECT_EQ(asRuler.setRange(FrameRange(30, 40), true), 0);
    EXPECT_EQ(asRuler.getRange(), FrameRange(30, 40));
    EXPECT_EQ(asRuler.getSecondaryRange(), FrameRange(0, 0));
    asRuler.centerOn(1000, 10);
    EXPECT_EQ(marker.range, FrameRange(30, 40));

    // Copying under another file id replaces that one field. The marker id, the content and the
    // four sides of the drawn rectangle come along.
    const FileMarker copy(77, marker);
    EXPECT_EQ(copy.fileId, 77);
    EXPECT_EQ(copy.markerId, -1);
    EXPECT_TRUE(copy.equals(marker));
    EXPECT_EQ(copy.left, 3);
    EXPECT_EQ(copy.top, 4);
    EXPECT_EQ(copy.right, 9);
    EXPECT_EQ(copy.bottom, 8);
}

TEST(FileMarkerTest, TravelsInAQVariant)
{
    // Registration is called twice because more than one caller may ask for it, and the second
    // call has to be harmless. QMetaType::type gives 0 for a name it does not know, which is what
    // the check rules out.
    registerFileMarkerMetaType();
    registerFileMarkerMetaType();
    EXPECT_NE(QMetaType::type("FileMarker"), 0);
    const FileMarker marker(3, -4, FrameRange(1, 2), QStringLiteral("take 8"), 0x01000001u, true);
    const FileMarker back = QVariant::fromValue(marker).value<FileMarker>();
    EXPECT_TRUE(back.equals(marker));
    EXPECT_EQ(back.markerId, -4);
    EXPECT_EQ(back.takeNumber, QStringLiteral("8"));
}

// ---- colours ----

TEST(FileMarkerTest, ShadeColorLightensAndDarkens)
{
    // Marker colours hold red in the low byte and blue in the third, the reverse of Qt's QRgb, so
    // the channels are taken apart by hand before QColor computes saturation and lightness.
    const auto hsl = [](uint32_t rgb) {
        const QColor c(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>((rgb >> 16) & 0xFF));
        return std::make_pair(c.hslSaturationF(), c.lightnessF());
    };
    const uint32_t base = FileMarker::colorForIndex(0, FileMarker::RangeKind);   // HSL (0, 0.5, 0.6)
    // Lightening multiplies and then limits: 0.6 * 1.25 = 0.75, while 0.6 * 3 = 1.8 is held at
    // 0.98; for the saturation 0.5 * 1.6 = 0.8, while 0.5 * 4 = 2 is held at 1. Darkening brings
    // the lightness to 0.48 whatever the factors are. A saturation of -1 in a row means that it is
    // not checked.
    struct Case
    {
        bool lighten;
        double factor;
        double saturationFactor;
        double saturation;
        double lightness;
    };
    const Case cases[] = {
        {true, 1.25, 1.0, 0.5, 0.75},
        {true, 3.0, 1.0, -1.0, 0.98},  // lightness stops short of white
        {true, 1.0, 1.6, 0.8, 0.6},
        {true, 1.0, 4.0, 1.0, 0.6},    // saturation at most 1
        {false, 9.0, 9.0, 0.5, 0.48},  // darkening ignores both factors
    };
    for (const Case& c : cases) {
        const auto shaded = hsl(FileMarker::shadeColor(base, c.lighten, c.factor, c.saturationFactor));
        if (c.saturation >= 0.0) {   // near white the 8-bit channels blur the saturation
            EXPECT_NEAR(shaded.first, c.saturation, 0.03) << c.factor << ' ' << c.saturationFactor;
        }
        EXPECT_NEAR(shaded.second, c.lightness, 0.01) << c.factor << ' ' << c.saturationFactor;
    }
    EXPECT_EQ(FileMarker::shadeColor(base, true, 1.0, 1.0) & 0xFF000000u, 0u);
}

TEST(FileMarkerTest, PaintsTheShapeOfItsKind)
{
    // The icon is drawn at a size that depends on the screen's resolution, so it is fixed at 96
    // dpi; otherwise the pixel positions in the table would not fall inside the shapes on every
    // machine.
    DpiScale::setDpiForTesting(96, 96);
    const uint32_t fill = 0x00FF0000u;   // blue (red in the low byte)
    struct Case
    {
        int32_t shape;
        QPoint inside;     // a pixel well inside the shape drawn at (0, 2)
        bool drawn;
    };
    const Case cases[] = {
        {FileMarker::RangeKind, QPoint(7, 10), true},
        {FileMarker::TakeKind, QPoint(7, 10), true},
        {FileMarker::PointKind, QPoint(7, 7), true},
        {FileMarker::WholeFileKind, QPoint(7, 10), false},
    };
    for (const Case& c : cases) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read, so that painting is
            // finished and the image is no longer in use as a paint device.
            QPainter painter(&image);
            FileMarker::paintColorIcon(fill, c.shape, false, &painter, 0, 2);
            painter.drawPoint(19, 19);   // the painter state was given back
        }
        const QColor pixel = image.pixelColor(c.inside);
        if (c.drawn)
            EXPECT_EQ(pixel, QColor(0, 0, 255)) << c.shape;
        else
            EXPECT_EQ(pixel, QColor(Qt::white)) << c.shape;
        EXPECT_EQ(image.pixelColor(0, 19), QColor(Qt::white)) << c.shape;
    }
    // A null painter has to be accepted and simply draw nothing.
    FileMarker::paintColorIcon(fill, FileMarker::RangeKind, true, nullptr, 0, 0);
}

// ---- time texts ----

TEST(FileMarkerTest, TimeRangeTexts)
{
    // Time texts follow the locale; the literals below are written for "C".
    const ThreadLocaleScope locale("C");
    const FrameNumberFormatter formatter(30.0, true);   // seconds
    // The expected texts are built with the same formatter, so the rows pin how the range text is
    // put together: how many decimals, which part gets the unit, and the separator. The
    // formatter's own output is pinned once, by the literal " 2.50s" below.
    const auto time = [&formatter](double seconds, int digits, bool suffix) {
        QString out;
        formatter.format(out, 128, digits, seconds, suffix);
        return out;
    };
    // With 0.01 seconds per frame, frames 100 and 250 are 1.0 and 2.5 seconds. A point shows one
    // time, a range two. The detailed form has two decimals and puts the unit letter after the
    // last time alone.
    struct Case
    {
        FrameRange range;
        bool detailed;
        QString expected;
    };
    const Case cases[] = {
        {{150, 150}, true, time(1.5, 2, true)},
        {{150, 150}, false, time(1.5, 0, false)},
        {{100, 250}, true, time(1.0, 2, false) + QStringLiteral(" - ") + time(2.5, 2, true)},
        {{100, 250}, false, time(1.0, 0, false) + QStringLiteral(" - ") + time(2.5, 0, false)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFrameRangeText(c.range, 0.01, formatter, c.detailed), c.expected) << c.range.start;
    EXPECT_EQ(time(2.5, 2, true), QStringLiteral(" 2.50s"));

    const FileMarker marker(1, -1, FrameRange(100, 250), QString(), 0x00000000u, false);
    EXPECT_EQ(marker.formatTimeRange(0.01, formatter, true), cases[2].expected);

    // The list formats with its file's record (whose type never is seconds);
    // an unknown file has none.
    FileMarkerData data;
    // The file lasts 3000 * 0.01 = 30 seconds. The formatter above uses seconds for that length,
    // but a file record is barred from that form and falls back to minutes.
    data.fileInfos[1] = FileMarkerFileInfo(QStringLiteral("a.wav"), QStringLiteral("/x/a.wav"), 0.01, 3000, true);
    EXPECT_EQ(data.fileInfos[1].timeFormat, FrameNumberFormatter::MinutesIndex);
    EXPECT_EQ(data.formatMarkerTimeRange(marker, true), QStringLiteral("0:01.00 - 0:02.50m"));
    data.fileInfos[1].timeFormat = FrameNumberFormatter::SecondsIndex;
    EXPECT_EQ(data.formatMarkerTimeRange(marker, false), cases[3].expected);
    // An unknown file id gives a reference to one empty record that is shared by all lists, as the
    // address comparison with another list shows. Callers therefore need no null check, but they
    // have to expect an empty name and a rate of 0.
    const FileMarkerFileInfo& none = data.getFileInfo(2);
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_EQ(none.secondsPerFrame, 0.0);
    EXPECT_FALSE(none.isOpen);
    EXPECT_EQ(&none, &FileMarkerData().getFileInfo(5));

    const FileMarkerFileInfo longFile(QString(), QString(), 1.0, 7200, false);
    EXPECT_EQ(longFile.timeFormat, FrameNumberFormatter::HoursIndex);
    const FileMarkerFileInfo shortFile(QString(), QString(), 1.0, 30, false);
    EXPECT_EQ(shortFile.timeFormat, FrameNumberFormatter::MinutesIndex) << "seconds are not allowed";
}

TEST(FileMarkerTest, MarkerListTimesAreWholeSecondsRoundedInTheFilesFormat)
{
    // The list's plain form rounds to whole seconds (a half up), in the
    // minutes or hours form its file's length chose; the editor's precise
    // form keeps two decimals and the unit letter.
    const ThreadLocaleScope locale("C");
    FileMarkerData data;
    data.fileInfos[1] = FileMarkerFileInfo(QStringLiteral("a.wav"), QString(), 0.01, 180000, true);    // 30 min
    data.fileInfos[2] = FileMarkerFileInfo(QStringLiteral("b.wav"), QString(), 0.01, 720000, true);    // 2 h
    ASSERT_EQ(data.fileInfos[1].timeFormat, FrameNumberFormatter::MinutesIndex);
    ASSERT_EQ(data.fileInfos[2].timeFormat, FrameNumberFormatter::HoursIndex);
    // Rounding comes before the split into minutes and seconds, so a carry works: frame 5999 is
    // 59.99 seconds, rounds to 60 and shows as 1:00, not 0:60. 249 and 250 lie on either side of
    // the half second. The form depends on the file's length and not on the position, so 3600
    // seconds read 60:00 in the first file and 1:00:00 in the second.
    struct Case
    {
        int64_t file;
        int32_t frame; // hundredths of a second
        const char* plain;
        const char* precise;
    };
    const Case cases[] = {
        {1, 250, "0:03", "0:02.50m"},      {1, 5999, "1:00", "0:59.99m"},   {1, 6100, "1:01", "1:01.00m"},
        {1, 360000, "60:00", "60:00.00m"}, {1, 249, "0:02", "0:02.49m"},    {2, 250, "0:00:03", "0:00:02.50h"},
        {2, 5999, "0:01:00", "0:00:59.99h"}, {2, 6100, "0:01:01", "0:01:01.00h"}, {2, 360000, "1:00:00", "1:00:00.00h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.file << " at " << c.frame / 100.0 << " s");
        const FileMarker point(c.file, -1, FrameRange(c.frame, c.frame), QString(), 0x00000000u, false);
        EXPECT_EQ(data.formatMarkerTimeRange(point, false), QString::fromLatin1(c.plain));
        EXPECT_EQ(data.formatMarkerTimeRange(point, true), QString::fromLatin1(c.precise));
    }
}

// ---- XML ----

QString markerXml(const QString& attributes, const QString& text)
{
    // Both parts are filled in by a single arg call, so a percent sign in the attributes is not
    // taken for a placeholder. Nothing is escaped here; callers pass text that is already valid
    // XML, such as "3&amp;4".
    return QStringLiteral("<Marker %1>%2</Marker>").arg(attributes, text);
}

// A settings document holding a slider set and the given marker list.
QString embeddedDocument(const QString& listContent, const QString& headerAttributes = QString())
{
    // The slider element comes before the marker list, so a reader has to find the list by its
    // name and cannot just take the first child.
    return QStringLiteral("<Tonalis releaseVersion=\"7\"><SliderData numSliders=\"3\"/>"
                          "<FileMarkers %1>%2</FileMarkers></Tonalis>")
        .arg(headerAttributes, listContent);
}

TEST(FileMarkerXmlTest, MarkerReadsItsAttributesAndText)
{
    // A missing or empty attribute keeps the marker's old value, which is why the initial colour
    // and range differ from 0. Text that is not entirely a number counts as 0, so "12abc" does not
    // give 12. Positions are limited to 0 up to INT32_MAX and then put in order: a start of
    // 99999999999 with an end of 5 becomes 5 to INT32_MAX.
    struct Case
    {
        const char* attributes;
        const char* text;
        uint32_t initialColor;
        FrameRange initialRange;
        uint32_t color;
        FrameRange range;
        const char* description;
    };
    const Case cases[] = {
        {"color=\"-2\" start=\"0\" end=\"500\"", "whole", 7, {1, 2}, code(-2), {0, 500}, "whole"},
        {"color=\"16909060\" start=\"5\" end=\"9\"", "x", 7, {1, 2}, 0x01020304u, {5, 9}, "x"},
        {"color=\"4294967293\" start=\"5\" end=\"9\"", "", 7, {1, 2}, code(-3), {5, 9}, ""},
        {"start=\"5\" end=\"9\"", "kept", 0x01000005u, {1, 2}, 0x01000005u, {5, 9}, "kept"},   // no colour
        {"color=\"\" end=\"9\"", "", 0x01000005u, {1, 2}, 0x01000005u, {1, 9}, ""},            // start kept
        {"color=\"12abc\" start=\"x\" end=\"40\"", "", 7, {1, 2}, 0, {0, 40}, ""},              // no numbers: 0
        {"color=\"99999999999\" start=\"3\" end=\"4\"", "", 7, {1, 2}, 0, {3, 4}, ""},           // beyond 32 bits
        {"start=\"900\" end=\"100\"", "", 7, {1, 2}, 7, {100, 900}, ""},                         // reversed
        {"start=\"-50\" end=\"-10\"", "", 7, {1, 2}, 7, {0, 0}, ""},                             // before frame 0
        {"start=\"-50\" end=\"30\"", "", 7, {1, 2}, 7, {0, 30}, ""},
        {"start=\"99999999999\" end=\"5\"", "", 7, {1, 2}, 7, {5, INT32_MAX}, ""},
        {"color=\"1\" start=\"1\" end=\"2\"", "take 3&amp;4&#10;line", 7, {0, 0}, 1, {1, 2}, "take 3&4\nline"},
    };
    for (const Case& c : cases) {
        const QString xml = markerXml(QString::fromLatin1(c.attributes), QString::fromLatin1(c.text));
        AdvXMLParser::Parser parser;
        // The parser hands over a document that the caller has to delete, so it goes into a
        // unique_ptr at once. The assertion on the root comes before it is dereferenced below.
        std::unique_ptr<AdvXMLParser::Document> document(parser.parse(xml));
        ASSERT_TRUE(document && document->getRoot()) << c.attributes;

        // The marker starts with ids, a selection and a comparison flag set, because reading must
        // reset all of these: the XML does not describe them, and a leftover id could pass for
        // that of another marker.
        FileMarker marker(5, -9, c.initialRange, QStringLiteral("old"), c.initialColor, true);
        marker.comparisonSelected = true;
        marker.readXml(*document->getRoot());
        EXPECT_EQ(marker.color, c.color) << c.attributes;
        EXPECT_EQ(marker.range, c.range) << c.attributes;
        EXPECT_EQ(marker.description, QString::fromLatin1(c.description)) << c.attributes;
        EXPECT_EQ(marker.markerId, 0);
        EXPECT_EQ(marker.fileId, 0);
        EXPECT_FALSE(marker.selected);
        EXPECT_FALSE(marker.comparisonSelected);
    }
}

TEST(FileMarkerXmlTest, MarkerWritesSignedColourAndKeepsTheTextExactly)
{
    // The text holds what XML tends to lose: a leading line feed, a CR LF pair, which parsers turn
    // into a single line feed when it is written raw, markup characters and trailing blanks.
    // Because it begins with a line feed, the title is empty after reading.
    const QString description = QStringLiteral("\ntake 12b\r\n  <x> & \"y\"  \t");
    const FileMarker whole(1, -1, FrameRange(0, 44100), QStringLiteral("File"), code(-2), false);
    const FileMarker take(1, -2, FrameRange(10, 90), description, 0x01ABCDEFu, false);

    AdvXMLParser::Element element(QStringLiteral("Marker"), nullptr);
    // The element already has a text, so the check below shows that writing replaces it and does
    // not append to it.
    element.addText(QStringLiteral("stale"));
    whole.writeXml(element);
    EXPECT_EQ(element.findAttribute(QStringLiteral("color"))->getValue(), QStringLiteral("-2"));
    EXPECT_EQ(element.findAttribute(QStringLiteral("start"))->getValue(), QStringLiteral("0"));
    EXPECT_EQ(element.findAttribute(QStringLiteral("end"))->getValue(), QStringLiteral("44100"));
    EXPECT_EQ(element.getText(), QStringLiteral("File"));

    // Through a whole document and back.
    FileMarkerData list;
    list.markers = {whole, take};
    QString text;
    list.writeToText(text, true, nullptr);
    FileMarkerData back;
    ASSERT_TRUE(back.loadFromText(text));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back.equals(list));
    EXPECT_EQ(back.markers[1].description, description);
    EXPECT_EQ(back.markers[1].title, QString());
    EXPECT_EQ(back.markers[0].color, code(-2));
}

TEST(FileMarkerXmlTest, ListReadsMarkersInDocumentOrderWithTheHeaderFirst)
{
    FileMarkerData list;
    list.markers.push_back(FileMarker(1, -1, FrameRange(0, 10), QStringLiteral("gone"), 0u, false));
    list.setCurrentMarkerId(-1);
    // Constructing the header with a list attaches it to that list, and reading the list then
    // fills in the header as well. The marker, the current id and the saved state set up around it
    // are there to be overwritten by the read.
    FileMarkerDBXMLContent header(&list);
    ASSERT_EQ(list.getHeader(), &header);
    list.setSaved(true);

    // The marker at 500 stands before the one at 100 and stays there, since reading keeps the
    // document's order and does not sort. The element with another name is skipped although it has
    // start and end attributes.
    const QString content = markerXml(QStringLiteral("color=\"-2\" start=\"0\" end=\"900\""), QStringLiteral("w"))
                            + markerXml(QStringLiteral("start=\"500\" end=\"600\""), QStringLiteral("late"))
                            + QStringLiteral("<Other start=\"1\" end=\"2\"/>")
                            + markerXml(QStringLiteral("start=\"100\" end=\"200\""), QStringLiteral("early"));
    // Passing a child name makes the reader look for the list inside a larger document. Without
    // it, the root element itself is taken as the list, as the round trips elsewhere do.
    const QString child = QStringLiteral("FileMarkers");
    ASSERT_TRUE(list.loadFromText(embeddedDocument(content, QStringLiteral("tag=\"{abc}\" computer=\"pc\" "
                                                                           "user=\"me\" saveTime=\"1700000000\"")),
                                  &child));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.markers[1].description, QStringLiteral("late"));
    EXPECT_EQ(list.markers[2].description, QStringLiteral("early"));
    EXPECT_EQ(list.getCurrentMarkerId(), 0);
    EXPECT_FALSE(list.isSaved());
    EXPECT_EQ(header.tag, QStringLiteral("{abc}"));
    EXPECT_EQ(header.computer, QStringLiteral("pc"));
    EXPECT_EQ(header.user, QStringLiteral("me"));
    EXPECT_EQ(header.saveTime, 1700000000);
}

TEST(FileMarkerXmlTest, OverlongDescriptionsAreCut)
{
    // The limit counts UTF-16 units, and the character in the last row takes two of them. It
    // starts at unit limit - 1, so a cut at the limit would keep only its first half; the text has
    // to end one unit earlier. The result must also be the beginning of the original.
    const int limit = FileMarker::maxXmlDescriptionLength;
    struct Case
    {
        QString text;
        int expectedLength;
    };
    const Case cases[] = {
        {QString(limit, QLatin1Char('a')), limit},
        {QString(limit + 1000, QLatin1Char('b')), limit},
        // A cut never splits a character outside the basic plane.
        {QString(limit - 1, QLatin1Char('c')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail"), limit - 1},
    };
    for (const Case& c : cases) {
        FileMarkerData list;
        ASSERT_TRUE(list.loadFromEmbeddedText(
            embeddedDocument(markerXml(QStringLiteral("start=\"1\" end=\"2\""), c.text)), -1));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.markers[0].description.size(), c.expectedLength);
        EXPECT_TRUE(c.text.startsWith(list.markers[0].description));
    }
}

TEST(FileMarkerXmlTest, WritingReplacesEarlierMarkers)
{
    FileMarkerData list;
    list.markers.push_back(FileMarker(1, -1, FrameRange(0, 10), QStringLiteral("a"), 0u, false));
    // The same element is written twice, as happens when a loaded document is stored again. The
    // first write leaves one marker in it, so a second write that only appended would give three
    // and not two. Children are counted by name because an element may hold other nodes too.
    AdvXMLParser::Element element(QStringLiteral("FileMarkers"), nullptr);
    list.write(element);
    list.markers.push_back(FileMarker(1, -2, FrameRange(3, 4), QStringLiteral("b"), 0u, false));
    list.write(element);
    int count = 0;
    for (const AdvXMLParser::XMLNode* child : element.getChildren())
        count += child->getName() == QStringLiteral("Marker") ? 1 : 0;
    EXPECT_EQ(count, 2);
}

TEST(FileMarkerXmlTest, HeaderReadsWritesAndAttaches)
{
    {
        FileMarkerData list;
        {
            // The second argument asks for a new identity: a random tag and the current time. The
            // tag has 38 characters: 32 hex digits, 4 hyphens and 2 braces. The lower bound on the
            // time tells a real clock reading from a field left at zero. The computer and user
            // names are not filled in here.
            FileMarkerDBXMLContent header(&list, true);
            EXPECT_EQ(list.getHeader(), &header);
            EXPECT_EQ(header.getOwner(), &list);
            EXPECT_EQ(header.tag.size(), 38);
            EXPECT_TRUE(header.tag.startsWith(QLatin1Char('{')));
            EXPECT_GT(header.saveTime, 1600000000);
            EXPECT_TRUE(header.computer.isEmpty());
            EXPECT_TRUE(header.user.isEmpty());
            FileMarkerDBXMLContent other(nullptr, true);
            EXPECT_NE(other.tag, header.tag);

            // A copy of the list does not take the header along.
            const FileMarkerData copy(list);
            EXPECT_EQ(copy.getHeader(), nullptr);
            FileMarkerData assigned;
            assigned = list;
            EXPECT_EQ(assigned.getHeader(), nullptr);
        }
        // The header went out of scope while the list lived on, and it must have detached itself,
        // or the list would keep a pointer to a destroyed object.
        EXPECT_EQ(list.getHeader(), nullptr);
    }
    // The list going first leaves the header without an owner.
    auto* list = new FileMarkerData;
    // The list is on the heap so that it can be deleted while the header still exists. Its
    // destructor has to clear the header's owner; otherwise the header would detach itself at the
    // end of the test from memory that is already freed.
    FileMarkerDBXMLContent header(list);
    delete list;
    EXPECT_EQ(header.getOwner(), nullptr);

    // saveTime: a number is read; a missing, empty or broken one keeps it.
    struct Case
    {
        const char* attributes;
        const char* tag;
        int64_t saveTime;
    };
    const Case cases[] = {
        {"tag=\"t1\" saveTime=\"-5\"", "t1", -5},
        {"tag=\"t1\" saveTime=\"9000000000\"", "t1", 9000000000LL},
        {"saveTime=\"\"", "old", 42},
        {"tag=\"\" saveTime=\"12x\"", "old", 42},
        {"", "old", 42},
    };
    for (const Case& c : cases) {
        // The fields get recognisable values first, so a kept value can be told from one read as 0
        // or as empty. The rows include a time of 9000000000, which does not fit in 32 bits, and
        // an empty tag, which counts as missing.
        FileMarkerDBXMLContent h;
        h.tag = QStringLiteral("old");
        h.saveTime = 42;
        ASSERT_TRUE(h.loadFromText(QStringLiteral("<FileMarkers %1/>").arg(QString::fromLatin1(c.attributes))));
        EXPECT_EQ(h.tag, QString::fromLatin1(c.tag)) << c.attributes;
        EXPECT_EQ(h.saveTime, c.saveTime) << c.attributes;
    }

    // Written as the four attributes, read back the same.
    FileMarkerDBXMLContent written;
    written.tag = QStringLiteral("{t}");
    written.computer = QStringLiteral("host");
    written.user = QStringLiteral("ann");
    written.saveTime = 1234567890123LL;
    QString text;
    written.writeToText(text, false, nullptr);
    FileMarkerDBXMLContent read;
    ASSERT_TRUE(read.loadFromText(text));
    EXPECT_EQ(read.tag, written.tag);
    EXPECT_EQ(read.computer, written.computer);
    EXPECT_EQ(read.user, written.user);
    EXPECT_EQ(read.saveTime, written.saveTime);
    EXPECT_EQ(read.getElementName(), QStringLiteral("FileMarkers"));
}

TEST(FileMarkerXmlTest, NumbersIgnoreTheUserLocale)
{
    // German number formatting would group 1234567 as 1.234.567, which is no plain integer any
    // more. Files have to be readable on a machine with another locale, so neither writing nor
    // reading may follow the user's settings. The test is skipped where the system lacks that
    // locale.
    ThreadLocaleScope locale("de_DE.UTF-8");
    if (!locale.isValid())
        GTEST_SKIP() << "no comma locale installed";
    FileMarkerData list;
    list.markers.push_back(FileMarker(1, -1, FrameRange(1234567, 2345678), QStringLiteral("a"), 0x01234567u, false));
    FileMarkerDBXMLContent header(&list);
    header.saveTime = 1234567890123LL;
    QString text;
    list.writeToText(text, true, nullptr);
    EXPECT_TRUE(text.contains(QStringLiteral("start=\"1234567\""))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("saveTime=\"1234567890123\""))) << qPrintable(text);
    FileMarkerData back;
    ASSERT_TRUE(back.loadFromText(text));
    EXPECT_TRUE(back.equals(list));
}

// Reading a whole embedded document: only the marker list is taken, ranges
// stay within the file, and a broken text is logged and changes nothing.
class EmbeddedMarkersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // place for its log.
        ASSERT_TRUE(dir.isValid());
        logPath = dir.filePath(QStringLiteral("markers.log"));
        // The log is one object for the whole process. It is reset and pointed at a file in this
        // test's own directory, so that entries from other tests cannot be counted here. TearDown
        // resets it before the fixture's members are destroyed, and so while the directory still
        // exists.
        LogFile::resetForTesting();
        LogFile::instance()->open(logPath, 3, true);
        // One known marker and a set saved state form the baseline: a failed read has to leave
        // both as they are, and a successful one has to replace the marker and clear the state.
        list.markers.push_back(FileMarker(1, -1, FrameRange(0, 10), QStringLiteral("before"), 0u, false));
        list.setSaved(true);
    }
    void TearDown() override { LogFile::resetForTesting(); }

    QStringList log()
    {
        // Entries may still be buffered, so they are flushed before the file is read back.
        LogFile::instance()->flush();
        return readLogEntries(logPath);
    }

    QTemporaryDir dir;
    QString logPath;
    FileMarkerIdCounters counters;
    // Declared after the counters it points to, so it is constructed after them and destroyed
    // before them.
    FileMarkerData list{&counters};
};

TEST_F(EmbeddedMarkersTest, TakesTheMarkersAndClampsThemToTheFile)
{
    FileMarkerDBXMLContent header(&list);
    // The file has 1000 frames. Each end is limited to that and reversed ends are swapped: 800 to
    // 5000 becomes 800 to 1000, and 2000 to 2000 becomes a point at the end. 16777216 is
    // 0x01000000, the kind byte of a take with colour 0, which is why the third marker gets a take
    // number while its range still has a length.
    const QString content = markerXml(QStringLiteral("color=\"-2\" start=\"0\" end=\"99999\""), QString())
                            + markerXml(QStringLiteral("start=\"900\" end=\"300\""), QStringLiteral("reversed"))
                            + markerXml(QStringLiteral("color=\"16777216\" start=\"800\" end=\"5000\""),
                                        QStringLiteral("take 7"))
                            + markerXml(QStringLiteral("start=\"2000\" end=\"2000\""), QStringLiteral("beyond"));
    ASSERT_TRUE(list.loadFromEmbeddedText(embeddedDocument(content, QStringLiteral("tag=\"{t}\"")), 1000));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.markers[0].range, FrameRange(0, 1000));
    EXPECT_EQ(list.markers[1].range, FrameRange(300, 900));
    EXPECT_EQ(list.markers[2].range, FrameRange(800, 1000));
    EXPECT_EQ(list.markers[2].takeNumber, QStringLiteral("7"));
    EXPECT_EQ(list.markers[3].range, FrameRange(1000, 1000));
    EXPECT_TRUE(list.markers[3].takeNumber.isEmpty());
    EXPECT_EQ(header.tag, QStringLiteral("{t}"));
    EXPECT_FALSE(list.isSaved());
    EXPECT_EQ(counters.markers, 0) << "reading hands out no ids";
}

TEST_F(EmbeddedMarkersTest, BrokenOrForeignTextsChangeNothing)
{
    struct Case
    {
        QString text;
        // A text can be turned down in two ways. A broken or foreign one is an error and leaves a
        // log entry, while an empty text or a document without a marker list is an ordinary case.
        // Both return false, so callers cannot tell them apart by the result.
        bool logged;
    };
    const Case cases[] = {
        {QStringLiteral("<Tonalis><FileMarkers><Marker start=\"1\" end=\"2\">x</FileMarkers></Tonalis>"), true},
        // No document type declarations, so no entity of the file's own.
        {QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY big \"xxxxxxxx\">]>"
                        "<Tonalis><FileMarkers><Marker>&big;</Marker></FileMarkers></Tonalis>"),
         true},
        {QStringLiteral("<Tonalis><FileMarkers><Marker>&big;</Marker></FileMarkers></Tonalis>"), true},
        {QStringLiteral("<Tonalis releaseVersion=\"99\"><FileMarkers><Marker/></FileMarkers></Tonalis>"), true},
        {QStringLiteral("<Tonalis><SliderData/></Tonalis>"), false},          // no markers in it
        {QStringLiteral("<Other><FileMarkers><Marker/></FileMarkers></Other>"), true},
        {QString(), false},
    };
    for (const Case& c : cases) {
        // The log keeps growing over the rows, so each row compares with the count from just
        // before its own call.
        const int before = log().size();
        EXPECT_FALSE(list.loadFromEmbeddedText(c.text, 1000)) << qPrintable(c.text);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.markers[0].description, QStringLiteral("before"));
        EXPECT_TRUE(list.isSaved());
        const QStringList entries = log();
        if (c.logged) {
            ASSERT_GT(entries.size(), before) << qPrintable(c.text);
            EXPECT_TRUE(entries.back().startsWith(QStringLiteral("(Error)")));
            EXPECT_TRUE(entries.back().contains(QStringLiteral("Error parsing embedded markers: ")))
                << qPrintable(entries.back());
        }
    }
}

TEST_F(EmbeddedMarkersTest, TakesNoMoreThanTheMarkerCap)
{
    // Three elements more than allowed are written, so the reader has to stop at the cap, still
    // report success, and name the number left out in a single log entry. The reserve allows 10
    // characters for each 9-character element, which avoids growing the string again and again.
    const int cap = FileMarkerData::maxXmlMarkers;
    QString content;
    content.reserve((cap + 3) * 10);
    for (int i = 0; i < cap + 3; ++i)
        content += QStringLiteral("<Marker/>");
    ASSERT_TRUE(list.loadFromEmbeddedText(embeddedDocument(content), 100));
    EXPECT_EQ(list.size(), static_cast<size_t>(cap));
    EXPECT_EQ(log().filter(QStringLiteral("3 markers beyond the first")).size(), 1);
}

TEST_F(EmbeddedMarkersTest, MendedValuesAreLoggedOnce)
{
    // Both colours are unreadable and are taken as 0. Just one entry is expected for the whole
    // document, so a file full of bad values cannot flood the log.
    const QString content = markerXml(QStringLiteral("color=\"x\" start=\"1\" end=\"2\""), QString())
                            + markerXml(QStringLiteral("color=\"y\" start=\"1\" end=\"3\""), QString());
    ASSERT_TRUE(list.loadFromEmbeddedText(embeddedDocument(content), -1));
    EXPECT_EQ(list.markers[0].color, 0u);
    EXPECT_EQ(log().filter(QStringLiteral("not valid numbers")).size(), 1);
}

// ---- the list's further operations ----

TEST_F(FileMarkerDataTest, DatabaseRowsDecodeTheirKind)
{
    // Unlike a marker made directly, a row from the database has its codes resolved: -3 and -4
    // become kind 3 and 4 over their fixed colours, and only -2 stays a code. A kind 0 range whose
    // text starts with "take" or "Aufnahme" is promoted to kind 1, so 0x00112233 becomes
    // 0x01112233. A point gets 5 in the top byte whatever its text says.
    struct Case
    {
        uint32_t word;
        FrameRange range;
        const char* description;
        uint32_t color;
    };
    const Case cases[] = {
        {code(-3), {0, 10}, "a", (3u << 24) | 6400899u},
        {code(-4), {0, 10}, "a", (4u << 24) | 1579212u},
        {code(-2), {0, 10}, "", code(-2)},
        {0x00112233u, {0, 10}, "take 5", 0x01112233u},      // a take by its text
        {0x00112233u, {0, 10}, "Take 5", 0x00112233u},      // case matters
        {0x00112233u, {0, 10}, "Aufnahme 2", 0x01112233u},
        {0x00112233u, {0, 10}, "tak", 0x00112233u},
        {0x00112233u, {7, 7}, "take 5", 0x05112233u},       // a point stays a point
        {0x01112233u, {0, 10}, "plain", 0x01112233u},
        {0x03112233u, {0, 10}, "plain", 0x03112233u},
    };
    FileMarkerData data(&counters);
    // Every row gets the same id 300 and still yields a marker of its own, so this path neither
    // looks for duplicates nor sorts; the results can be compared with the table by index.
    for (const Case& c : cases)
        data.addFromDatabase(12, 300, c.range, QString::fromLatin1(c.description), c.word);
    ASSERT_EQ(data.size(), std::size(cases));
    for (size_t i = 0; i < data.size(); ++i) {
        EXPECT_EQ(data.markers[i].color, cases[i].color) << i;
        EXPECT_EQ(data.markers[i].fileId, 12);
        EXPECT_EQ(data.markers[i].markerId, 300);
        EXPECT_FALSE(data.markers[i].selected);
    }
    EXPECT_EQ(data.markers[3].takeNumber, QStringLiteral("5"));
    EXPECT_EQ(data.markers[2].description, QString()) << "no string table: the default text is empty";
    EXPECT_EQ(counters.markers, 0);
}

TEST_F(FileMarkerDataTest, KindFilterHidesRowsCopiesAndMarkers)
{
    // The list keeps a pointer to this object, so it is declared before the list and outlives it.
    // Setting it only names the filter; rows are not dropped until the filter is enabled as well.
    SearchHistoryData search;
    search.types = SearchHistoryData::Kind0Markers | SearchHistoryData::PointMarkers;   // takes hidden
    FileMarkerData data(&counters);
    data.setKindFilter(&search);

    // Off: every row comes in.
    data.addFromDatabase(1, 1, FrameRange(0, 5), QStringLiteral("take 1"), 0u);
    data.setKindFilterEnabled(true);
    data.addFromDatabase(1, 2, FrameRange(0, 5), QStringLiteral("take 2"), 0u);
    data.addFromDatabase(1, 3, FrameRange(0, 5), QStringLiteral("range"), 0u);
    data.addFromDatabase(1, 4, FrameRange(9, 9), QStringLiteral("take point"), 0u);
    EXPECT_EQ(ids(data), (std::vector<int64_t>{1, 3, 4}));

    FileMarkerData source(&counters);
    source.markers.push_back(FileMarker(5, 10, FrameRange(0, 5), QStringLiteral("t"), 0x01000000u, false));
    source.markers.push_back(FileMarker(5, 11, FrameRange(8, 9), QStringLiteral("r"), 0x00000000u, false));
    source.markers.push_back(FileMarker(5, 12, FrameRange(0, 90), QString(), code(-2), false));
    // Copies keep their marker ids and get only the new file id. With the filter on, the take with
    // id 10 stays out and 11 and 12 are added behind the existing three. With it off below, all
    // three come in, which makes eight.
    data.appendCopiesWithFileId(-7, source);
    EXPECT_EQ(ids(data), (std::vector<int64_t>{1, 3, 4, 11, 12}));
    EXPECT_EQ(data.markers[3].fileId, -7);
    data.setKindFilterEnabled(false);
    data.appendCopiesWithFileId(-8, source);
    EXPECT_EQ(data.size(), 8u);

    // Visibility follows the filter whether it is enabled or not.
    data.applyKindVisibility();
    EXPECT_FALSE(data.markers[0].visible);   // the take row read while the filter was off
    EXPECT_TRUE(data.markers[1].visible);
    EXPECT_FALSE(data.markers[5].visible);
    EXPECT_TRUE(data.markers[7].visible) << "the whole-file kind is never hidden";
    data.setKindFilter(nullptr);
    search.types = SearchHistoryData::AllMarkerTypes;
    data.applyKindVisibility();
    EXPECT_FALSE(data.markers[0].visible) << "without a filter nothing changes";
}

TEST_F(FileMarkerDataTest, MergeSelectedNeedsTwo)
{
    FileMarkerData data(&counters);
    data.addMarker(0.0, 1000.0, 1.0, QString(), -2, 0);
    const int64_t a = data.addMarker(100.0, 200.0, 1.0, QStringLiteral("a"), -1, 0);
    const int64_t b = data.addMarker(150.0, 400.0, 1.0, QStringLiteral("b"), -1, 0);
    const int64_t c = data.addMarker(300.0, 300.0, 1.0, QStringLiteral("c"), -1, 0);
    const int64_t d = data.addMarker(900.0, 950.0, 1.0, QStringLiteral("d"), -1, 0);

    // A single selected marker leaves nothing to merge, so the call has to return false without
    // touching the list, the selection or the saved state.
    data.setMarkerSelected(b, true);
    data.setSaved(true);
    EXPECT_FALSE(data.mergeSelected());
    EXPECT_EQ(data.size(), 5u);
    EXPECT_TRUE(data.isSaved());
    EXPECT_TRUE(data.findMarkerById(b)->selected);

    // The markers are selected in the order b, a, c, but the merged text reads a, b, c: list order
    // counts, not the order of selection. The first selected one survives with its id and covers
    // 100 to 400, the union of 100 to 200, 150 to 400 and the point at 300; the other two are
    // removed.
    data.setMarkerSelected(a, true);
    data.setMarkerSelected(c, true);
    ASSERT_TRUE(data.mergeSelected());
    EXPECT_EQ(ids(data), (std::vector<int64_t>{data.markers[0].markerId, a, d}));
    const FileMarker* merged = data.findMarkerById(a);
    EXPECT_EQ(merged->range, FrameRange(100, 400));
    EXPECT_EQ(merged->description, QStringLiteral("a\r\nb\r\nc"));
    EXPECT_TRUE(merged->selected);
    EXPECT_EQ(data.getCurrentMarkerId(), a);
    EXPECT_FALSE(data.isSaved());
    EXPECT_TRUE(data.hasSelection());
    // With the argument true, the question is whether more than one marker is selected; after a
    // merge there is exactly one.
    EXPECT_FALSE(data.hasSelection(true));
}

TEST_F(FileMarkerDataTest, SelectionRulesAndTheCachedAnswer)
{
    // The answer of hasSelection is cached, so it is asked again after each kind of change; a
    // change that forgot to drop the cache would return the earlier answer.
    FileMarkerData data(&counters);
    const int64_t whole = data.addMarker(0.0, 1000.0, 1.0, QString(), -2, 0);
    const int64_t a = data.addMarker(100.0, 200.0, 1.0, QString(), -1, 0);
    const int64_t b = data.addMarker(300.0, 400.0, 1.0, QString(), -1, 0);
    EXPECT_FALSE(data.hasSelection());

    data.setMarkerSelected(whole, true);
    EXPECT_FALSE(data.markers[0].selected) << "the whole-file marker is not selected this way";
    data.setMarkerSelected(12345, true);
    EXPECT_FALSE(data.hasSelection());

    data.setMarkerComparison(whole, true);
    EXPECT_TRUE(data.markers[0].comparisonSelected);

    // The cached answer follows every kind of selection change.
    data.selectOnly(b);
    EXPECT_TRUE(data.hasSelection());
    EXPECT_EQ(data.getCurrentMarkerId(), b);
    data.setMarkerSelected(b, false);
    EXPECT_FALSE(data.hasSelection());
    // This path does select the whole-file marker, unlike setMarkerSelected. Once selected, it is
    // also removed by removeSelected further down, so only b is left in the end.
    data.selectOnly(whole);
    EXPECT_TRUE(data.markers[0].selected);
    EXPECT_TRUE(data.hasSelection());
    data.setMarkerSelected(a, true);
    EXPECT_TRUE(data.hasSelection(true));
    EXPECT_TRUE(data.removeSelected());
    EXPECT_EQ(ids(data), (std::vector<int64_t>{b}));
    EXPECT_FALSE(data.hasSelection());
    EXPECT_FALSE(data.removeSelected());
}

TEST_F(FileMarkerDataTest, NextAndPrevious)
{
    // Markers at 0 (whole file), 100, 300, 300 (point), 700.
    struct Case
    {
        bool next;
        int64_t current;   // index into the list, -1 none
        int32_t frame;
        int found;         // index, -1 null
    };
    // A frame of -1 means a step from the current marker, staying put at either end of the list;
    // any other frame searches by start position, strictly after or before it. Sorting puts the
    // point at 300 before the range from 300, so from 150 the next is index 2 and from 350 the
    // previous is index 3. A backward search from frame 0 falls back on the current marker, while
    // a forward one beyond the last start gives null and clears the selection.
    const Case cases[] = {
        {true, -1, 150, 2},  {true, -1, 0, 1},    {true, -1, 700, -1}, {true, 1, -1, 2},
        {true, -1, -1, 0},   {true, 4, -1, 4},    {false, -1, 350, 3}, {false, -1, 100, 0},
        {false, 2, 0, 2},    {false, -1, 0, -1},  {false, 2, -1, 1},   {false, 0, -1, 0},
        {false, -1, -1, -1}, {true, 2, 99999, -1},
    };
    for (const Case& c : cases) {
        FileMarkerData data(&counters);
        data.addMarker(0.0, 1000.0, 1.0, QString(), -2, 0);
        for (const FrameRange& r : {FrameRange(100, 200), FrameRange(300, 500), FrameRange(300, 300),
                                    FrameRange(700, 800)})
            data.addMarker(r.start, r.end, 1.0, QString(), -1, 0);
        ASSERT_EQ(data.size(), 5u);
        for (FileMarker& m : data.markers)
            m.selected = false;
        data.setCurrentMarkerId(0);
        if (c.current >= 0) {
            data.markers[static_cast<size_t>(c.current)].selected = true;
            data.setCurrentMarkerId(data.markers[static_cast<size_t>(c.current)].markerId);
        }
        // The ids are noted before the call, so the expected current id comes from the list as it
        // was set up. The returned pointer leads into the list's own vector and is valid only
        // until the vector changes.
        const std::vector<int64_t> order = ids(data);
        FileMarker* found = c.next ? data.selectNext(c.frame) : data.selectPrevious(c.frame);
        const std::string label = std::string(c.next ? "next" : "previous") + " from " + std::to_string(c.current)
                                  + " at " + std::to_string(c.frame);
        if (c.found < 0) {
            EXPECT_EQ(found, nullptr) << label;
            EXPECT_FALSE(data.hasSelection()) << label;
            continue;
        }
        ASSERT_EQ(found, &data.markers[static_cast<size_t>(c.found)]) << label;
        EXPECT_TRUE(found->selected) << label;
        EXPECT_EQ(data.getCurrentMarkerId(), order[static_cast<size_t>(c.found)]) << label;
        EXPECT_TRUE(data.hasSelection()) << label;
        EXPECT_FALSE(data.hasSelection(true)) << label << ": the old current marker is deselected";
    }
    FileMarkerData empty(&counters);
    EXPECT_EQ(empty.selectNext(-1), nullptr);
    EXPECT_EQ(empty.selectPrevious(5), nullptr);
}

TEST_F(FileMarkerDataTest, HitTest)
{
    // Added in order of start, so each marker keeps the index at which it was added: the range is
    // 1, the point 2, the take 3 and the hidden range 4. The table and the pointer arithmetic of
    // indexOf rely on that.
    FileMarkerData data(&counters);
    data.addMarker(0.0, 10000.0, 1.0, QString(), -2, 0);                 // never hit
    data.addMarker(100.0, 200.0, 1.0, QString(), -1, 0);                 // range
    data.addMarker(150.0, 150.0, 1.0, QString(), -1, 0);                 // point inside it
    data.addMarker(400.0, 500.0, 1.0, QString(), -5, 0);                 // take, centre 450
    data.addMarker(600.0, 700.0, 1.0, QString(), -1, 0);
    data.findMarkerById(data.markers[4].markerId)->visible = false;      // hidden
    const auto indexOf = [&data](const FileMarker* m) { return static_cast<int>(m - data.markers.data()); };

    // Frames 0 .. 1000 onto pixels 0 .. 500: two frames a pixel.
    const LinearMapping scale(0.0, 1000.0, 0.0, 500.0);
    struct Case
    {
        int x;
        int32_t code;
        int xAfter;
        int index;
    };
    // The tolerance 3.9 acts as whole pixels, 3, and the distance has to be below it. Frame 150 is
    // pixel 75, so 76 hits and x snaps to 75. A take is hit near its centre, within twice the
    // tolerance: 230 is 5 away from 225 and hits, 219 is 6 away and does not, although it lies
    // inside the take.
    const Case cases[] = {
        {76, MarkerHitPoint, 75, 2},      // the point wins over the range it lies in
        {72, MarkerHitNone, 72, -1},      // |72 - 75| is not below 3, and inside: see next
        {52, MarkerHitLeftEdge, 50, 1},
        {102, MarkerHitRightEdge, 100, 1},
        {60, MarkerHitInside, 60, 1},
        {45, MarkerHitNone, 45, -1},
        {230, MarkerHitTakeCentre, 225, 3},   // take centre within 2 x tolerance
        {219, MarkerHitNone, 219, -1},
        {300, MarkerHitNone, 300, -1},        // the hidden marker
        {2, MarkerHitNone, 2, -1},            // the whole-file marker's edge
    };
    // 72 lies inside the range but away from its edges and the point.
    for (const Case& c : cases) {
        int x = c.x;
        FileMarker* hit = nullptr;
        const int32_t result = data.hitTest(FrameRange(0, 1000), scale, x, hit, 3.9);
        int32_t expected = c.code;
        int index = c.index;
        // This replaces the expectation in the table for 72. That pixel is frame 144, within the
        // range of 100 to 200, but 22 and 28 pixels from its edges and 3 from the point, so the
        // result is the inside of marker 1 and x stays as it was.
        if (c.x == 72) {
            expected = MarkerHitInside;
            index = 1;
        }
        EXPECT_EQ(result, expected) << c.x;
        EXPECT_EQ(x, c.xAfter) << c.x;
        if (index >= 0) {
            ASSERT_NE(hit, nullptr) << c.x;
            EXPECT_EQ(indexOf(hit), index) << c.x;
        }
    }

    // Outside the visible range nothing is hit: the point at 150 is left
    // out, the range around it is still there.
    int x = 76;
    FileMarker* hit = nullptr;
    EXPECT_EQ(data.hitTest(FrameRange(160, 1000), scale, x, hit, 3.0), MarkerHitInside);
    EXPECT_EQ(x, 76);
    x = 52;
    EXPECT_EQ(data.hitTest(FrameRange(200, 1000), scale, x, hit, 3.0), MarkerHitNone);

    // A list of one marker has nothing to hit.
    FileMarkerData single(&counters);
    single.addMarker(100.0, 200.0, 1.0, QString(), -1, 0);
    // Pixel 50 is exactly the marker's left edge at frame 100 and still misses, because the first
    // marker in a list is never considered.
    x = 50;
    EXPECT_EQ(single.hitTest(FrameRange(0, 1000), scale, x, hit, 3.0), MarkerHitNone);

    // The shared tolerance is used when none is given.
    const double saved = FileMarkerData::getHitTolerance();
    EXPECT_GT(saved, 0.0);
    FileMarkerData::setHitTolerance(10.0);
    // Pixel 58 is 8 away from the left edge at 50, so it hits only with the widened tolerance of
    // 10. The tolerance is shared by all lists, so it has to be put back for the tests that
    // follow.
    x = 58;
    EXPECT_EQ(data.hitTest(FrameRange(0, 1000), scale, x, hit), MarkerHitLeftEdge);
    FileMarkerData::setHitTolerance(saved);
}

TEST_F(FileMarkerDataTest, ClearEqualsAndIdBookkeeping)
{
    FileMarkerData a(&counters);
    a.addMarker(0.0, 100.0, 1.0, QString(), -2, 0);
    a.addMarker(10.0, 20.0, 1.0, QStringLiteral("x"), -1, 0);
    FileMarkerData b(&counters);
    b.copyFrom(a, false);
    b.markers[1].selected = true;
    EXPECT_NE(b.markers[1].markerId, a.markers[1].markerId);
    EXPECT_TRUE(a.equals(b)) << "ids and selection do not count";
    b.markers[1].description = QStringLiteral("y");
    EXPECT_FALSE(a.equals(b));
    b.markers.pop_back();
    EXPECT_FALSE(a.equals(b));

    // Recording the same temporary id again replaces the earlier entry, so the last permanent id
    // counts.
    a.recordPermanentId(-5, 50);
    a.recordPermanentId(-5, 51);
    EXPECT_EQ(a.idMap.at(-5), 51);
    a.setCurrentMarkerId(a.markers[1].markerId);
    a.setMarkerId(a.markers[1], 77);
    EXPECT_EQ(a.markers[1].markerId, 77);
    EXPECT_EQ(a.getCurrentMarkerId(), 77) << "the current marker keeps being current";

    SearchHistoryData search;
    a.setKindFilter(&search);
    a.fileInfos[3] = FileMarkerFileInfo();
    a.markers[1].selected = true;
    // Called only to fill the cached answer with true. If clear did not drop the cache, the check
    // below would still see a selection in an empty list.
    a.hasSelection();
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.fileInfos.empty());
    EXPECT_EQ(a.getCurrentMarkerId(), 0);
    EXPECT_TRUE(a.isSaved());
    EXPECT_FALSE(a.hasSelection());
    // Clearing empties the markers and the file records but keeps the id map and the filter.
    // Temporary ids that were already recorded can therefore still be resolved after the list has
    // been emptied.
    EXPECT_EQ(a.idMap.size(), 1u);
    EXPECT_EQ(a.getKindFilter(), &search);

    FileMarkerInfoList infos;
    infos.extra = 9;
    b.copyToInfos(infos);
    EXPECT_EQ(infos.extra, 0u);
}

TEST_F(FileMarkerDataTest, WholeFileMarkerFollowsTheAudioWithoutChangingSaved)
{
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("S");
    FileMarkerData data(&counters);
    data.createWholeFileMarker(132300, 4);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(data.isSaved());
    EXPECT_EQ(data.markers[0].color, code(-2));
    EXPECT_EQ(data.markers[0].range, FrameRange(0, 132300));
    EXPECT_EQ(data.markers[0].description, QStringLiteral("S35"));
    EXPECT_EQ(data.markers[0].fileId, 4);
    EXPECT_LT(data.markers[0].markerId, 0);

    data.createWholeFileMarker(5, 4);   // there already
    EXPECT_EQ(data.size(), 1u);
    // Creating does nothing once a whole-file marker exists, so a new length has to go through the
    // update. Neither call clears the saved state, since following the audio is not an edit by the
    // user.
    data.updateWholeFileMarker(1000, 4);
    EXPECT_EQ(data.markers[0].range, FrameRange(0, 1000));
    EXPECT_TRUE(data.isSaved());

    // One further down moves to the front; the rest stay sorted.
    FileMarkerData mixed(&counters);
    // The whole-file marker is placed in the middle and the others are out of order, so the update
    // has to find it by its code, move it to the front and sort the rest. Its text "mine" has to
    // survive; only the range is rewritten.
    mixed.markers.push_back(FileMarker(1, -100, FrameRange(50, 60), QString(), 0u, false));
    mixed.markers.push_back(FileMarker(1, -101, FrameRange(0, 10), QStringLiteral("mine"), code(-2), false));
    mixed.markers.push_back(FileMarker(1, -102, FrameRange(5, 6), QString(), 0u, false));
    mixed.setSaved(true);
    mixed.updateWholeFileMarker(700, 1);
    EXPECT_EQ(ids(mixed), (std::vector<int64_t>{-101, -102, -100}));
    EXPECT_EQ(mixed.markers[0].range, FrameRange(0, 700));
    EXPECT_EQ(mixed.markers[0].description, QStringLiteral("mine"));
    EXPECT_TRUE(mixed.isSaved());
}

TEST_F(FileMarkerDataTest, ClampRangesKeepsMarkersInsideTheFile)
{
    FileMarkerData data(&counters);
    // With 500 frames, the ends are limited and reversed ones swapped: 450 to 300 becomes 300 to
    // 450, and 600 to 900 collapses to a point at 500. All of them start as takes, so the
    // collapsed one has to lose its number. The list is not sorted again, which is why the point
    // at 500 stays in front of the one at 100.
    const FrameRange before[] = {{0, 500}, {-20, 40}, {450, 300}, {600, 900}, {100, 100}};
    for (const FrameRange& r : before)
        data.markers.push_back(FileMarker(1, -1, r, QStringLiteral("take 1"), 0x01000000u, false));
    data.setSaved(true);
    data.clampRanges(500);
    EXPECT_EQ(ranges(data), (std::vector<FrameRange>{{0, 500}, {0, 40}, {300, 450}, {500, 500}, {100, 100}}));
    EXPECT_TRUE(data.markers[3].takeNumber.isEmpty()) << "squeezed to a point";
    EXPECT_FALSE(data.isSaved());

    data.setSaved(true);
    data.clampRanges(500);
    EXPECT_TRUE(data.isSaved()) << "nothing to mend, nothing changed";
    // A negative length counts as 0, so every marker ends up at frame 0 and none gets a negative
    // position.
    data.clampRanges(-3);
    EXPECT_EQ(data.markers[0].range, FrameRange(0, 0));
}

} // namespace

/*
 * Tests the MIDI file export by writing files into a temporary folder and reading them back. Some
 * tests hand sliders straight to exportSliderMidiFile; another goes through a session, whose
 * options choose bends and tracks. SmfToCsv turns a written file into text lines in midicsv's
 * format, and these are compared with expected lists that concat builds around the fixed
 * controlTrack. One test compares raw bytes instead, and one runs the midicsv program, where
 * installed, so that the reader here is itself checked against an independent one.
 */
#include "Tones/MidiFileWriter.h"
#include "Audio/FileManagerTestSupport.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/SessionTestSupport.h"
#include "Tones/SliderData.h"
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. SmfToCsv then
// reports a missing header chunk, so its callers need no check of their own.
QByteArray readMidiFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The file as midicsv prints it, for the event kinds the export writes.
// Fails the test (and returns what it got so far) on anything malformed.
class SmfToCsv
{
public:
    explicit SmfToCsv(const QByteArray& bytes) : data(bytes) {}

    // Good for one call per object: pos only starts at the beginning once, and a complete read
    // leaves it at the end of the data. Failures use ADD_FAILURE or EXPECT, because the ASSERT
    // macros cannot be used in a function that returns a value.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        // The header body is three 16-bit numbers (format, track count, division), hence the fixed
        // length of 6.
        if (!expectTag("MThd") || read32() != 6) {
            ADD_FAILURE() << "no header chunk";
            return out;
        }
        const int format = read16();
        const int tracks = read16();
        const int division = read16();
        out.push_back("0, 0, Header, " + std::to_string(format) + ", " + std::to_string(tracks) + ", " +
                      std::to_string(division));
        // Tracks are numbered from 1, as midicsv prints them. The count comes from the header, so
        // a surplus chunk in the file shows up as leftover bytes in the check after the loop.
        for (int t = 1; t <= tracks; ++t) {
            if (!expectTag("MTrk")) {
                ADD_FAILURE() << "no track chunk " << t;
                return out;
            }
            const int64_t length = read32();
            const int64_t end = pos + length;
            const std::string prefix = std::to_string(t) + ", ";
            out.push_back(prefix + "0, Start_track");
            // The file stores the distance from the previous event, while the lines carry absolute
            // ticks, so the distances are summed, from 0 again in each track. Distances of 50 and
            // 75 give events at 50 and 125.
            int64_t time = 0;
            int running = 0;
            bool ended = false;
            // The ok test is what ends a truncated track. At the end of the data byte() returns 0
            // without advancing, and the step back for a running status could then repeat the last
            // byte forever.
            while (pos < end && !ended && ok) {
                time += readVariable();
                const std::string head = prefix + std::to_string(time) + ", ";
                int status = byte();
                // A byte below 0x80 cannot be a status. It is the first data byte of a message
                // that reuses the previous channel status, so pos steps back for it to be read
                // again as data.
                if (status < 0x80) {
                    if (running == 0) {
                        ADD_FAILURE() << "data byte without status in track " << t;
                        return out;
                    }
                    --pos;
                    status = running;
                } else if (status < 0xF0) {
                    running = status;
                }
                if (status == 0xFF) {
                    // A meta event ends the running status: the next channel message has to bring
                    // its own status byte.
                    running = 0;
                    const int type = byte();
                    const int64_t length = readVariable();
                    // mid() cuts the payload off at the end of the data, but pos still moves by
                    // the declared length, so a length that is too large is caught by the position
                    // checks.
                    const QByteArray payload = data.mid(static_cast<int>(pos), static_cast<int>(length));
                    pos += length;
                    out.push_back(head + meta(type, payload, ended));
                } else if ((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) {
                    const int key = byte();
                    const int velocity = byte();
                    out.push_back(head + ((status & 0xF0) == 0x90 ? "Note_on_c, " : "Note_off_c, ") +
                                  std::to_string(status & 0x0F) + ", " + std::to_string(key) + ", " +
                                  std::to_string(velocity));
                } else if ((status & 0xF0) == 0xE0) {
                    const int low = byte();
                    const int high = byte();
                    out.push_back(head + "Pitch_bend_c, " + std::to_string(status & 0x0F) + ", " +
                                  std::to_string(low | (high << 7)));
                } else {
                    ADD_FAILURE() << "unexpected status " << status;
                    return out;
                }
            }
            EXPECT_TRUE(ended) << "track " << t << " has no end-of-track event";
            EXPECT_EQ(pos, end) << "track " << t << " length";
            // Go on from the declared end even if the events stopped elsewhere, so that one bad
            // track does not make the following ones unreadable.
            pos = end;
        }
        EXPECT_EQ(pos, data.size()) << "bytes after the last track";
        out.push_back("0, 0, End_of_file");
        return out;
    }

private:
    // Gives the part of the line after the time. On the end-of-track event it also sets ended,
    // which stops the caller's event loop.
    std::string meta(int type, const QByteArray& payload, bool& ended)
    {
        // Goes through uint8_t because char may be signed: a byte of 0x80 or more would otherwise
        // become negative and spoil the shifts below.
        auto u = [&](int i) { return static_cast<int>(static_cast<uint8_t>(payload.at(i))); };
        switch (type) {
        case 0x01: return "Text_t, \"" + payload.toStdString() + "\"";
        case 0x02: return "Copyright_t, \"" + payload.toStdString() + "\"";
        case 0x03: return "Title_t, \"" + payload.toStdString() + "\"";
        case 0x04: return "Instrument_name_t, \"" + payload.toStdString() + "\"";
        case 0x2F: ended = true; return "End_track";
        // Microseconds per quarter note in three bytes, highest first: 0F 42 40 is 983040 + 16896
        // + 64 = 1000000.
        case 0x51: return "Tempo, " + std::to_string((u(0) << 16) | (u(1) << 8) | u(2));
        case 0x58:
            // The four bytes are printed raw. The second is the power of two of the note value, so
            // 4, 2 means 4/4.
            return "Time_signature, " + std::to_string(u(0)) + ", " + std::to_string(u(1)) + ", " +
                   std::to_string(u(2)) + ", " + std::to_string(u(3));
        default: ADD_FAILURE() << "unexpected meta type " << type; return "?";
        }
    }
    // All reading goes through here. A read past the end returns 0, leaves pos alone and clears ok
    // for good, so the callers can finish their number without a bounds check.
    int byte()
    {
        if (pos >= data.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(data.at(static_cast<int>(pos++)));
    }
    int read16()
    {
        // The high byte is read in a statement of its own: the operands of | have no fixed order
        // of evaluation, so two calls in one expression could swap the bytes.
        const int high = byte();
        return (high << 8) | byte();
    }
    // Returns 64 bits so that a length with its top bit set stays positive and can be added to pos
    // without overflow.
    int64_t read32()
    {
        int64_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // Seven bits per byte, highest group first; a set top bit says that another byte follows. For
    // example 81 48 is 1 x 128 + 72 = 200. The format allows four bytes at most.
    int64_t readVariable()
    {
        int64_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        ADD_FAILURE() << "variable-length number longer than four bytes";
        return v;
    }
    // Stops at the first byte that differs and leaves pos just behind it, which is enough because
    // the caller gives up on a mismatch. The 0 read past the end matches no letter of a tag.
    bool expectTag(const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            if (byte() != tag[i])
                return false;
        return true;
    }

    QByteArray data;
    // Index of the next byte to read.
    int64_t pos = 0;
    // Turns false at the first read beyond the data and is not set again.
    bool ok = true;
};

// Trimming also removes a carriage return, and empty lines are dropped, among them the one that
// split() yields after the final newline.
std::vector<std::string> splitLines(const QByteArray& text)
{
    std::vector<std::string> out;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out.push_back(trimmed.toStdString());
    }
    return out;
}

// Note indexes lie 12 below the MIDI key: 57 is A4, key 69. The selected line is left at the
// struct's default, which the overtones case below relies on as "nothing selected".
MidiExportSlider exportSlider(float start, float end, int note, float cents = 0.0f)
{
    MidiExportSlider s;
    s.startSeconds = start;
    s.endSeconds = end;
    s.fundamental.noteIndex = note;
    s.fundamental.cents = cents;
    return s;
}

// Takes the slider by value so that it can be wrapped around an exportSlider() call. The flag and
// the line are set together.
MidiExportSlider withSelected(MidiExportSlider s, int note, float cents = 0.0f)
{
    s.hasSelectedLine = true;
    s.selectedLine.noteIndex = note;
    s.selectedLine.cents = cents;
    return s;
}

// The same first track is expected in every file. Its tempo of 1000000 microseconds per quarter
// note, with the header's 100 ticks per quarter note, makes a tick 10 ms, so 0.5 s is tick 50 in
// the expected lines.
const std::vector<std::string> controlTrack = {
    "1, 0, Start_track",
    "1, 0, Instrument_name_t, \"control track\"",
    "1, 0, Copyright_t, \"Tonalis\"",
    "1, 0, Time_signature, 4, 2, 18, 8",
    "1, 0, Tempo, 1000000",
    "1, 0, End_track",
};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class MidiFileWriterTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Each test has its own folder, removed together with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(MidiFileWriterTest, OneSliderAtA4WritesTheExpectedBytes)
{
    const QString file = path("a4.mid");
    QString error;
    ASSERT_TRUE(exportSliderMidiFile(file, {exportSlider(0.5f, 1.25f, 57)}, false, false, &error))
        << error.toStdString();
    const QByteArray bytes = readMidiFile(file);
    ASSERT_GE(bytes.size(), 14);
    // After the tag and the length 6 come format 1, two tracks and 0x64 = 100 ticks per quarter
    // note.
    EXPECT_EQ(bytes.left(14).toHex(' ').toStdString(), "4d 54 68 64 00 00 00 06 00 01 00 02 00 64");
    // The control track: its name, the program's name, 4/4, 1 s per quarter
    // note and its end, with the length of exactly these bytes.
    const QByteArray control = QByteArray::fromHex("4D54726B0000002F"
                                                   "00FF040D") +
                               QByteArray("control track") + QByteArray::fromHex("00FF0207") + QByteArray("Tonalis") +
                               QByteArray::fromHex("00FF580404021208" "00FF51030F4240" "00FF2F00");
    EXPECT_EQ(bytes.mid(14, control.size()).toHex(' ').toStdString(), control.toHex(' ').toStdString());
    // The fundamental track: its name, the note and the end of the track.
    const QByteArray fundamental = QByteArray::fromHex("4D54726B0000001B"
                                                       "00FF040B") +
                                   QByteArray("fundamental") +
                                   QByteArray::fromHex("3290457F" "4B804540" "00FF2F00");
    // The distances are 0x32 = 50 ticks to the note-on and 0x4B = 75 more to the note-off, that is
    // 0.5 s and 1.25 s. Comparing the end of the file also shows that nothing follows this track.
    EXPECT_TRUE(bytes.endsWith(fundamental)) << bytes.toHex(' ').toStdString();
}

// Each case fixes the whole file. Without sliders the tracks are still written, with just a name
// and an end. Asking for overtones puts their track second and moves the fundamental track to
// third place.
TEST_F(MidiFileWriterTest, TracksAndEventsFollowTheSliders)
{
    const struct
    {
        const char* what;
        std::vector<MidiExportSlider> sliders;
        // Adds a pitch bend in front of each written note. 50 cents give 8192 + 2047.75, rounded
        // to 10240; -100 cents give 4096.5, rounded up to 4097.
        bool bends;
        bool overtones;
        std::vector<std::string> expected;
    } cases[] = {
        {"no sliders", {}, false, false,
         concat({{"0, 0, Header, 1, 2, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"fundamental\"", "2, 0, End_track",
                  "0, 0, End_of_file"}})},
        {"no sliders, with overtones", {}, false, true,
         concat({{"0, 0, Header, 1, 3, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"overtones\"", "2, 0, End_track",
                  "3, 0, Start_track", "3, 0, Instrument_name_t, \"fundamental\"", "3, 0, End_track",
                  "0, 0, End_of_file"}})},
        {"A4 from 0.5 s to 1.25 s", {exportSlider(0.5f, 1.25f, 57)}, false, false,
         concat({{"0, 0, Header, 1, 2, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"fundamental\"", "2, 50, Note_on_c, 0, 69, 127",
                  "2, 125, Note_off_c, 0, 69, 64", "2, 125, End_track", "0, 0, End_of_file"}})},
        // Bends: 8192 + cents / 200 x 8191 rounded half up, before the note.
        {"bends", {exportSlider(0.0f, 0.1f, 48, 50.0f), exportSlider(0.2f, 0.3f, 48, -100.0f)}, true, false,
         concat({{"0, 0, Header, 1, 2, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"fundamental\"", "2, 0, Pitch_bend_c, 0, 10240",
                  "2, 0, Note_on_c, 0, 60, 127", "2, 10, Note_off_c, 0, 60, 64", "2, 20, Pitch_bend_c, 0, 4097",
                  "2, 20, Note_on_c, 0, 60, 127", "2, 30, Note_off_c, 0, 60, 64", "2, 30, End_track",
                  "0, 0, End_of_file"}})},
        // The selected line goes to the overtones track; a slider whose
        // selection is the fundamental adds nothing there.
        {"overtones", {withSelected(exportSlider(1.0f, 2.0f, 45), 57), exportSlider(3.0f, 4.0f, 45)}, false, true,
         concat({{"0, 0, Header, 1, 3, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"overtones\"", "2, 100, Note_on_c, 0, 69, 127",
                  "2, 200, Note_off_c, 0, 69, 64", "2, 200, End_track", "3, 0, Start_track",
                  "3, 0, Instrument_name_t, \"fundamental\"", "3, 100, Note_on_c, 0, 57, 127",
                  "3, 200, Note_off_c, 0, 57, 64", "3, 300, Note_on_c, 0, 57, 127",
                  "3, 400, Note_off_c, 0, 57, 64", "3, 400, End_track", "0, 0, End_of_file"}})},
        // Keys above 127 (note index 120 is key 132) and below 0 would
        // become status bytes: those lines write no event, bend included.
        {"keys outside the MIDI range",
         {exportSlider(0.0f, 0.5f, 120, 10.0f), exportSlider(0.5f, 1.0f, -13, 10.0f), exportSlider(1.0f, 1.5f, 115)},
         true, false,
         concat({{"0, 0, Header, 1, 2, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"fundamental\"",
                  "2, 100, Pitch_bend_c, 0, 8192", "2, 100, Note_on_c, 0, 127, 127",
                  "2, 150, Note_off_c, 0, 127, 64", "2, 150, End_track", "0, 0, End_of_file"}})},
        // Overlapping sliders: the later note-on comes before the earlier
        // note-off in time, and the delta times stay non-negative.
        {"overlapping sliders", {exportSlider(0.0f, 1.0f, 48), exportSlider(0.5f, 1.5f, 52)}, false, false,
         concat({{"0, 0, Header, 1, 2, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"fundamental\"", "2, 0, Note_on_c, 0, 60, 127",
                  "2, 50, Note_on_c, 0, 64, 127", "2, 100, Note_off_c, 0, 60, 64",
                  "2, 150, Note_off_c, 0, 64, 64", "2, 150, End_track", "0, 0, End_of_file"}})},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for every case, so that a file left by an earlier case cannot be mistaken for
        // this one's.
        const QString file = dir.filePath(QStringLiteral("case%1.mid").arg(n++));
        QString error;
        ASSERT_TRUE(exportSliderMidiFile(file, c.sliders, c.bends, c.overtones, &error)) << c.what;
        EXPECT_EQ(SmfToCsv(readMidiFile(file)).lines(), c.expected) << c.what;
    }
}

TEST_F(MidiFileWriterTest, MidicsvReadsTheFileAsWritten)
{
    const QString midicsv = QStandardPaths::findExecutable(QStringLiteral("midicsv"));
    if (midicsv.isEmpty()) {
        // On the CI server a missing tool is a failure, so the comparison cannot drop out
        // unnoticed; elsewhere the test is skipped. Both macros return from the test.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "midicsv (Debian package midicsv) is not installed";
        GTEST_SKIP() << "midicsv (Debian package midicsv) is not installed; the file layout is checked by the "
                        "test's own reader";
    }
    const QString file = path("midicsv.mid");
    ASSERT_TRUE(exportSliderMidiFile(file, {exportSlider(0.5f, 1.25f, 57)}, false, false));
    QProcess process;
    process.start(midicsv, QStringList{file});
    // Waits up to ten seconds. The result is also false when the program could not be started.
    ASSERT_TRUE(process.waitForFinished(10000)) << "midicsv did not finish";
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::vector<std::string> lines = splitLines(process.readAllStandardOutput());
    auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // These lines are compared with fixed text first, since the comparison at the end alone would
    // only show that the two readers agree.
    EXPECT_TRUE(has("0, 0, Header, 1, 2, 100"));
    EXPECT_TRUE(has("2, 50, Note_on_c, 0, 69, 127"));
    EXPECT_TRUE(has("2, 125, Note_off_c, 0, 69, 64"));
    int endTracks = 0;
    for (const std::string& line : lines)
        endTracks += line.find("End_track") != std::string::npos ? 1 : 0;
    // One for the control track and one for the fundamental track.
    EXPECT_EQ(endTracks, 2);
    // Everything else matches the test's own reading of the file as well.
    EXPECT_EQ(lines, SmfToCsv(readMidiFile(file)).lines());
}

TEST_F(MidiFileWriterTest, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    const QString blocker = path("not-a-folder");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Three targets that cannot be opened as a file: an empty path, a path that treats a regular
    // file as its folder, and a folder itself.
    const QString cases[] = {QString(), blocker + QStringLiteral("/x.mid"), dir.path()};
    for (const QString& target : cases) {
        QString error;
        EXPECT_FALSE(exportSliderMidiFile(target, {exportSlider(0.5f, 1.25f, 57)}, false, false, &error))
            << target.toStdString();
        EXPECT_FALSE(error.isEmpty()) << target.toStdString();
    }
    // The blocker was created empty, so a size of 0 shows that the export did not write into it.
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
}

// A session's time-bound sliders become the file's notes: the nearest note
// of standard tuning with the deviation as bend, the highest selected other
// line on the overtones track (whatever order the lines were selected in);
// the options choose bends and tracks.
TEST_F(MidiFileWriterTest, ASessionsSlidersAreWrittenAsTheOptionsSay)
{
    FileManagerTestSupport::LogCapture log;
    SessionTestSupport::Services services{dir.path() + QStringLiteral("/tmp")};
    FileSession session(services, nullptr);
    FileSessionImplementation& impl = *session.getImplementation();

    SliderSetState state;
    state.temporal = true;
    state.count = 3;
    SliderState low;  // A3 with its third overtone (A5) selected, then its first
    low.fundamental = 220.0f;
    low.numOvertones = 3;
    low.begin = 0.5f;
    low.end = 1.25f;
    // Line n has n + 1 times the fundamental's frequency: 3 is 880 Hz (key 81) and 1 is 440 Hz
    // (key 69). The highest is expected, although 1 was selected last.
    low.selectedNumbers = {3, 1};
    SliderState sharp;  // A4 + 19.56 cents, its fundamental selected
    sharp.fundamental = 445.0f;
    sharp.begin = 1.5f;
    sharp.end = 2.0f;
    // Number 0 is the fundamental itself, so this slider adds nothing to the overtones track. Its
    // bend is 8192 + 19.56 / 200 x 8191, rounded to 8993.
    sharp.selectedNumbers = {0};
    SliderState silent;  // no frequency, so no tone: not written
    silent.fundamental = 0.0f;
    silent.begin = 2.0f;
    silent.end = 2.5f;
    silent.selectedNumbers = {1};
    state.states = {low, sharp, silent};
    impl.sliderData.setState(state);

    const struct
    {
        // True leaves the bends out, so 445 Hz is written as a plain key 69.
        bool roundToPianoNotes;
        // In these cases 1 writes the overtones track as well, 0 the fundamental track alone.
        int32_t mode;
        std::vector<std::string> expected;
    } cases[] = {
        {false, 1,
         concat({{"0, 0, Header, 1, 3, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"overtones\"", "2, 50, Pitch_bend_c, 0, 8192",
                  "2, 50, Note_on_c, 0, 81, 127", "2, 125, Note_off_c, 0, 81, 64", "2, 125, End_track",
                  "3, 0, Start_track", "3, 0, Instrument_name_t, \"fundamental\"", "3, 50, Pitch_bend_c, 0, 8192",
                  "3, 50, Note_on_c, 0, 57, 127", "3, 125, Note_off_c, 0, 57, 64",
                  "3, 150, Pitch_bend_c, 0, 8993", "3, 150, Note_on_c, 0, 69, 127",
                  "3, 200, Note_off_c, 0, 69, 64", "3, 200, End_track", "0, 0, End_of_file"}})},
        {true, 0,
         concat({{"0, 0, Header, 1, 2, 100"},
                 controlTrack,
                 {"2, 0, Start_track", "2, 0, Instrument_name_t, \"fundamental\"", "2, 50, Note_on_c, 0, 57, 127",
                  "2, 125, Note_off_c, 0, 57, 64", "2, 150, Note_on_c, 0, 69, 127",
                  "2, 200, Note_off_c, 0, 69, 64", "2, 200, End_track", "0, 0, End_of_file"}})},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The options change while the session exists, and each export has to follow the values
        // set just before it.
        services.options.midiExportRoundToPianoNotes = c.roundToPianoNotes;
        services.options.midiExport = c.mode;
        const QString file = dir.filePath(QStringLiteral("session%1.mid").arg(n++));
        ASSERT_TRUE(impl.exportToneMidiFile(file)) << n;
        EXPECT_EQ(SmfToCsv(readMidiFile(file)).lines(), c.expected) << n;
    }

    // A file that cannot be written is logged and reported.
    EXPECT_FALSE(impl.exportToneMidiFile(dir.path()));
    // Only the start of the message is compared; what follows it may vary.
    EXPECT_TRUE(log.containsStart(QStringLiteral("MIDI export failed: Cannot create the MIDI file")));
}

// 200 cents reach exactly the top, 8192 + 8191 = 16383, but -200 cents give 1. The lowest value,
// 0, appears only when a larger deviation is clamped, as with -1000. 100 cents give 12287.5,
// rounded up to 12288.
TEST(MidiTrackSinkTest, BendValuesStayWithinFourteenBits)
{
    const struct
    {
        double cents;
        int bend;
    } cases[] = {
        {0.0, 8192}, {200.0, 16383}, {-200.0, 1}, {100.0, 12288}, {-50.0, 6144}, {23.45, 9152},
        {1000.0, 16383}, {-1000.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Notara::MIDIFileReadMultiTrack::centsToBend(c.cents), c.bend) << c.cents;
}

// Feeds arbitrary bytes, as a settings file, to a Profile with the
// program's settings records registered: the options with their parts, the
// font, colour, hotkey and toolbar tables, the export options, the marker
// list and the tables of named presets (settings profiles inside a settings
// file among them). The records are fresh for every load.
//
// Promises checked: a refused file leaves a loaded profile's document and
// found flags as they were; a file taken loads, saves and loads again, and
// from the second save on every save is the same file. (The first save of
// a document without a "ContentDescription" child appends it after the
// sections; from the second load on it is a kept child and leads.)
#include "FuzzSupport.h"
#include "SettingsRecords.h"
#include "Settings/Profile.h"
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>

using FuzzSupport::finding;

namespace {

// Loads the settings file into a profile with fresh records, lets them read
// and write their sections and saves the profile to the other path. False
// when the file is refused.
bool loadAndSave(const QString& from, const QString& to)
{
    SettingsRecords records;
    Profile profile;
    records.registerAll(profile);
    try {
        profile.loadFromFile(from);
    } catch (const NMException&) {
        return false;
    }
    profile.readRegisteredRecords(true);
    profile.writeRegisteredRecords(true, false);
    try {
        profile.saveToFile(to);
    } catch (const NMException&) {
        finding("a loaded profile cannot be saved");
    }
    return true;
}

std::map<QString, bool> foundFlags(const Profile& profile)
{
    std::map<QString, bool> flags;
    for (const auto& entry : profile.getRegistry())
        flags[entry.first] = entry.second.found;
    return flags;
}

QString probeText(Profile& profile)
{
    QString text;
    profile.writeToText(text, false);
    return text;
}

const QString baselineText = QStringLiteral(
    "<Tonalis name=\"baseline\" included=\"3\"><ContentDescription frequencyScale=\"a\"/>"
    "<FileMarkers tag=\"t\"><Marker color=\"-2\" start=\"0\" end=\"10\">whole</Marker></FileMarkers>"
    "<Unknown x=\"1\">kept</Unknown></Tonalis>");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("ProfileFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = FuzzSupport::writeInput(QStringLiteral("input.xml"), data, size);

    // A profile that holds a document: a refused file must leave it.
    static Profile probe;
    static QString probeSaved;
    if (probeSaved.isEmpty()) {
        probe.loadFromText(baselineText);
        probeSaved = probeText(probe);
    }
    const std::map<QString, bool> probeFlags = foundFlags(probe);
    bool refused = false;
    try {
        probe.loadFromFile(input);
    } catch (const NMException&) {
        refused = true;
    }
    if (refused) {
        if (probeText(probe) != probeSaved || foundFlags(probe) != probeFlags)
            finding("a refused settings file changed the loaded profile");
    } else {
        probe.loadFromText(baselineText);
    }

    const QString first = FuzzSupport::tempPath(QStringLiteral("first.xml"));
    const QString second = FuzzSupport::tempPath(QStringLiteral("second.xml"));
    const QString third = FuzzSupport::tempPath(QStringLiteral("third.xml"));
    if (loadAndSave(input, first) != !refused)
        finding("a file refused by one profile is taken by another");
    if (!refused) {
        if (!loadAndSave(first, second))
            finding("a saved profile is refused when loaded again");
        if (!loadAndSave(second, third))
            finding("a saved profile is refused when loaded again");
        if (FuzzSupport::readFile(second) != FuzzSupport::readFile(third))
            finding("saving a loaded profile again gives another file");
    }
    FuzzSupport::clearTempFolder();
    return 0;
}

/*
 * Keeps the keyboard shortcuts of a fixed command list followed by a block of dynamic commands,
 * each of which can be claimed by one settings profile. All key sequences sit in one flat array, a
 * row of keysPerCommand places per command. Reading empties the table, then finds fixed commands
 * by XML name and hands profiles a command in the order they appear; writing turns the same data
 * back into child elements and leaves out what has no usable key. Which command a profile holds is
 * recorded in two maps and a used flag that must change together. The shared profileManager
 * pointer decides whether a claimed profile still counts as existing. HotkeySchema wraps one such
 * table with two flags so that it can be kept as a named preset.
 */
#include "Settings/HotkeyTable.h"
#include "Xml/AdvXMLParser.h"
#include <QHash>
#include <vector>

using AdvXMLParser::Attribute;
using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

// Marks a fixed command that is a group heading.
constexpr int heading = -1;
// Unlike a heading, a row with this id, such as "Loop playback", is an ordinary command here: it
// can hold keys and they are written.
constexpr int noCommandId = HotkeyTable::noCommandId;

// A row's position is its command index, which also selects its keys and its display name id.
// Inserting or moving a row shifts both, while settings files keep working because they refer to
// rows by name.
struct FixedCommand
{
    // Stored in settings files. After a renaming, shortcuts saved under the old text no longer
    // match and are ignored on reading.
    const char* xmlName;
    int commandId;  // or heading
};

// The fixed commands 0 to 184 in table order; the untranslated display name
// of each equals its XML name.
const FixedCommand fixedCommands[HotkeyTable::firstProfileCommand] = {
    {"File", heading}, // 0
    {"New", 0}, // 1
    {"Open", 1}, // 2
    {"Close", 5}, // 3
    {"LoadedFileInfo", 6}, // 4
    {"Save", 2}, // 5
    {"Save As", 3}, // 6
    {"Save All", 4}, // 7
    {"Save Slider Layout", 93}, // 8
    {"Export Image", 7}, // 9
    {"Export Data", 8}, // 10
    {"Screenshot Hotkey", 286}, // 11
    {"Export Data Hotkey", 163}, // 12
    {"Exit", 10}, // 13
    {"Edit", heading}, // 14
    {"Undo", 11}, // 15
    {"Redo", 12}, // 16
    {"Cut", 13}, // 17
    {"Copy", 14}, // 18
    {"Paste", 15}, // 19
    {"Delete", 16}, // 20
    {"Crop to selection", 17}, // 21
    {"Select All", 18}, // 22
    {"Select Visible", 19}, // 23
    {"Select Add Left", 297}, // 24
    {"Select Add Right", 298}, // 25
    {"Set selection", 20}, // 26
    {"Reset selection", 21}, // 27
    {"Lock selection", 22}, // 28
    {"Normalize", 25}, // 29
    {"FadeIn", 23}, // 30
    {"FadeOut", 24}, // 31
    {"Replace with silence", 26}, // 32
    {"Insert silence", 27}, // 33
    {"Reinsert silence", 160}, // 34
    {"Generate sound", 28}, // 35
    {"View", heading}, // 36
    {"Zoom in", 29}, // 37
    {"Zoom out", 30}, // 38
    {"Zoom to fit selection", 31}, // 39
    {"Zoom out fully", 32}, // 40
    {"Center on reticule", 161}, // 41
    {"Timeline", 33}, // 42
    {"Waveform", 34}, // 43
    {"Staff View", 37}, // 44
    {"Piano View", 36}, // 45
    {"Status Bar", 38}, // 46
    {"FileMarkerList", 41}, // 47
    {"VowelChart", 42}, // 48
    {"AnalysisView", 43}, // 49
    {"Waveform Time Scale", 48}, // 50
    {"Frequency Scale", 44}, // 51
    {"Spectrum Intensity Scale", 45}, // 52
    {"Spectrogram Time Scale", 46}, // 53
    {"Reset Window Layout", 54}, // 54
    {"Delete All Rulers", 52}, // 55
    {"Toggle Language", 162}, // 56
    {"Full Screen", 53}, // 57
    {"Filters", heading}, // 58
    {"Add Filter", 55}, // 59
    {"Delete All Filters", 56}, // 60
    {"Enable Realtime Preview", 57}, // 61
    {"Apply Filters Permanently", 58}, // 62
    {"Filter Additively", 59}, // 63
    {"Filter Subtractively", 60}, // 64
    {"Markers", heading}, // 65
    {"Add and edit Marker", 149}, // 66
    {"Add Marker", 64}, // 67
    {"Add Range Marker", 164}, // 68
    {"Add Thumb up Marker", 65}, // 69
    {"Add Thumb down Marker", 66}, // 70
    {"Delete Marker", 77}, // 71
    {"Go To Previous Marker", 67}, // 72
    {"Go To Next Marker", 68}, // 73
    {"Zoom To Previous Marker", 168}, // 74
    {"Zoom To Next Marker", 169}, // 75
    {"Merge Markers", 76}, // 76
    {"Search Markers", 165}, // 77
    {"Edit Current Marker", 166}, // 78
    {"Edit File Description", 167}, // 79
    {"Zoom to Current Marker", 69}, // 80
    {"Activate Marker 1", 170}, // 81
    {"Activate Marker 2", 171}, // 82
    {"Activate Marker 3", 172}, // 83
    {"Activate Marker 4", 173}, // 84
    {"Activate Marker 5", 174}, // 85
    {"Activate Marker 6", 175}, // 86
    {"Activate Marker 7", 176}, // 87
    {"Activate Marker 8", 177}, // 88
    {"Activate Marker 9", 178}, // 89
    {"Activate Marker 10", 179}, // 90
    {"Tools", heading}, // 91
    {"Rewind to start of file", 184}, // 92
    {"Rewind to start", 95}, // 93
    {"Rewind page", 180}, // 94
    {"Rewind", 181}, // 95
    {"Play and Stop", 96}, // 96
    {"Stop", 97}, // 97
    {"Record", 98}, // 98
    {"Forward", 182}, // 99
    {"Forward page", 183}, // 100
    {"Forward to end", 99}, // 101
    {"Forward to end of file", 185}, // 102
    {"Replay last take", 101}, // 103
    {"UseVideo", 238}, // 104
    {"Loop playback", noCommandId}, // 105
    {"Play Selected Tones", 81}, // 106
    {"Stop Playing Tones", 82}, // 107
    {"Deselect all Tones", 83}, // 108
    {"ProfileManager", 103}, // 109
    {"Options", 104}, // 110
    {"Volume", heading}, // 111
    {"Increase input volume", 186}, // 112
    {"Decrease input volume", 187}, // 113
    {"Increase output volume", 188}, // 114
    {"Decrease output volume", 189}, // 115
    {"Video", heading}, // 116
    {"Go To Previous Frame", 303}, // 117
    {"Go To Next Frame", 304}, // 118
    {"Window", heading}, // 119
    {"NewWindowOnCurrentSelection", 109}, // 120
    {"Tile horizontally", 105}, // 121
    {"Tile vertically", 106}, // 122
    {"Maximize current window", 107}, // 123
    {"Close all", 110}, // 124
    {"Close all but active", 111}, // 125
    {"Note Sliders", heading}, // 126
    {"Show Sliders", 84}, // 127
    {"Insert Note Slider", 87}, // 128
    {"Use Note Transcription Tool", 86}, // 129
    {"Fix Sliders on Screen", 85}, // 130
    {"Display", heading}, // 131
    {"Toggle Spectrum", 139}, // 132
    {"Toggle Spectrogram", 123}, // 133
    {"Toggle Pitch", 124}, // 134
    {"Toggle Average Spectrum", 126}, // 135
    {"Toggle Normalized Spectrum", 190}, // 136
    {"Disable Analyzer Display", 191}, // 137
    {"Show Spectrogram", 192}, // 138
    {"Show Spectrum", 193}, // 139
    {"Show Spectrogram and Spectrum", 194}, // 140
    {"Linear Scale", 128}, // 141
    {"Log Scale", 129}, // 142
    {"Vertical Scale", noCommandId}, // 143
    {"Horizontal Scale", noCommandId}, // 144
    {"Show Notename", 134}, // 145
    {"Show Frequency", 135}, // 146
    {"Use sharp accidental", 136}, // 147
    {"Transparent Sliders", 137}, // 148
    {"Snap to tempered", 145}, // 149
    {"Draw tempered lines", 138}, // 150
    {"Option Pages", heading}, // 151
    {"Recording Settings", 153}, // 152
    {"Playback Settings", 154}, // 153
    {"Analyzer Settings", 155}, // 154
    {"Analyzer View", 156}, // 155
    {"Colormap Editor", 157}, // 156
    {"Scale", 158}, // 157
    {"Sliders", 159}, // 158
    {"Larkspire", heading}, // 159
    {"Larkspire Options", 305}, // 160
    {"Display F1", 306}, // 161
    {"Display F2", 307}, // 162
    {"Display F3", 308}, // 163
    {"Display F4", 309}, // 164
    {"Display F5", 310}, // 165
    {"Display F6", 311}, // 166
    {"Display F7", 312}, // 167
    {"Display F8", 313}, // 168
    {"Help", 314}, // 169
    {"Raise Criterion Level", 315}, // 170
    {"Lower Criterion Level", 316}, // 171
    {"Scroll EGG Audio Left", 317}, // 172
    {"Scroll EGG Audio Right", 318}, // 173
    {"File Export", heading}, // 174
    {"Save As Wav", 288}, // 175
    {"Save As Flac", 289}, // 176
    {"Save As Ogg", 290}, // 177
    {"Save As Mp3", 291}, // 178
    {"Save As Mp4 Video", 292}, // 179
    {"Send Email As Ogg", 293}, // 180
    {"Send Email As Mp3", 294}, // 181
    {"Save Copy As Ogg", 295}, // 182
    {"Save Copy As Mp3", 296}, // 183
    {"Profiles", heading}, // 184
};

// Profiles get a tag of their own because their names are free text: a profile called "Open" must
// not be taken for the fixed command "Open".
const QString hotkeyTag = QStringLiteral("Hotkey");
const QString profileTag = QStringLiteral("Profile");
const QString nameAttribute = QStringLiteral("name");
// The writer uses this bare name for place 0 and adds a number for later places; the reader
// accepts every attribute name that starts with it.
const QString valuePrefix = QStringLiteral("value");

bool isCommand(int command)
{
    return command >= 0 && command < HotkeyTable::commandCount;
}

// Tells the dynamic commands apart; these are the ones that profiles can claim and release.
bool isProfileCommand(int command)
{
    return command >= HotkeyTable::firstProfileCommand && command < HotkeyTable::commandCount;
}

// A place that is too large could still fall inside the flat array, but in another command's row:
// command 3 with place keysPerCommand is the same index as command 4 with place 0.
bool isPlace(int place)
{
    return place >= 0 && place < HotkeyTable::keysPerCommand;
}

// The position in the list is the command index, so the fixed rows must come first and the dynamic
// names must follow without a gap, up to commandCount.
const std::vector<QString>& xmlNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        list.reserve(HotkeyTable::commandCount);
        for (const FixedCommand& command : fixedCommands)
            list.push_back(QString::fromLatin1(command.xmlName));
        // The number is padded to two digits: k = 7 gives "SelectProfile07" for command
        // firstProfileCommand + 7.
        for (int k = 0; k < HotkeyTable::profileCommandCount; ++k)
            list.push_back(QStringLiteral("SelectProfile%1").arg(k, 2, 10, QLatin1Char('0')));
        return list;
    }();
    return names;
}

// The reverse of xmlNames, built once. Names must stay unique, since inserting an equal name again
// would replace the earlier command and make it unreachable by name.
const QHash<QString, int>& commandsByXmlName()
{
    static const QHash<QString, int> lookup = [] {
        QHash<QString, int> map;
        const std::vector<QString>& names = xmlNames();
        for (int c = 0; c < static_cast<int>(names.size()); ++c) map.insert(names[c], c);
        return map;
    }();
    return lookup;
}

// The profile the manager holds under exactly this name, or null.
SettingsSchema* findProfile(SettingsSchemaManager& manager, const QString& name)
{
    // The result points at the manager's own entry, not at a copy, so it must not be kept after
    // that profile has been removed.
    const auto found = manager.schemas.find(name);
    return found == manager.schemas.end() ? nullptr : &found->second;
}

} // namespace

// Shared by all tables. While it is null, getProfileForCommand finds nothing and write goes by the
// claimed slots alone.
SettingsSchemaManager* HotkeyTable::profileManager = nullptr;

// ---------------------------------------------------------------------------
// HotkeyTable::HotkeyTableInstance

HotkeyTable::HotkeyTableInstance::HotkeyTableInstance()
{
    // Name ids, heading marks and command ids follow from the index alone. They are set here once;
    // clear and read do not touch them.
    for (int c = 0; c < commandCount; ++c) {
        nameIds[c] = firstNameId + c;
        if (c < firstProfileCommand) {
            const int id = fixedCommands[c].commandId;
            isHeading[c] = id == heading;
            // The heading mark exists only inside the fixed list; outside it a heading looks like
            // a command without an id, and isHeading tells the two apart.
            commandIds[c] = id == heading ? noCommandId : id;
        } else {
            isHeading[c] = false;
            // Dynamic ids run in step with the index: the fourth dynamic command,
            // firstProfileCommand + 3, gets firstProfileCommandId + 3.
            commandIds[c] = firstProfileCommandId + (c - firstProfileCommand);
        }
    }
    clear();
}

// Also drops every profile's claim, not only the keys. The two maps and the flags are emptied
// together, otherwise a slot could stay marked as used with no profile behind it.
void HotkeyTable::HotkeyTableInstance::clear()
{
    for (QKeySequence& key : keys) key = QKeySequence();
    profileToIndex.clear();
    indexToProfile.clear();
    // Indexed by the full command index, not by the slot number, so the entries of the fixed
    // commands exist but stay false.
    profileSlotUsed.fill(false);
}

// Returns the first gap, which may lie before places that are filled. The result -1 means either a
// full row or an invalid command.
int HotkeyTable::HotkeyTableInstance::findFreeKeySlot(int command) const
{
    if (!isCommand(command)) return -1;
    for (int place = 0; place < keysPerCommand; ++place) {
        if (keys[command * keysPerCommand + place].isEmpty()) return place;
    }
    return -1;
}

// Compares whole sequences, so a longer sequence that merely begins with this one stays. The
// remaining keys do not move up: place 0 can end up empty while place 1 still holds a key.
void HotkeyTable::HotkeyTableInstance::removeKeySequenceEverywhere(const QKeySequence& sequence)
{
    for (QKeySequence& key : keys) {
        if (key == sequence) key = QKeySequence();
    }
}

// Gives no sign of success: an empty name, a full block and a name that already has a command all
// return silently. Callers ask findProfileCommandIndex afterwards.
void HotkeyTable::HotkeyTableInstance::assignProfileSlot(const QString& profileName)
{
    if (profileName.isEmpty()) return;
    if (static_cast<int>(profileToIndex.size()) >= profileCommandCount) return;
    // A profile keeps the command it has, so asking twice does not use up a second one.
    if (profileToIndex.count(profileName) != 0) return;
    for (int c = firstProfileCommand; c < commandCount; ++c) {
        // The lowest free command wins. If A, B and C hold the first three and B is released, the
        // next new profile gets B's former command, not the fourth.
        if (!profileSlotUsed[c]) {
            profileToIndex[profileName] = c;
            indexToProfile[c] = profileName;
            profileSlotUsed[c] = true;
            return;
        }
    }
}

// An unknown name gives noProfileCommand, which callers must test for before using the result as
// an index.
int HotkeyTable::HotkeyTableInstance::findProfileCommandIndex(const QString& profileName) const
{
    const auto found = profileToIndex.find(profileName);
    return found == profileToIndex.end() ? noProfileCommand : found->second;
}

// Empty for a fixed command and for a dynamic one nobody has claimed. A name returned here may
// belong to a profile the manager no longer holds.
QString HotkeyTable::HotkeyTableInstance::getProfileCommandName(int command) const
{
    const auto found = indexToProfile.find(command);
    return found == indexToProfile.end() ? QString() : found->second;
}

void HotkeyTable::HotkeyTableInstance::releaseProfile(const QString& profileName)
{
    const auto found = profileToIndex.find(profileName);
    if (found == profileToIndex.end()) return;
    // Copied out before the erase, which makes the iterator invalid.
    const int command = found->second;
    profileToIndex.erase(found);
    indexToProfile.erase(command);
    if (isProfileCommand(command)) {
        profileSlotUsed[command] = false;
        // A freed command is handed to the next profile that asks for one;
        // the deleted profile's shortcuts must not come with it.
        for (int place = 0; place < keysPerCommand; ++place)
            keys[command * keysPerCommand + place] = QKeySequence();
    }
}

// Null has three causes: no manager is set, no profile has claimed the command, or the manager
// holds no profile of the claimed name.
SettingsSchema* HotkeyTable::HotkeyTableInstance::getProfileForCommand(int command) const
{
    if (!profileManager) return nullptr;
    const QString name = getProfileCommandName(command);
    if (name.isEmpty()) return nullptr;
    return findProfile(*profileManager, name);
}

QKeySequence HotkeyTable::HotkeyTableInstance::getKey(int command, int place) const
{
    if (!isCommand(command) || !isPlace(place)) return QKeySequence();
    return keys[command * keysPerCommand + place];
}

// Does not look for the same sequence on other commands. A caller that wants it bound only once
// must call removeKeySequenceEverywhere first; calling it afterwards would delete the new binding
// too.
void HotkeyTable::HotkeyTableInstance::setKey(int command, int place, const QKeySequence& sequence)
{
    if (!isCommand(command) || !isPlace(place)) return;
    keys[command * keysPerCommand + place] = sequence;
}

// Replaces the whole content, so an element without children leaves an empty table. If a command
// appears twice, the later child overwrites from place 0 on, and places it does not reach keep the
// keys of the earlier child.
void HotkeyTable::HotkeyTableInstance::read(Element& element)
{
    const QHash<QString, int>& lookup = commandsByXmlName();
    clear();

    for (XMLNode* node : element.getChildren()) {
        if (!node->isType(AdvXMLParser::ElementNode)) continue;
        Element* child = static_cast<Element*>(node);
        // An empty name is dropped in both branches below: no command has an empty XML name, and
        // assignProfileSlot refuses one.
        const QString name = child->findAttribute(nameAttribute)->getValue();

        int command = -1;
        if (child->getName() == hotkeyTag) {
            command = lookup.value(name, -1);
        } else if (child->getName() == profileTag) {
            // Commands are claimed in document order, so a profile may get a different index after
            // each load. Its shortcuts follow the name, not the index. Once all commands are
            // claimed, further profiles are skipped.
            assignProfileSlot(name);
            command = findProfileCommandIndex(name);
            // Brings both kinds of failure to the one value tested below.
            if (command == noProfileCommand) command = -1;
        }
        if (command < 0) continue;

        // The writer always puts "name" first, so the first attribute is
        // passed over whatever it is called.
        const std::vector<Attribute*>& attributes = child->getAttributes();
        // Counts the keys stored so far, not the number in the attribute name. With a blank
        // "value" and a "value1" of "Ctrl+K", the key lands in place 0.
        int place = 0;
        for (size_t i = 1; i < attributes.size() && place < keysPerCommand; ++i) {
            const Attribute* attribute = attributes[i];
            if (!attribute->getName().startsWith(valuePrefix)) continue;
            const QString text = attribute->getValue();
            if (text.trimmed().isEmpty()) continue;
            // The portable form matches what write produces and does not depend on the platform's
            // key names. Text Qt cannot interpret still uses up a place.
            keys[command * keysPerCommand + place] = QKeySequence::fromString(text, QKeySequence::PortableText);
            ++place;
        }
    }
}

void HotkeyTable::HotkeyTableInstance::write(Element& element)
{
    // Writing twice into one element must not leave the bindings of the
    // first pass behind (a reader would bring back removed shortcuts).
    const std::vector<XMLNode*> children = element.getChildren();
    // The loop walks a copy of the child list because nodes are detached on the way. Children with
    // other tags stay.
    for (XMLNode* node : children) {
        if (node->isType(AdvXMLParser::ElementNode)
            && (node->getName() == hotkeyTag || node->getName() == profileTag))
            node->removeFromParent();
    }

    const std::vector<QString>& names = xmlNames();
    for (int c = 0; c < commandCount; ++c) {
        // A heading can receive keys through setKey or a matching "Hotkey" child, but they are
        // never saved.
        if (isHeading[c]) continue;
        // A sequence Qt could not make sense of (an unknown key) has no text;
        // it is left out, since an empty value would read back as nothing.
        QString texts[keysPerCommand];
        bool hasKeys = false;
        for (int place = 0; place < keysPerCommand; ++place) {
            const QKeySequence& sequence = keys[c * keysPerCommand + place];
            if (!sequence.isEmpty()) texts[place] = sequence.toString(QKeySequence::PortableText);
            hasKeys = hasKeys || !texts[place].isEmpty();
        }
        // No element means no shortcut, which works because read clears the table first. A profile
        // without keys therefore leaves no trace of its claim in the file.
        if (!hasKeys) continue;

        const bool dynamic = c >= firstProfileCommand;
        QString name = names[c];
        if (dynamic) {
            // The file gets the profile's own name instead of the "SelectProfile" name, since the
            // claim on a numbered command is not stored.
            name = getProfileCommandName(c);
            if (profileManager) {
                // With a manager, shortcuts of unclaimed commands and of profiles it no longer
                // holds are left out. Without one, existence cannot be checked and the claim alone
                // decides.
                if (name.isEmpty() || !findProfile(*profileManager, name)) continue;
            } else if (!profileSlotUsed[c]) {
                continue;
            }
        }

        Element* child = element.addElement(dynamic ? profileTag : hotkeyTag);
        // Must be set before the values: read skips the first attribute, so a shortcut in that
        // position would be lost.
        child->getOrAddAttribute(nameAttribute)->setText(name);
        // Place 0 is "value"; later places are numbered by how many of them
        // have been written, not by their place.
        int written = 0;
        for (int place = 0; place < keysPerCommand; ++place) {
            if (texts[place].isEmpty()) continue;
            // Keys at places 0 and 1 become "value" and "value1". A key at place 1 alone becomes
            // "value1" with no "value", and reading it back moves it to place 0.
            const QString attributeName = place == 0 ? valuePrefix : valuePrefix + QString::number(++written);
            child->getOrAddAttribute(attributeName)->setText(texts[place]);
        }
    }
}

QString HotkeyTable::HotkeyTableInstance::getElementName() const
{
    // HotkeySchema does not use this name; it stores its table under "Hotkeys2".
    return QStringLiteral("HotkeyTable2");
}

bool HotkeyTable::HotkeyTableInstance::isNotDefault() const
{
    return true;
}

// ---------------------------------------------------------------------------
// HotkeyTable

HotkeyTable::HotkeyTableInstance& HotkeyTable::getInstance()
{
    // Starts without any shortcuts; the constructor assigns none, so they have to come from read
    // or setKey.
    static HotkeyTableInstance instance;
    return instance;
}

// Looks at place 0 only, so the result can be empty although the command has a key at a later
// place.
QKeySequence HotkeyTable::getFirstKey(int command)
{
    return getInstance().getKey(command, 0);
}

QString HotkeyTable::getFirstKeyText(int command)
{
    // The native form is for display and varies with the platform; settings use the portable form
    // instead.
    return getFirstKey(command).toString(QKeySequence::NativeText);
}

// For a dynamic command this is the generic "SelectProfile" name, whichever profile has claimed
// it; getProfileCommandName gives the profile.
QString HotkeyTable::getXmlName(int command)
{
    return isCommand(command) ? xmlNames()[command] : QString();
}

int HotkeyTable::findCommandByXmlName(const QString& xmlName)
{
    return commandsByXmlName().value(xmlName, -1);
}

// ---------------------------------------------------------------------------
// HotkeySchema

HotkeySchema::HotkeySchema() = default;

// Empties the shortcuts only; readOnly and isDefault keep their values.
void HotkeySchema::clear()
{
    table.clear();
}

void HotkeySchema::read(Element& element)
{
    XMLNode* child = element.findChild(QStringLiteral("Hotkeys2"), 0, AdvXMLParser::ElementNode);
    // The table is read even when the child is absent, so that shortcuts from an earlier read are
    // cleared and not kept by accident.
    table.read(AdvXMLParser::isNull(child) ? AdvXMLParser::nullElement : *static_cast<Element*>(child));
    readBoolValue(element.findAttribute(QStringLiteral("readOnly")), readOnly);
    readBoolValue(element.findAttribute(QStringLiteral("isDefault")), isDefault);
}

void HotkeySchema::write(Element& element)
{
    // An existing "Hotkeys2" child is reused, which is why the table's write first removes the
    // bindings it finds there.
    table.write(*element.getOrAddElement(QStringLiteral("Hotkeys2")));
    element.getOrAddAttribute(QStringLiteral("readOnly"))->setBoolValue(readOnly);
    element.getOrAddAttribute(QStringLiteral("isDefault"))->setBoolValue(isDefault);
}

QString HotkeySchema::getElementName() const
{
    return QStringLiteral("HotkeySchema");
}

bool HotkeySchema::isNotDefault() const
{
    return true;
}

HotkeySchemaManager& getHotkeySchemaManager()
{
    // Holds the named shortcut presets. It is separate from HotkeyTable::profileManager, which
    // holds the settings profiles that dynamic commands refer to.
    static HotkeySchemaManager manager(QStringLiteral("HotkeySchemaTable"));
    return manager;
}

#pragma once
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include "Settings/SettingsSchema.h"
#include <QKeySequence>
#include <QString>
#include <array>
#include <cstdint>
#include <map>

namespace AdvXMLParser {
class Element;
}

// The keyboard shortcuts of the main window's commands.
//
// There are 228 hotkey commands, each with ten places for key sequences (an
// empty sequence marks a free place). Commands 0 to 184 are fixed: each
// triggers one menu command or is a heading that only groups commands on the
// keyboard-shortcuts page. Commands 185 to 227 are dynamic: each can be
// assigned to one settings profile, so that its shortcut selects the profile.
class HotkeyTable
{
public:
    static constexpr int commandCount = 228;
    static constexpr int keysPerCommand = 10;
    static constexpr int keyCount = commandCount * keysPerCommand;
    static constexpr int firstProfileCommand = 185;
    static constexpr int profileCommandCount = commandCount - firstProfileCommand;  // 43
    // The value that stands for "no dynamic command".
    static constexpr int noProfileCommand = 229;
    // Dynamic command 185 + k triggers command id 195 + k.
    static constexpr int firstProfileCommandId = 195;
    // The command id of a hotkey command that triggers no menu command.
    static constexpr int noCommandId = 326;
    // Command c is named by the string-table text firstNameId + c.
    static constexpr int firstNameId = 292;
    // The command whose first shortcut takes a screenshot ("Screenshot Hotkey").
    static constexpr int screenshotCommand = 11;

    // One table of bindings: the process-wide one, the copies the
    // keyboard-shortcuts page edits and the one inside each HotkeySchema.
    // Copy-assignable as a whole.
    class HotkeyTableInstance : public LoadableFromXML
    {
    public:
        HotkeyTableInstance();

        // Empties every key sequence and forgets every profile assignment.
        void clear();

        // The first free place (0-9) of the command, or -1 when all ten hold
        // a sequence or the command does not exist.
        int findFreeKeySlot(int command) const;
        // Empties every place, of all commands, that holds this sequence, so
        // that a sequence belongs to one command only.
        void removeKeySequenceEverywhere(const QKeySequence& sequence);

        // Gives the profile the lowest free dynamic command. Does nothing
        // when the profile has one already, when 43 profiles have one, or
        // for an empty name (no profile is called that).
        void assignProfileSlot(const QString& profileName);
        // The profile's dynamic command, or noProfileCommand.
        int findProfileCommandIndex(const QString& profileName) const;
        // The profile assigned to a dynamic command, or an empty text.
        QString getProfileCommandName(int command) const;
        // Frees the profile's dynamic command, when it has one. The command's
        // key sequences are cleared as well, so that the next profile given
        // this command does not inherit the shortcuts of the deleted one.
        void releaseProfile(const QString& profileName);
        // The settings profile that the registered profileManager holds under
        // the name assigned to the command; null without a manager, for a
        // command without a name, or when the manager holds no such profile.
        SettingsSchema* getProfileForCommand(int command) const;

        // The key sequence of a command's place; an empty sequence outside
        // the table.
        QKeySequence getKey(int command, int place) const;
        // Sets a place; does nothing outside the table.
        void setKey(int command, int place, const QKeySequence& sequence);

        // Clears the table, then reads the "Hotkey" and "Profile" children.
        void read(AdvXMLParser::Element& element) override;
        // Replaces the element's "Hotkey" and "Profile" children by one child
        // per command that has key sequences to write.
        void write(AdvXMLParser::Element& element) override;
        QString getElementName() const override;
        bool isNotDefault() const override;

        // Command c's sequences are keys[c * keysPerCommand + place].
        std::array<QKeySequence, keyCount> keys;
        // Display-name string id of each command (firstNameId + c).
        std::array<int32_t, commandCount> nameIds;
        // Command id each command triggers; noCommandId for none.
        std::array<int32_t, commandCount> commandIds;
        // Group headings: no shortcut, never written.
        std::array<bool, commandCount> isHeading;
        // Settings-profile name -> its dynamic command, and back.
        std::map<QString, int32_t> profileToIndex;
        std::map<int32_t, QString> indexToProfile;
        // For the dynamic commands: assigned to a profile.
        std::array<bool, commandCount> profileSlotUsed;
    };

    // The process-wide table, built on first use with no key bindings.
    static HotkeyTableInstance& getInstance();
    // Place 0 of the command in the process-wide table; an empty sequence
    // for a command outside 0 to 227.
    static QKeySequence getFirstKey(int command);
    // The same in the platform's native text, for display.
    static QString getFirstKeyText(int command);

    // The XML name of a command ("Save", "SelectProfile07", ...); an empty
    // text outside 0 to 227.
    static QString getXmlName(int command);
    // The command whose XML name is exactly this text, or -1.
    static int findCommandByXmlName(const QString& xmlName);

    // The settings-profile manager, registered once by the application's
    // start-up; null until then.
    static SettingsSchemaManager* profileManager;
};

// A named preset of key bindings, kept by the hotkey scheme manager.
class HotkeySchema : public LoadableFromXML
{
public:
    HotkeySchema();

    // Clears the table (the flags stay).
    void clear();

    // The table from the first "Hotkeys2" child (none gives an empty table),
    // then the flags "readOnly" and "isDefault" where they are present.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;
    bool isNotDefault() const override;

    HotkeyTable::HotkeyTableInstance table;
    // May not be edited (enforced by the preset manager and the page).
    bool readOnly = false;
    // A built-in default preset.
    bool isDefault = false;
};

// The keeper of the named hotkey presets (settings element
// "HotkeySchemaTable").
using HotkeySchemaManager = SchemaManager<HotkeySchema, IsNotCategorized, TranslateNames>;

// The process-wide hotkey scheme manager, built on first use.
HotkeySchemaManager& getHotkeySchemaManager();

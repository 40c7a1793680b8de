#pragma once
#include "Markers/MarkerIdMap.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>

namespace Options { class QuillonOptions; }

// One undoable change of a file session. The history owns it: execute and
// undo alternate, starting with execute (or with undo for a command pushed as
// already done), and the history alone decides which one runs next.
class Command
{
public:
    Command() = default;
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Runs the change; false when it failed or was cancelled, in which case
    // the history drops the command. The default runs execute.
    virtual bool perform();
    virtual void execute() = 0;
    virtual void undo() = 0;
    // The text of the undo and redo menus.
    virtual QString getDescription() const;
    // The text of the log lines; the description unless a command adds to it.
    virtual QString getText() const;
    // Gives marker snapshots the permanent ids and file id of a save.
    virtual void adjustIds(const MarkerIdMap& idMap, int64_t fileId);
};

class CommandVisitor
{
public:
    virtual ~CommandVisitor() = default;
    // false stops the walk.
    virtual bool visit(Command& command) = 0;
};

// The undo history of one file session: the applied commands before
// position, the undone ones from position on. It owns its commands and
// deletes them when they fall off the front (more than maxSteps), when the
// redo side is dropped, and on clear. User-interface thread only.
class CommandHistory
{
public:
    explicit CommandHistory(int32_t maxSteps);
    // maxSteps from the options' numUndoSteps.
    explicit CommandHistory(const Options::QuillonOptions& options);
    ~CommandHistory();
    CommandHistory(const CommandHistory&) = delete;
    CommandHistory& operator=(const CommandHistory&) = delete;

    void clear();
    void discardRedoCommands();
    // Takes ownership of command. With alreadyPerformed the caller has made
    // the change and the command is only stored; otherwise it is performed,
    // and dropped again when that fails. Returns what perform returned (true
    // for an already performed command).
    bool execute(Command* command, bool alreadyPerformed);
    // false when there was nothing to undo.
    bool undo();
    // false when there was nothing to redo or the redo failed (then the
    // command and every later one are dropped).
    bool redo();

    void visitAll(CommandVisitor& visitor);
    void visitUndoable(CommandVisitor& visitor);
    // Most recent first.
    void getUndoDescriptions(QStringList& list) const;
    // Next redo first.
    void getRedoDescriptions(QStringList& list) const;

    int32_t getPosition() const { return position; }
    int32_t getCount() const { return static_cast<int32_t>(commands.size()); }
    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < getCount(); }
    Command* getCommand(int32_t index) const;
    int32_t getMaxSteps() const { return maxSteps; }
    // Takes effect at the next execute.
    void setMaxSteps(int32_t steps) { maxSteps = steps; }

    // True while any history runs one of its operations (a command runs,
    // commands are deleted, a visitor walks).
    static bool isBusy();

    // The class name of a command without its namespace, as the log shows it.
    static QString logName(const Command& command);

private:
    void deleteFrom(int32_t index);
    int32_t effectiveMaxSteps() const { return maxSteps < 1 ? 1 : maxSteps; }

    std::deque<Command*> commands;
    int32_t position = 0;
    int32_t maxSteps;
};

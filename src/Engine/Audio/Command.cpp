/*
 * Keeps the commands of an undo list and runs them. Those below position are done and can be
 * undone; those from position on can be redone. Executing a new command drops the redoable ones,
 * appends it and trims the oldest before running it, while undo and redo move position by one. The
 * history owns its commands and deletes them. Running, deleting and visiting them raises one
 * process-wide counter, which isBusy reads.
 */
#include "Audio/Command.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// Raised while any history runs one of its operations; counted, because a
// command may reach another history (or this one's clear) while it runs.
std::atomic<int> busyCount{0};

class BusyScope
{
public:
    BusyScope() { busyCount.fetch_add(1); }
    ~BusyScope() { busyCount.fetch_sub(1); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

constexpr int messageLevel = 3;

}

// -------------------------------------------------------------------- Command

Command::~Command() = default;

// Reports success unconditionally; the false result that makes the history delete a command needs
// an override.
bool Command::perform()
{
    execute();
    return true;
}

QString Command::getDescription() const
{
    return QString();
}

QString Command::getText() const
{
    return getDescription();
}

void Command::adjustIds(const MarkerIdMap&, int64_t)
{
}

// ------------------------------------------------------------- CommandHistory

CommandHistory::CommandHistory(int32_t maxSteps) : maxSteps(maxSteps)
{
}

CommandHistory::CommandHistory(const Options::QuillonOptions& options) : maxSteps(options.numUndoSteps)
{
}

CommandHistory::~CommandHistory()
{
    clear();
}

bool CommandHistory::isBusy()
{
    return busyCount.load() > 0;
}

QString CommandHistory::logName(const Command& command)
{
    const char* mangled = typeid(command).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    // Cuts after the first separator only: "A::B" becomes "B", and "A::B::C" becomes "B::C".
    const int separator = name.indexOf(QLatin1String("::"));
    if (separator >= 0)
        name = name.mid(separator + 2);
    return name;
}

Command* CommandHistory::getCommand(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return commands[static_cast<size_t>(index)];
}

void CommandHistory::deleteFrom(int32_t index)
{
    // Newest first, the reverse of the order they were made in.
    while (getCount() > index) {
        // Taken off the list before the delete, so a destructor that reaches this history finds no
        // dangling entry.
        Command* command = commands.back();
        commands.pop_back();
        delete command;
    }
    if (position > getCount())
        position = getCount();
}

void CommandHistory::clear()
{
    BusyScope busy;
    // Reset first, so that position never exceeds the shrinking list while destructors run.
    position = 0;
    deleteFrom(0);
}

void CommandHistory::discardRedoCommands()
{
    BusyScope busy;
    deleteFrom(position);
}

// Takes ownership: a command whose perform fails is deleted, so the caller must not use the
// pointer after that. Redoable commands, and the oldest one at the limit, are gone even then.
bool CommandHistory::execute(Command* command, bool alreadyPerformed)
{
    if (!command)
        return false;
    BusyScope busy;
    deleteFrom(position);
    commands.push_back(command);
    position = getCount();
    // A limit below 1 would drop the command that was just appended and then
    // run it; at least that one is kept.
    while (position > effectiveMaxSteps()) {
        // With a limit of 3 and 3 commands done, the append made position 4; one round drops the
        // front and leaves 3.
        --position;
        Command* oldest = commands.front();
        commands.pop_front();
        delete oldest;
    }
    Logger::printMessage(messageLevel, "Executing command: %s %s", logName(*command), command->getText());
    if (alreadyPerformed)
        return true;
    const bool ok = command->perform();
    if (!ok) {
        // Only while it is still ours: perform may have gone through the
        // session and emptied this history already.
        if (!commands.empty() && commands.back() == command) {
            commands.pop_back();
            delete command;
        }
        position = getCount();
    }
    return ok;
}

bool CommandHistory::undo()
{
    BusyScope busy;
    if (position <= 0 || position > getCount())
        return false;
    // Moved before the call, so while it is being undone the command already counts as redoable;
    // redo moves position only after success.
    --position;
    Command* command = commands[static_cast<size_t>(position)];
    Logger::printMessage(messageLevel, "Undoing command: %s", command->getText());
    command->undo();
    return true;
}

bool CommandHistory::redo()
{
    BusyScope busy;
    if (position < 0 || position >= getCount())
        return false;
    Command* command = commands[static_cast<size_t>(position)];
    Logger::printMessage(messageLevel, "Redoing command: %s", command->getText());
    if (command->perform()) {
        ++position;
        return true;
    }
    // The commands after it were made on top of its result, so they go with it.
    deleteFrom(position);
    return false;
}

void CommandHistory::visitAll(CommandVisitor& visitor)
{
    BusyScope busy;
    // Oldest first, redoable ones included. The visitor must not add or remove commands, which
    // would invalidate the loop.
    for (Command* command : commands) {
        if (!visitor.visit(*command))
            break;
    }
}

void CommandHistory::visitUndoable(CommandVisitor& visitor)
{
    BusyScope busy;
    for (int32_t i = position - 1; i >= 0; --i) {
        if (!visitor.visit(*commands[static_cast<size_t>(i)]))
            break;
    }
}

void CommandHistory::getUndoDescriptions(QStringList& list) const
{
    list.clear();
    // Newest first: entry 0 is what the next undo takes, and reaching entry 2 needs three undo
    // calls.
    for (int32_t i = position - 1; i >= 0; --i)
        list.append(commands[static_cast<size_t>(i)]->getDescription());
}

void CommandHistory::getRedoDescriptions(QStringList& list) const
{
    list.clear();
    for (int32_t i = position; i < getCount(); ++i)
        list.append(commands[static_cast<size_t>(i)]->getDescription());
}

/*
 * Checks how the undo history stores, runs, undoes, redoes and deletes commands, using small fake
 * commands in place of real edits. A JournalCommand writes its perform, undo and delete steps into
 * a Journal, and the tests compare that event list with the history's count and position and the
 * command's own counters. The history owns what execute() receives and deletes it itself, so the
 * tests free none of those commands. A Journal is declared before its history because commands
 * still write to it while the history is being destroyed.
 */
#include "Audio/Command.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "TestSupport.h"
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace HistoryTestCommands {

// What happened to the commands of one test, in order: "perform A",
// "undo A", "delete A", with the busy flag seen at that moment.
struct Journal
{
    std::vector<std::string> events;
    bool busyEverywhere = true;

    void add(const std::string& event)
    {
        events.push_back(event);
        // Sticky: a single event seen outside a busy history leaves the flag false for the rest of
        // the test.
        busyEverywhere = busyEverywhere && CommandHistory::isBusy();
    }
};

// Stands for a command that fails when performs is false: the attempt is still logged and counted,
// but perform() returns false.
class JournalCommand : public Command
{
public:
    JournalCommand(Journal& journal, std::string name, bool performs = true)
        : journal(journal), name(std::move(name)), performs(performs)
    {
    }
    ~JournalCommand() override { journal.add("delete " + name); }

    bool perform() override
    {
        journal.add("perform " + name);
        ++performCount;
        // The short circuit keeps a failing command from reaching Command::perform(), which is
        // what runs execute(), so executeCount grows only on attempts that were let through.
        return performs && Command::perform();
    }
    void execute() override { ++executeCount; }
    void undo() override
    {
        journal.add("undo " + name);
        ++undoCount;
    }
    QString getDescription() const override { return QString::fromStdString(name); }

    Journal& journal;
    std::string name;
    // Public and mutable, so that a test can let a command succeed the first time and fail on
    // redo.
    bool performs;
    int performCount = 0;
    int executeCount = 0;
    int undoCount = 0;
};

}  // namespace HistoryTestCommands

// A command outside any namespace keeps its whole name in the log.
class PlainCommand : public Command
{
public:
    void execute() override {}
    void undo() override {}
    QString getText() const override { return QStringLiteral("plain text"); }
};

namespace {

using HistoryTestCommands::Journal;
using HistoryTestCommands::JournalCommand;

// Names of the deleted commands in the order of their deletion, filtered out of the mixed event
// list.
std::vector<std::string> deletions(const Journal& journal)
{
    std::vector<std::string> out;
    for (const std::string& e : journal.events) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the prefix has 7 characters, so substr(7) leaves the name.
        if (e.rfind("delete ", 0) == 0)
            out.push_back(e.substr(7));
    }
    return out;
}

class NameCollector : public CommandVisitor
{
public:
    explicit NameCollector(int stopAfter = 1000) : stopAfter(stopAfter) {}
    bool visit(Command& command) override
    {
        names.push_back(command.getDescription().toStdString());
        // The name that reaches the limit is still collected: with stopAfter 2 the first visit
        // returns true (1 < 2) and the second returns false (2 < 2).
        return static_cast<int>(names.size()) < stopAfter;
    }
    std::vector<std::string> names;
    int stopAfter;
};

// Five commands with a limit of 3: storing d pushes out a, storing e pushes out b, and c, d, e
// stay undoable.
TEST(CommandHistoryTest, KeepsTheNewestMaxStepsCommandsAndUndoesDownToZero)
{
    Journal journal;
    CommandHistory history(3);
    for (const char* name : {"a", "b", "c", "d", "e"})
        EXPECT_TRUE(history.execute(new JournalCommand(journal, name), false));

    EXPECT_EQ(history.getCount(), 3);
    EXPECT_EQ(history.getPosition(), 3);
    EXPECT_EQ(deletions(journal), (std::vector<std::string>{"a", "b"}));
    QStringList undo;
    history.getUndoDescriptions(undo);
    EXPECT_EQ(undo, (QStringList{"e", "d", "c"}));

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(history.undo());
    EXPECT_EQ(history.getPosition(), 0);
    // An undo at position 0 must not touch a command either, so the number of events is compared
    // as well as the return value.
    const size_t before = journal.events.size();
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(history.getPosition(), 0);
    EXPECT_EQ(journal.events.size(), before);
    EXPECT_TRUE(journal.busyEverywhere);
}

// After two undos the position is 1, with b and c on the redo side. They are deleted from the
// newest backwards, and before d performs, so d never runs while they still exist.
TEST(CommandHistoryTest, ANewCommandDropsTheUndoneOnesBeforeItRuns)
{
    Journal journal;
    CommandHistory history(10);
    for (const char* name : {"a", "b", "c"})
        history.execute(new JournalCommand(journal, name), false);
    history.undo();
    history.undo();
    journal.events.clear();

    history.execute(new JournalCommand(journal, "d"), false);

    EXPECT_EQ(journal.events, (std::vector<std::string>{"delete c", "delete b", "perform d"}));
    EXPECT_EQ(history.getCount(), 2);
    EXPECT_EQ(history.getPosition(), 2);
    QStringList redo;
    history.getRedoDescriptions(redo);
    EXPECT_TRUE(redo.isEmpty());
}

// The redo side is dropped before the new command runs, so b is lost even though the new command
// fails. Only a remains, and nothing is left to redo.
TEST(CommandHistoryTest, AFailedCommandIsNotStored)
{
    Journal journal;
    CommandHistory history(10);
    history.execute(new JournalCommand(journal, "a"), false);
    history.execute(new JournalCommand(journal, "b"), false);
    history.undo();   // b waits on the redo side

    EXPECT_FALSE(history.execute(new JournalCommand(journal, "bad", false), false));

    EXPECT_EQ(history.getCount(), 1);
    EXPECT_EQ(history.getPosition(), history.getCount());
    EXPECT_EQ(deletions(journal), (std::vector<std::string>{"b", "bad"}));
    QStringList undo;
    history.getUndoDescriptions(undo);
    EXPECT_EQ(undo, (QStringList{"a"}));
}

TEST(CommandHistoryTest, AFailedRedoDropsThatCommandAndEveryLaterOne)
{
    Journal journal;
    CommandHistory history(10);
    // The pointer is kept to change the command later. It dangles once the failed redo has deleted
    // b.
    auto* b = new JournalCommand(journal, "b");
    history.execute(new JournalCommand(journal, "a"), false);
    history.execute(b, false);
    history.execute(new JournalCommand(journal, "c"), false);
    history.undo();
    history.undo();
    history.undo();
    ASSERT_TRUE(history.redo());   // a again
    // The position is 1 here, so the next redo picks b. Its failure also removes c, which could
    // not be applied without b; c goes first, then b.
    b->performs = false;

    EXPECT_FALSE(history.redo());

    EXPECT_EQ(history.getCount(), 1);
    EXPECT_EQ(history.getPosition(), 1);
    EXPECT_EQ(deletions(journal), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(history.redo());
}

// Redo goes through perform() again, so both the perform and the execute counter reach 2 for one
// undo.
TEST(CommandHistoryTest, RedoPerformsAgainAndAdvances)
{
    Journal journal;
    CommandHistory history(10);
    auto* a = new JournalCommand(journal, "a");
    history.execute(a, false);
    history.undo();
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(history.getPosition(), 1);
    EXPECT_EQ(a->performCount, 2);
    EXPECT_EQ(a->executeCount, 2);
    EXPECT_EQ(a->undoCount, 1);
    EXPECT_FALSE(history.redo());
}

TEST(CommandHistoryTest, DescriptionListsAreNewestFirstAndNextRedoFirst)
{
    Journal journal;
    CommandHistory history(10);
    for (const char* name : {"a", "b", "c", "d"})
        history.execute(new JournalCommand(journal, name), false);
    history.undo();
    history.undo();

    // Old contents of different lengths show that the getters replace the list and do not append
    // to it.
    QStringList undo{"stale"};
    QStringList redo{"stale", "stale", "stale"};
    history.getUndoDescriptions(undo);
    history.getRedoDescriptions(redo);
    EXPECT_EQ(undo, (QStringList{"b", "a"}));
    EXPECT_EQ(redo, (QStringList{"c", "d"}));
}

TEST(CommandHistoryTest, AnAlreadyPerformedCommandIsOnlyStored)
{
    Journal journal;
    CommandHistory history(10);
    // The command would fail if it were performed, so a true result together with a perform count
    // of 0 proves that it was only stored.
    auto* a = new JournalCommand(journal, "a", false);
    EXPECT_TRUE(history.execute(a, true));
    EXPECT_EQ(a->performCount, 0);
    EXPECT_EQ(history.getCount(), 1);
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(a->undoCount, 1);
}

// With a limit below 1 the command just appended would be deleted before it
// runs; the history keeps it instead, and it stays usable.
TEST(CommandHistoryTest, ALimitBelowOneKeepsOneCommand)
{
    for (int32_t steps : {0, -3, 1}) {
        SCOPED_TRACE(steps);
        Journal journal;
        CommandHistory history(steps);
        auto* a = new JournalCommand(journal, "a");
        auto* b = new JournalCommand(journal, "b");
        EXPECT_TRUE(history.execute(a, false));
        EXPECT_EQ(a->performCount, 1);
        EXPECT_TRUE(history.execute(b, false));
        EXPECT_EQ(b->performCount, 1);
        EXPECT_EQ(history.getCount(), 1);
        EXPECT_EQ(history.getCommand(0), b);
        // Storing b deleted a, so from here on the pointer a must not be used.
        EXPECT_EQ(deletions(journal), (std::vector<std::string>{"a"}));
        EXPECT_TRUE(history.undo());
        EXPECT_EQ(b->undoCount, 1);
        EXPECT_TRUE(history.redo());
    }
}

// Lowering the limit deletes nothing by itself. Storing e makes five commands, and a, b, c go from
// the front to leave d and e.
TEST(CommandHistoryTest, ALowerLimitTakesEffectAtTheNextCommand)
{
    Journal journal;
    CommandHistory history(10);
    for (const char* name : {"a", "b", "c", "d"})
        history.execute(new JournalCommand(journal, name), false);
    history.setMaxSteps(2);
    EXPECT_EQ(history.getCount(), 4);
    history.execute(new JournalCommand(journal, "e"), false);
    EXPECT_EQ(deletions(journal), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(history.getCount(), 2);
}

TEST(CommandHistoryTest, TheLimitComesFromTheOptions)
{
    Options::QuillonOptions options(false);
    options.numUndoSteps = 2;
    Journal journal;
    CommandHistory history(options);
    EXPECT_EQ(history.getMaxSteps(), 2);
    for (const char* name : {"a", "b", "c"})
        history.execute(new JournalCommand(journal, name), false);
    EXPECT_EQ(history.getCount(), 2);
}

// visitAll goes from the oldest to the newest and includes undone commands; visitUndoable starts
// at the newest command still in effect and goes back, so it skips d.
TEST(CommandHistoryTest, VisitorsWalkInTheirOrderAndStopOnFalse)
{
    Journal journal;
    CommandHistory history(10);
    for (const char* name : {"a", "b", "c", "d"})
        history.execute(new JournalCommand(journal, name), false);
    history.undo();   // d is undone

    struct Case
    {
        bool all;
        int stopAfter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, 1000, {"a", "b", "c", "d"}},
        {true, 2, {"a", "b"}},
        {false, 1000, {"c", "b", "a"}},
        {false, 1, {"c"}},
    };
    for (const Case& c : cases) {
        NameCollector collector(c.stopAfter);
        if (c.all)
            history.visitAll(collector);
        else
            history.visitUndoable(collector);
        EXPECT_EQ(collector.names, c.expected);
    }
}

TEST(CommandHistoryTest, ClearDiscardAndDestructionDeleteEveryCommand)
{
    // The journal lives outside the inner scope so that the deletion of d by the history's
    // destructor can still be checked.
    Journal journal;
    {
        CommandHistory history(10);
        for (const char* name : {"a", "b", "c"})
            history.execute(new JournalCommand(journal, name), false);
        history.undo();
        history.discardRedoCommands();
        EXPECT_EQ(deletions(journal), (std::vector<std::string>{"c"}));
        EXPECT_EQ(history.getPosition(), 2);

        history.clear();
        EXPECT_EQ(history.getCount(), 0);
        EXPECT_EQ(history.getPosition(), 0);
        EXPECT_FALSE(history.undo());
        EXPECT_FALSE(history.redo());

        history.execute(new JournalCommand(journal, "d"), false);
    }
    // Four ways to lose a command are not mixed up here: c went by the discard, b and a by clear()
    // from the newest back, and d by destruction.
    EXPECT_EQ(deletions(journal), (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_TRUE(journal.busyEverywhere);
    EXPECT_FALSE(CommandHistory::isBusy());
}

TEST(CommandHistoryTest, LogNameIsTheClassNameWithoutItsNamespace)
{
    // These two commands never enter a history, so they live on the stack; the journal comes first
    // because inNamespace logs its own deletion.
    Journal journal;
    JournalCommand inNamespace(journal, "x");
    PlainCommand plain;
    EXPECT_EQ(CommandHistory::logName(inNamespace), QStringLiteral("JournalCommand"));
    EXPECT_EQ(CommandHistory::logName(plain), QStringLiteral("PlainCommand"));
}


TEST(CommandHistoryTest, WritesTheExecuteUndoAndRedoLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.log"));
    // The log is one shared instance, so it is reset before it is opened on this test's file and
    // again after reading.
    LogFile::resetForTesting();
    LogFile::instance()->open(path, 3, true);
    {
        Journal journal;
        CommandHistory history(10);
        history.execute(new JournalCommand(journal, "first"), false);
        history.execute(new PlainCommand, false);
        history.undo();
        history.redo();
        // Entries must be in the file before it is read back below.
        LogFile::instance()->flush();
    }
    const QStringList entries = readLogEntries(path);
    LogFile::resetForTesting();

    // Only the execute lines carry the class name; undo and redo lines carry the command's text
    // alone.
    const QStringList expected{
        "(Message) Executing command: JournalCommand first",
        "(Message) Executing command: PlainCommand plain text",
        "(Message) Undoing command: plain text",
        "(Message) Redoing command: plain text",
    };
    // Guards the subtraction below, which would give a negative start if too few entries were
    // written. Only the tail is compared, so earlier entries in the log do not matter.
    ASSERT_GE(entries.size(), expected.size());
    EXPECT_EQ(entries.mid(entries.size() - expected.size()), expected);
}

}  // namespace

/*
 * Checks the two-way lookup between command ids and command names: known pairs in both directions,
 * the answers for ids and names outside the table, and a sweep over the ids below idCount. The
 * sweep ties both lookups together by feeding the result of getName back into getId.
 */
#include "Settings/CommandNameTable.h"
#include "TestSupport.h"
#include <QSet>
#include <gtest/gtest.h>

TEST(CommandNameTableTest, TranslatesBothWays)
{
    struct Case
    {
        int32_t id;
        const char* name;
    };
    const Case cases[] = {
        {0, "ID_FILE_NEW"},
        {117, "ID_HELP_SUPPORT_WEBSITE"},
        {119, "ID_HELP_CHECKFORNEWVERSION"},
        {140, "IDC_SPECTRUM_POINTS"},
        {195, "ID_PROFILES_PROFILE00"},
        {237, "ID_PROFILES_PROFILE42"},
        {305, "ID_TOOLS_LARKSPIREOPTIONS"},
        {325, "IDC_MASTERVOLUME"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandNameTable::getId(QString::fromLatin1(c.name)), c.id) << c.name;
        EXPECT_EQ(CommandNameTable::getName(c.id), QString::fromLatin1(c.name)) << c.id;
    }
}

TEST(CommandNameTableTest, UnknownIdsAndNames)
{
    // 118 lies inside the id range but has no name, so it answers like an id out of range.
    for (int32_t id : {118, CommandNameTable::noCommand, -1, 1000})
        EXPECT_TRUE(CommandNameTable::getName(id).isEmpty()) << id;
    // Lookup is exact: letter case and outer blanks count, and a near match gives noCommand.
    for (const char* name : {"id_file_new", "ID_FILE_NEW ", " ID_FILE_NEW", "", "ID_UNKNOWN"})
        EXPECT_EQ(CommandNameTable::getId(QString::fromLatin1(name)), CommandNameTable::noCommand) << name;
}

TEST(CommandNameTableTest, EveryListedIdHasOneUniqueNameThatMapsBack)
{
    CommandNameTable::fill();
    CommandNameTable::fill();  // filling again changes nothing
    QSet<QString> names;
    int listed = 0;
    for (int32_t id = 0; id < CommandNameTable::idCount; ++id) {
        const QString name = CommandNameTable::getName(id);
        // The gap at 118 leaves 325 names for the ids 0 to 325.
        if (id == 118) {
            EXPECT_TRUE(name.isEmpty());
            continue;
        }
        ASSERT_FALSE(name.isEmpty()) << id;
        EXPECT_TRUE(name.startsWith(QStringLiteral("ID_")) || name.startsWith(QStringLiteral("IDC_"))) << id;
        EXPECT_EQ(CommandNameTable::getId(name), id) << name.toStdString();
        names.insert(name);
        ++listed;
    }
    EXPECT_EQ(listed, 325);
    // A set drops duplicates, so an equal size proves that no two ids share a name.
    EXPECT_EQ(names.size(), 325);
}

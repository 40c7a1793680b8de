#include "Analysis/ViewListeners.h"
#include "Markers/FileMarker.h"
#include "Shell/MetaTypes.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include <QMetaType>
#include <gtest/gtest.h>

TEST(MetaTypesTest, EveryQueuedTypeIsKnownUnderItsName)
{
    registerMetaTypes();
    registerMetaTypes();   // the start-up may run it after a test program did
    struct Case
    {
        const char* name;
        int expectedId;   // 0: a type of its own, checked by size below
        int size;
    };
    const Case cases[] = {
        {"int64", qMetaTypeId<qlonglong>(), int(sizeof(qlonglong))},
        {"TonePlayer::ToneGroup", QMetaType::Int, int(sizeof(int))},
        {"ToneSelectionOwner", 0, int(sizeof(ToneSelectionOwner))},
        {"ToneSelectionOwner*", 0, int(sizeof(ToneSelectionOwner*))},
        {"FrameRange", qMetaTypeId<FrameRange>(), int(sizeof(FrameRange))},
        {"FileMarker", qMetaTypeId<FileMarker>(), int(sizeof(FileMarker))},
        {"TimeRange", qMetaTypeId<TimeRange>(), int(sizeof(TimeRange))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = QMetaType::type(c.name);
        ASSERT_NE(id, int(QMetaType::UnknownType));
        if (c.expectedId != 0) {
            EXPECT_EQ(id, c.expectedId);
        }
        EXPECT_EQ(QMetaType::sizeOf(id), c.size);
    }
}

TEST(MetaTypesTest, ToneSelectionOwnerTravelsByValue)
{
    registerMetaTypes();
    ToneSelectionOwner owner;
    ToneEntry tone;
    tone.id = 7;
    owner.getSelection(ToneGroups::piano).insertSorted(tone);
    const int id = QMetaType::type("ToneSelectionOwner");
    ASSERT_NE(id, int(QMetaType::UnknownType));
    // What a queued connection does with the argument: a copy through the
    // registered type, destroyed after delivery.
    void* copy = QMetaType::create(id, &owner);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(static_cast<ToneSelectionOwner*>(copy)->getSelection(ToneGroups::piano).containsId(7));
    QMetaType::destroy(id, copy);
}

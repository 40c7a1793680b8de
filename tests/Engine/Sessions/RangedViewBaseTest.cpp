#include "Analysis/ViewListeners.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Sessions/SessionTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A view of a session window with the defaults of the mix-in, or with time
// running down the view.
class RangedView : public RangedViewBase
{
public:
    explicit RangedView(FileSession* session, bool horizontal = true)
        : RangedViewBase(session), horizontal(horizontal)
    {
    }
    void beginSelectionDrag(const QPoint&, int32_t) override {}
    bool isTimeHorizontal() const override { return horizontal; }
    bool horizontal;
};

// A window whose frequency views show frames 0..1000 on 100 pixels and whose
// selection the test sets; the screen at 96 dpi unless a test says otherwise.
class RangedViewBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedDpi = DpiScale::instance()->getLogicalDpiX();
        DpiScale::setDpiForTesting(96, 96);
        session.getFreqViewModelInput()->frameToPixel.set(0.0, 1000.0, 0.0, 100.0);
    }
    void TearDown() override { DpiScale::setDpiForTesting(savedDpi, savedDpi); }

    void select(int32_t start, int32_t end) { session.getWaveViewModelInput()->setSelection(FrameRange(start, end), 0, 0); }

    QTemporaryDir dir;
    SessionTestSupport::Services services{dir.path() + QStringLiteral("/tmp")};
    FileSession session{services, nullptr};
    int savedDpi = 96;
};

}  // namespace

TEST_F(RangedViewBaseTest, NearMeansLessThanTheScaledPickDistanceFromATruncatedEdgePixel)
{
    struct Case
    {
        int dpi;
        FrameRange selection;
        int x;
        bool near;
    };
    // Selection 205..509: edges at pixels 20.5 and 50.9, truncated to 20 and
    // 50 (rounding would put the end at 51). Tolerance 4, 8 at 192 dpi.
    const Case cases[] = {
        {96, {205, 509}, 20, true},   {96, {205, 509}, 23, true},  {96, {205, 509}, 24, false},
        {96, {205, 509}, 17, true},   {96, {205, 509}, 16, false}, {96, {205, 509}, 47, true},
        {96, {205, 509}, 54, false},  {96, {205, 509}, 35, false}, {192, {205, 509}, 27, true},
        {192, {205, 509}, 28, false}, {192, {205, 509}, 42, false}, {192, {205, 509}, 43, true},
        // An empty selection: both edges at pixel 30.
        {96, {300, 300}, 33, true},   {96, {300, 300}, 26, false},
    };
    RangedView view(&session);
    for (const Case& c : cases) {
        DpiScale::setDpiForTesting(c.dpi, c.dpi);
        select(c.selection.start, c.selection.end);
        EXPECT_EQ(view.isNearSelectionEdge(QPoint(c.x, 500)), c.near)
            << c.dpi << " dpi, selection " << c.selection.start << ".." << c.selection.end << ", x " << c.x;
    }
}

TEST_F(RangedViewBaseTest, TheTimeCoordinateFollowsTheViewsOrientationAndMapping)
{
    select(205, 509);
    RangedView horizontal(&session), vertical(&session, false);
    EXPECT_EQ(horizontal.getSession(), &session);
    const LinearMapping mapping = horizontal.getTimeMapping();
    EXPECT_DOUBLE_EQ(mapping.map(500.0), 50.0) << "the frequency views' frames-to-pixels map";

    EXPECT_TRUE(horizontal.isNearSelectionEdge(QPoint(21, 300)));
    EXPECT_FALSE(vertical.isNearSelectionEdge(QPoint(21, 300)));
    EXPECT_TRUE(vertical.isNearSelectionEdge(QPoint(300, 21)));

    // Without a session nothing is near and the mapping is the identity.
    RangedView detached(nullptr);
    EXPECT_FALSE(detached.isNearSelectionEdge(QPoint(0, 0)));
    EXPECT_DOUBLE_EQ(detached.getTimeMapping().map(0.25), 0.25);
}

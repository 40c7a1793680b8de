// The status strips of the short-term views: their texts, and that the
// strip paints exactly them (left and right, centred vertically, on the
// scale background) once per invalidation, every time-ruler notification
// repainting it. A real session, no GL window.
#include "Analysis/EggContactQuotient.h"
#include "Egg/StatusBarViews.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Views/Egg/EggViewTestSupport.h"
#include "Views/GL/GlTestSupport.h"
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(StatusBarTextsTest, TheReadingsCarryTwoDecimalsAndTheirTrailingSpaces)
{
    struct DelayCase
    {
        double delay;
        const char* text;
    };
    for (const DelayCase& c : {DelayCase{-0.5, "Delay: -0.50 ms  "}, DelayCase{9.0, "Delay: 9.00 ms  "}})
        EXPECT_EQ(AudioStatusBarView::rightText(c.delay).toStdString(), c.text);

    struct QuotientCase
    {
        int cqMethod;
        double level;
        int displayLength;
        float cq;
        const char* text;
    };
    const QuotientCase cases[] = {
        // dEGG maximum and minimum use no level; no period shows 0.
        {1, 0.35, 0, 0.7f, " Contact Quotient: 0.00  "},
        {1, 0.35, 480, 0.47f, " Contact Quotient: 0.47  "},
        {0, 0.25, 480, 0.47f, "Criterion Level: 0.25   Contact Quotient: 0.47  "},
        {2, 0.5, 0, 0.9f, "Criterion Level: 0.50   Contact Quotient: 0.00  "},
    };
    for (const QuotientCase& c : cases)
        EXPECT_EQ(EggStatusBarView::rightText(c.cqMethod, c.level, c.displayLength, c.cq).toStdString(), c.text);
}

class StatusBarViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EggScene::Options options;
        options.withWindow = false;
        scene = std::make_unique<EggScene::Scene>(options);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
    }

    // What a strip of the view's size shows for the two texts.
    static QImage expectedImage(const StatusBarView& strip, const QString& left, const QString& right)
    {
        QImage image(strip.getImage().size(), strip.getImage().format());
        image.setDevicePixelRatio(strip.getImage().devicePixelRatio());
        image.fill(ColorTable::getQColor(63));
        QPainter painter(&image);
        painter.setFont(strip.getFont());
        painter.setPen(strip.getPen());
        if (!left.isEmpty())
            painter.drawText(strip.getLocalRect(), Qt::AlignLeft | Qt::AlignVCenter, left);
        if (!right.isEmpty())
            painter.drawText(strip.getLocalRect(), Qt::AlignRight | Qt::AlignVCenter, right);
        return image;
    }

    std::unique_ptr<EggScene::Scene> scene;
};

TEST_F(StatusBarViewsTest, TheAudioStripShowsTheDelayAndRepaintsOnEveryTimeRulerNotification)
{
    AudioStatusBarView& strip = *scene->getView().audioStrip;
    scene->getSession()->getOptions()->windowLayout.eggAudioDelay = -0.5;
    strip.update();
    ASSERT_TRUE(strip.renderBitmap());
    EXPECT_FALSE(strip.renderBitmap()) << "the image is still valid";
    EXPECT_EQ(strip.getImage(), expectedImage(strip, QStringLiteral(" Audio"), QStringLiteral("Delay: -0.50 ms  ")));
    GlTestSupport::saveTestImage(strip.getImage(), QStringLiteral("Egg-audioStrip"));

    scene->getSession()->getOptions()->windowLayout.eggAudioDelay = 9.0;
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full update" : "partial update");
        if (full)
            strip.onFullUpdate();
        else
            strip.onPartialUpdate();
        EXPECT_FALSE(strip.isDrawn());
        ASSERT_TRUE(strip.renderBitmap());
    }
    EXPECT_EQ(strip.getImage(), expectedImage(strip, QStringLiteral(" Audio"), QStringLiteral("Delay: 9.00 ms  ")));
}

TEST_F(StatusBarViewsTest, TheEggStripFollowsTheMethodAndIsEmptyWithoutAModel)
{
    EggStatusBarView& strip = *scene->getView().eggStrip;
    FileSession* session = scene->getSession();
    ShortTermWaveViewModelBase* model = session->getShortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    Options::LmOptions& egg = session->getOptions()->analyzerData.eggOptions;
    egg.criterionLevel = 0.25;
    for (int method : {1, 0}) {
        SCOPED_TRACE(method);
        egg.cqMethod = method;
        strip.update();
        ASSERT_TRUE(strip.renderBitmap());
        // The strip brings the model to the cursor first.
        const QString right =
            EggStatusBarView::rightText(method, 0.25, model->getDisplayLength(), model->getContactQuotient());
        EXPECT_EQ(right.startsWith(QStringLiteral("Criterion Level: 0.25")), method != 1);
        EXPECT_EQ(strip.getImage(), expectedImage(strip, QStringLiteral(" EGG"), right));
    }

    // The layout drops the short-term panes and with them the model.
    int32_t& visibility = session->getOptions()->windowLayout.windowVisibility;
    WindowVisibility::setShortTermViews(visibility, false);
    WindowVisibility::setEggHistory(visibility, false);
    scene->getView().layOut(QRect(0, 0, 800, 400));
    ASSERT_FALSE(session->hasShortTermWaveViewModel());
    strip.update();
    ASSERT_TRUE(strip.renderBitmap());
    EXPECT_EQ(strip.getImage(), expectedImage(strip, QString(), QString()));
}

// A new criterion level, set as the EGG tab applies it (then the engine's
// update) or as the criterion drag sets it, repaints both strips at once,
// and the EGG strip shows the level with the quotient measured at it, not
// the figures of the old level until the cursor moves.
TEST_F(StatusBarViewsTest, BothStripsRepaintWhenTheCriterionLevelChanges)
{
    FileSession* session = scene->getSession();
    ShortTermWaveViewModelBase* model = session->getShortTermWaveViewModel();
    ASSERT_NE(model, nullptr);
    Options::LmOptions& egg = session->getOptions()->analyzerData.eggOptions;
    egg.cqMethod = 0;
    egg.criterionLevel = 0.35;
    scene->getEngine().initializeAnalyzers();
    scene->moveCursorTo(EggScene::rate / 2);
    StatusBarView* strips[] = {scene->getView().audioStrip, scene->getView().eggStrip};
    for (StatusBarView* strip : strips) {
        strip->update();
        ASSERT_TRUE(strip->renderBitmap());
    }
    const float before = model->getContactQuotient();
    ASSERT_GT(before, 0.05f);

    double level = 0.35;
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "criterion drag" : "EGG tab");
        level += 0.2;
        egg.criterionLevel = level;
        if (drag)
            model->setCriterionLevel(static_cast<float>(level));
        scene->getEngine().requestUpdate(drag ? 2 : 4);
        for (StatusBarView* strip : strips)
            EXPECT_FALSE(strip->isDrawn());
        EggStatusBarView& strip = *scene->getView().eggStrip;
        ASSERT_TRUE(strip.renderBitmap());
        EXPECT_FLOAT_EQ(model->getCriterionLevel(), static_cast<float>(level));
        const float now = model->getContactQuotient();
        EXPECT_LT(now, before - 0.02f) << "a higher level finds a shorter contact";
        EXPECT_EQ(strip.getImage(),
                  expectedImage(strip, QStringLiteral(" EGG"),
                                EggStatusBarView::rightText(0, level, model->getDisplayLength(), now)));
    }
    GlTestSupport::saveTestImage(scene->getView().eggStrip->getImage(), QStringLiteral("Egg-eggStripNewLevel"));
}


} // namespace

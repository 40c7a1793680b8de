/*
 * Compares the program's style with a plain QProxyStyle, so no expected size depends on the
 * platform's fonts or theme. The first test goes through whole widgets: sizeHint asks the widget's
 * style, and the two answers may differ by 20 pixels of width for push buttons and by nothing for
 * the other controls. It then saves a picture of both buttons side by side. The second test calls
 * sizeFromContents directly for each content type, with no widget involved.
 */
#include "Shell/ProxyStyle.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A widget of each kind, styled by the given style; the style outlives it.
struct StyledControl
{
    const char* name;
    std::function<QWidget*()> make;
    // Pixels of width expected beyond the platform's answer; the height must be equal in every
    // row.
    int extraWidth;
};

} // namespace

TEST(ProxyStyleTest, PushButtonsAreTwentyPixelsWiderAndOtherControlsKeepTheirSize)
{
    // A proxy that overrides nothing answers exactly as the platform style.
    QProxyStyle platform;
    ProxyStyle style;
    const StyledControl controls[] = {
        {"push button", [] { return new QPushButton(QStringLiteral("Record")); }, 20},
        {"push button without text", [] { return new QPushButton; }, 20},
        {"default push button",
         [] {
             auto* button = new QPushButton(QStringLiteral("OK"));
             button->setDefault(true);
             return button;
         },
         20},
        {"tool button", [] { return new QToolButton; }, 0},
        {"check box", [] { return new QCheckBox(QStringLiteral("Loop")); }, 0},
        {"line edit", [] { return new QLineEdit(QStringLiteral("text")); }, 0},
        {"combo box",
         [] {
             auto* combo = new QComboBox;
             combo->addItem(QStringLiteral("Standard"));
             return combo;
         },
         0},
    };
    for (const StyledControl& control : controls) {
        SCOPED_TRACE(control.name);
        // Both widgets come from the same factory, so the style is their one difference. They are
        // destroyed at the end of each round, before the styles, which setStyle does not take
        // over.
        std::unique_ptr<QWidget> plain(control.make());
        std::unique_ptr<QWidget> styled(control.make());
        plain->setStyle(&platform);
        styled->setStyle(&style);
        const QSize base = plain->sizeHint();
        EXPECT_EQ(styled->sizeHint(), QSize(base.width() + control.extraWidth, base.height()));
    }

    // What the screenshot shows: the platform's button above the program's.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // The layout makes window the parent of both buttons, so window deletes them; declared after
    // the styles, it is destroyed before them.
    auto* platformButton = new QPushButton(QStringLiteral("Record"));
    auto* programButton = new QPushButton(QStringLiteral("Record"));
    platformButton->setStyle(&platform);
    programButton->setStyle(&style);
    layout->addWidget(platformButton);
    layout->addWidget(programButton);
    layout->addStretch();
    window.resize(300, 60);
    window.show();
    // Saving a pixmap does not create folders, so the results folder has to exist first.
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    window.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ProxyStyle-buttons.png"));
    EXPECT_EQ(programButton->sizeHint().width(), platformButton->sizeHint().width() + 20);
}

TEST(ProxyStyleTest, OnlyThePushButtonContentTypeIsWidened)
{
    QProxyStyle platform;
    ProxyStyle style;
    // Content types that look for another option class find none in this one; both styles get the
    // same input, so the difference still counts.
    QStyleOptionButton option;
    const QSize contents(50, 16);
    struct Case
    {
        QStyle::ContentsType type;
        int extraWidth;
    };
    const Case cases[] = {
        {QStyle::CT_PushButton, 20}, {QStyle::CT_CheckBox, 0},   {QStyle::CT_RadioButton, 0},
        {QStyle::CT_ToolButton, 0},  {QStyle::CT_ComboBox, 0},   {QStyle::CT_LineEdit, 0},
        {QStyle::CT_ItemViewItem, 0}, {QStyle::CT_HeaderSection, 0},
    };
    for (const Case& c : cases) {
        const QSize base = platform.sizeFromContents(c.type, &option, contents, nullptr);
        EXPECT_EQ(style.sizeFromContents(c.type, &option, contents, nullptr),
                  QSize(base.width() + c.extraWidth, base.height()))
            << "content type " << int(c.type);
    }
}

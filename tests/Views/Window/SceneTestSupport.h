#pragma once
// The window tests' set-up: a fake scene shown on the display, or the test
// left when there is no 3.3 core context or the window cannot be shown
// (FAIL under CI=true, else GTEST_SKIP), and the scene's screenshots.
#include "GL/GlContext.h"
#include "Views/GL/GlTestSupport.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include <QColor>
#include <QImage>
#include <QPoint>
#include <gtest/gtest.h>
#include <string>

#define LUMO_LEAVE_WITHOUT_GL(reason)                  \
    do {                                               \
        if (GlTestSupport::glRequired())               \
            FAIL() << (reason);                        \
        else                                           \
            GTEST_SKIP() << (reason);                  \
    } while (false)

// Makes `var`, a FakeScene::Scene of the options, and shows it.
#define LUMO_SHOWN_SCENE_OR_SKIP(var, options)                                \
    if (!probeGl33Core(false))                                                \
        LUMO_LEAVE_WITHOUT_GL("no 3.3 core GL context");                      \
    FakeScene::Scene var{options};                                            \
    if (!var.show())                                                          \
        LUMO_LEAVE_WITHOUT_GL("the GL window was not shown and painted")

namespace SceneTest
{
// The colour of a read-back pixel, for comparisons and messages.
inline QRgb pixel(const QImage& image, QPoint at)
{
    return image.valid(at) ? image.pixelColor(at).rgba() : 0u;
}

inline std::string hex(QRgb color)
{
    return QColor::fromRgba(color).name(QColor::HexArgb).toStdString();
}

// Saves the frame as a test screenshot; fails the test when it cannot.
inline void saveShot(const QImage& image, const QString& name)
{
    EXPECT_FALSE(GlTestSupport::saveTestImage(image, name).isEmpty()) << name.toStdString();
}
}

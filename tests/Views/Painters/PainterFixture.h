#pragma once
// The painter tests' fixture: a GL context current for the test (or the
// test left as GlContextFixture leaves it), the painter scene's session,
// the colour entries the test sets restored afterwards, and a fake painter
// parent. The grid is off and the gradient is the built-in one, so that
// every pixel a test checks comes from what it draws.
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorGradientModel.h"
#include "Views/GL/GlTestSupport.h"
#include "Views/Painters/PainterTestSupport.h"
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

namespace PainterScene
{
inline unsigned glError()
{
    return QOpenGLContext::currentContext()->functions()->glGetError();
}

inline bool sameRgb(QRgb a, QRgb b)
{
    return (a & 0xFFFFFFu) == (b & 0xFFFFFFu);
}

class PainterTest : public GlTestSupport::GlContextFixture
{
protected:
    void SetUp() override
    {
        GlContextFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(scene.isValid());
        session = scene.getSession();
        Options::QuillonOptions& options = *session->getOptions();
        options.drawTempered = false;
        options.getColorGradient().loadDefault();
        while (glError() != 0) {
        }
    }

    PainterSession scene;
    ColorTableScope colors;
    FakePainterParent parent;
    FileSession* session = nullptr;
};
}

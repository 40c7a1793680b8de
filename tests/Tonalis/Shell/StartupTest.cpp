/*
 * Checks which default OpenGL surface format is requested for a set of command-line switches, a
 * probe result and the driver's sample limit, and how the ANGLE switch is found in a raw argument
 * array. Both tests run tables of cases through free functions, so no window or OpenGL context is
 * needed. The format rows show an order of precedence: the ANGLE switch decides first, then a
 * failed probe or the legacy switch leaves Qt's defaults, and otherwise a 3.3 core profile with
 * multisampling is wanted.
 */
#include "Startup.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

struct FormatCase
{
    const char* name;
    QStringList arguments;
    bool probeSucceeded;
    // Zero stands for an unknown limit and does not ask for zero samples.
    int maxSamples;
    // Expected request; -1 where Qt's default must stay.
    int major;
    int minor;
    QSurfaceFormat::OpenGLContextProfile profile;
    int samples;
};

const QString program = QStringLiteral("lumoapp");
constexpr auto noProfile = QSurfaceFormat::NoProfile;
constexpr auto core = QSurfaceFormat::CoreProfile;

} // namespace

TEST(StartupTest, SwitchesAndProbeChooseTheDefaultSurfaceFormat)
{
    // A default-constructed format does not depend on a default that was set for the process, so
    // it is a steady measure of what "untouched" means.
    const QSurfaceFormat qtDefault;
    // The sample count is capped at 16 and at a known limit: 4 gives 4, 32 gives 16, and an
    // unknown limit of 0 gives 16.
    const std::vector<FormatCase> cases = {
        {"no switch, probe passed", {program}, true, 16, 3, 3, core, 16},
        {"driver gives fewer samples", {program}, true, 4, 3, 3, core, 4},
        {"more samples than wanted", {program}, true, 32, 3, 3, core, 16},
        {"samples unknown", {program}, true, 0, 3, 3, core, 16},
        {"legacy profile", {program, "/legacyProfile"}, true, 16, qtDefault.majorVersion(),
         qtDefault.minorVersion(), noProfile, -1},
        {"ANGLE", {program, "/ANGLE"}, true, 16, 3, qtDefault.minorVersion(), noProfile, -1},
        {"ANGLE wins over legacy profile", {program, "/legacyProfile", "/ANGLE"}, true, 16, 3,
         qtDefault.minorVersion(), noProfile, -1},
        {"ANGLE after a failed probe", {program, "/ANGLE"}, false, 16, 3, qtDefault.minorVersion(), noProfile, -1},
        {"other case is no switch", {program, "/angle", "/legacyprofile", "/LEGACYPROFILE"}, true, 16, 3, 3, core,
         16},
        {"appended text is no switch", {program, "/ANGLEx", "/legacyProfile2", " /ANGLE"}, true, 16, 3, 3, core, 16},
        {"failed probe, no switch", {program}, false, 16, qtDefault.majorVersion(), qtDefault.minorVersion(),
         noProfile, -1},
        {"failed probe, legacy profile", {program, "/legacyProfile"}, false, 16, qtDefault.majorVersion(),
         qtDefault.minorVersion(), noProfile, -1},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QSurfaceFormat format = chooseDefaultSurfaceFormat(c.arguments, c.probeSucceeded, c.maxSamples);
        EXPECT_EQ(format.majorVersion(), c.major);
        EXPECT_EQ(format.minorVersion(), c.minor);
        EXPECT_EQ(format.profile(), c.profile);
        EXPECT_EQ(format.samples(), c.samples);
        // Rows that expect an untouched format are compared as a whole, which also covers settings
        // without a column. The ANGLE rows ask for major version 3, which is not Qt's default, and
        // so stay out of this check.
        if (c.profile == noProfile && c.major == qtDefault.majorVersion()) {
            EXPECT_EQ(format, qtDefault) << "nothing but Qt's defaults";
        }
    }
}

TEST(StartupTest, AngleSwitchIsFoundInTheRawArgumentsOnlyAsAWholeArgument)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool found;
    };
    const Case cases[] = {
        {{"lumoapp"}, false},
        {{"lumoapp", "/ANGLE"}, true},
        {{"lumoapp", "/safemode", "/ANGLE"}, true},
        {{"lumoapp", "/angle"}, false},
        {{"lumoapp", "/ANGLE2"}, false},
        {{"lumoapp", "/ANGL"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* argument : c.arguments)
            argv.push_back(const_cast<char*>(argument));
        // The array ends in a null pointer, as the one main receives does, but the count passed
        // below leaves that pointer out.
        argv.push_back(nullptr);
        EXPECT_EQ(hasAngleSwitch(int(c.arguments.size()), argv.data()), c.found) << c.arguments.back();
    }
}

#pragma once
#include <functional>
#include <memory>
#include <vector>

class AppEngine;
class LoadableFromXML;
class Profile;
class SettingsSchema;

namespace ProfileProxies {
class AuxWindowLayoutProxy;
class ColorGradientSchemeProxy;
class FontAndColorSchemeProxy;
class InnerWindowLayout;
class RulerLayout;
class SliderLayout;
class SliderSettings;
class TimeZoom;
class ToolbarSchemeProxy;
}

// The profile kinds of registerProfileSections.
namespace ProfileKind {
enum {
    FullSettings = 0,     // the global profile and "UserSettings.tn"
    SliderAndScale = 1,   // "SliderData" and "LinLog"
    SliderLayoutFile = 2, // "DefaultSliderLayout.tn"
    ExportedImage = 3,    // the settings embedded in an exported image
    SchemaWhole = 5       // a settings profile holding the whole settings
};
}

// Binds the live records of the kind in the profile (kinds 0, 1, 2, 3, 5;
// any other kind binds nothing). The records are those of the current
// engine handle and the process-wide tables and preset stores.
void registerProfileSections(Profile& profile, int kind);

// Lets every registered record read its section; a record whose section
// the document lacks (or every record, without a document) reads an empty
// element and so takes its defaults: a preset store then holds its default
// preset.
void readAllRegisteredRecords(Profile& profile);

// The sections through which a settings profile reaches the running
// program: the five made once for the application (time zoom, slider
// settings, slider layout, ruler layout, dock layout) and the four made anew
// for every profile applied or captured (colour map, inner window layout,
// fonts and colours, toolbars).
class ProfileSections
{
public:
    // The sections of the engine handle; the current handle without one.
    explicit ProfileSections(AppEngine* engine = nullptr);
    ~ProfileSections();
    ProfileSections(const ProfileSections&) = delete;
    ProfileSections& operator=(const ProfileSections&) = delete;

    // Makes the program take the settings the profile carries: the whole
    // settings when it includes them, otherwise each included section.
    // rebuildToolbars runs when the profile includes the toolbars (it may
    // be empty before the main window exists). The views are updated once,
    // at the end.
    void applySettingsSchema(SettingsSchema& schema, const std::function<void()>& rebuildToolbars);
    // Fills the profile from the running program, section by section as it
    // includes them; its tag is renewed when the content changed.
    void captureSettingsSchema(SettingsSchema& schema);

    // The four per-profile sections; null before the first profile was
    // applied or captured.
    ProfileProxies::ColorGradientSchemeProxy* getColorGradientProxy() const { return colorGradient.get(); }
    ProfileProxies::ToolbarSchemeProxy* getToolbarProxy() const { return toolbar.get(); }

private:
    // Recreates the four per-profile sections and binds the section of each
    // included bit: into target, or with no target into the schema's own
    // profile (which also records the sections' descriptions).
    void registerSchemaSections(SettingsSchema& schema, Profile* target);

    AppEngine* engine;
    std::unique_ptr<ProfileProxies::TimeZoom> timeZoom;
    std::unique_ptr<ProfileProxies::SliderSettings> sliderSettings;
    std::unique_ptr<ProfileProxies::SliderLayout> sliderLayout;
    std::unique_ptr<ProfileProxies::RulerLayout> rulerLayout;
    std::unique_ptr<ProfileProxies::AuxWindowLayoutProxy> auxWindowLayout;

    std::unique_ptr<ProfileProxies::ColorGradientSchemeProxy> colorGradient;
    std::unique_ptr<ProfileProxies::InnerWindowLayout> innerWindowLayout;
    std::unique_ptr<ProfileProxies::FontAndColorSchemeProxy> fontAndColor;
    std::unique_ptr<ProfileProxies::ToolbarSchemeProxy> toolbar;
    // Per-profile sections replaced by newer ones; a captured profile's
    // registry may still point at them.
    std::vector<std::unique_ptr<LoadableFromXML>> retired;
};

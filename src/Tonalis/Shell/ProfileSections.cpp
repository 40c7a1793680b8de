/*
 * Ties settings profiles to the live settings objects: records of the engine, the options and the
 * schema managers are registered with a profile by address, so that reading it changes the running
 * settings directly. One path registers a fixed set of records by kind, the other single sections
 * by bit number, some through proxy objects. Applying registers into a copy of the schema's
 * profile and reads it; capturing resets the schema's own profile, registers into it and refreshes
 * it from the settings. The proxies must outlive the registries that point to them.
 */
#include "Shell/ProfileSections.h"
#include "Analysis/AnalysisView.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Engine/ProfileProxies.h"
#include "Options/AmbitusData.h"
#include "Options/AuxWindowLayout.h"
#include "Options/DataExportOptions.h"
#include "Options/IPAChartData.h"
#include "Options/ImageExportOptions.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/HotkeyTable.h"
#include "Settings/Profile.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include "Tones/SliderData.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Xml/AdvXMLParser.h"

namespace {

// Prefers the current engine and falls back to getInstance while none is current.
AppEngine& profileEngine()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine ? *engine : AppEngine::getInstance();
}

// The records of the whole settings up to the analysis-view store; the
// full settings add the slider sets, the search terms, the tree states and
// the settings profiles after it.
void registerWholeSettings(Profile& profile, AppEngine& engine)
{
    Options::QuillonOptions& options = engine.getOptions();
    profile.registerRecord(&options);
    profile.registerRecord(&options.windowLayout);
    profile.registerRecord(&options.analyzerData);
    profile.registerRecord(&options.getColorGradient());
    profile.registerRecord(&options.getDisplayType());
    profile.registerRecord(&getColorGradientSchemaManager());
    profile.registerRecord(&getAmbitusSchemaManager());
    profile.registerRecord(&getFontAndColorSchemaManager());
    profile.registerRecord(&getHotkeySchemaManager());
    profile.registerRecord(&getToolbarSchemaManager());
    profile.registerRecord(&FrequencyConverter::instance());
    profile.registerRecord(&engine.getLinLogConverter());
    profile.registerRecord(&engine.getDeviceOptionsManager());
    profile.registerRecord(&engine.getImageExportOptions());
    profile.registerRecord(&engine.getExportDataOptions());
    profile.registerRecord(&engine.getToneGeneratorOptions());
    profile.registerRecord(&getToneGeneratorSchemaManager());
    profile.registerRecord(&getIPAChartSchemaManager());
    // The analysis views carry no default mark: a profile gets them all.
    AnalysisViewSchemaManager& analysisViews = getAnalysisViewSchemaManager();
    analysisViews.writeDefaultPresets = true;
    profile.registerRecord(&analysisViews);
}

} // namespace

// FullSettings is the SchemaWhole set with five more records after it. A kind without a case
// registers nothing.
void registerProfileSections(Profile& profile, int kind)
{
    AppEngine& engine = profileEngine();
    switch (kind) {
    case ProfileKind::FullSettings: {
        registerWholeSettings(profile, engine);
        Options::QuillonOptions& options = engine.getOptions();
        profile.registerRecord(&engine.getDefaultSliderData());
        profile.registerRecord(&engine.getSliderDataCache());
        profile.registerRecord(&options.getSearchHistory());
        profile.registerRecord(&options.getExpansionState());
        profile.registerRecord(&getSettingsSchemaManager());
        break;
    }
    case ProfileKind::SchemaWhole:
        registerWholeSettings(profile, engine);
        break;
    case ProfileKind::SliderAndScale:
        profile.registerRecord(&engine.getDefaultSliderData());
        profile.registerRecord(&engine.getLinLogConverter());
        break;
    case ProfileKind::SliderLayoutFile:
        profile.registerRecord(&engine.getDefaultSliderData());
        break;
    case ProfileKind::ExportedImage: {
        Options::QuillonOptions& options = engine.getOptions();
        profile.registerRecord(&options.windowLayout);
        profile.registerRecord(&options.analyzerData);
        profile.registerRecord(&options.getColorGradient());
        profile.registerRecord(&options.getDisplayType());
        profile.registerRecord(&engine.getDefaultSliderData());
        // An image gets the ambitus data, colours and fonts through their own objects, not through
        // the schema managers that the whole settings register.
        profile.registerRecord(&getActiveAmbitusData());
        profile.registerRecord(&engine.getLinLogConverter());
        profile.registerRecord(&ColorTable::getInstance());
        profile.registerRecord(&FontTable::getInstance());
        break;
    }
    default:
        break;
    }
}

// --- ProfileSections -----------------------------------------------------------

namespace {

// Bit of the whole settings in a profile's included set; the other bits are
// then not looked at.
constexpr int wholeSettingsBit = 6;
constexpr int toolbarBit = 5;
// The update level that redraws everything.
constexpr int32_t fullUpdate = 4;

// The 1 is widened before the shift, so bit numbers above 30 work too. With included 33 (bits 0
// and 5), bit 5 gives 33 & 32 = 32, true, and bit 6 gives 33 & 64 = 0, false.
bool hasBit(const SettingsSchema& schema, int bit)
{
    return (schema.included & (int64_t(1) << bit)) != 0;
}

} // namespace

// Reads in two passes: first the sections the profile has, then each record whose section was not
// found is given the parser's null element, so that it too gets a read call. The guard lives to
// the end of the function and covers both passes.
void readAllRegisteredRecords(Profile& profile)
{
    LocaleGuard guard;
    profile.readRegisteredRecords(true);
    for (const auto& entry : profile.getRegistry()) {
        if (entry.second.record && !profile.isSectionFound(entry.first))
            entry.second.record->read(AdvXMLParser::nullElement);
    }
}

// A null handle selects the engine by profileEngine. The proxies are built from the engine member,
// not the parameter, so the class has to declare engine before them: members are initialised in
// declaration order.
ProfileSections::ProfileSections(AppEngine* engineHandle)
    : engine(engineHandle ? engineHandle : &profileEngine()),
      timeZoom(std::make_unique<ProfileProxies::TimeZoom>(engine)),
      sliderSettings(std::make_unique<ProfileProxies::SliderSettings>(engine)),
      sliderLayout(std::make_unique<ProfileProxies::SliderLayout>(engine)),
      rulerLayout(std::make_unique<ProfileProxies::RulerLayout>(engine)),
      auxWindowLayout(std::make_unique<ProfileProxies::AuxWindowLayoutProxy>(engine))
{
}

// Defaulted here, where the proxy types are complete, as unique_ptr needs in order to delete them.
ProfileSections::~ProfileSections() = default;

// Registers the sections with the target when one is given, else with the schema itself. Four
// proxies are made anew on each call; the others last as long as this object. The first call finds
// the four pointers null and retires nothing, each later one retires four, so after three calls
// eight are kept.
void ProfileSections::registerSchemaSections(SettingsSchema& schema, Profile* target)
{
    Options::QuillonOptions& options = engine->getOptions();
    // A profile captured earlier may still hold the previous sections in its
    // registry: they are kept alive, never left dangling.
    if (colorGradient) retired.push_back(std::move(colorGradient));
    if (innerWindowLayout) retired.push_back(std::move(innerWindowLayout));
    if (fontAndColor) retired.push_back(std::move(fontAndColor));
    if (toolbar) retired.push_back(std::move(toolbar));
    colorGradient = std::make_unique<ProfileProxies::ColorGradientSchemeProxy>(&getColorGradientSchemaManager(),
                                                                               &options.getColorGradient());
    innerWindowLayout = std::make_unique<ProfileProxies::InnerWindowLayout>(&options);
    fontAndColor = std::make_unique<ProfileProxies::FontAndColorSchemeProxy>(&getFontAndColorSchemaManager(), &options);
    toolbar = std::make_unique<ProfileProxies::ToolbarSchemeProxy>(&getToolbarSchemaManager());

    struct Section { int bit; LoadableFromXML* record; };
    // The bit numbers are those of the schema's included set and have to stay in step with it. Bit
    // 6 has no row because applySettingsSchema and captureSettingsSchema handle it before coming
    // here. Each row is handed over with its bit; whether included holds that bit is not tested
    // here.
    const Section sections[] = {
        {0, &engine->getLinLogConverter()},
        {1, timeZoom.get()},
        {2, &options.getDisplayType()},
        {3, innerWindowLayout.get()},
        {4, colorGradient.get()},
        {5, toolbar.get()},
        {7, fontAndColor.get()},
        {9, sliderSettings.get()},
        {10, sliderLayout.get()},
        {11, rulerLayout.get()},
        {12, &options.analyzerData},
        {15, auxWindowLayout.get()},
    };
    for (const Section& section : sections) {
        if (target)
            schema.registerSectionInto(section.bit, section.record, target);
        else
            schema.registerSection(section.bit, section.record);
    }
}

// Updates are suspended while the records are read one after another, so the full update is
// requested once, after all of them have their new values. The order matters: register, read, then
// rebuild the tool bars, which would otherwise be built from the old toolbar settings.
void ProfileSections::applySettingsSchema(SettingsSchema& schema, const std::function<void()>& rebuildToolbars)
{
    engine->setUpdatesSuspended(true);
    // Registering into a copy keeps the live records out of the schema's own registry.
    Profile copy(schema.profile, true);
    if (hasBit(schema, wholeSettingsBit))
        registerProfileSections(copy, ProfileKind::SchemaWhole);
    else
        registerSchemaSections(schema, &copy);
    readAllRegisteredRecords(copy);
    if (hasBit(schema, toolbarBit) && rebuildToolbars) rebuildToolbars();
    engine->requestUpdate(fullUpdate);
    engine->setUpdatesSuspended(false);
}

// The reverse of applySettingsSchema: the schema takes on the current settings. Its old text has
// to be written out before resetProfile, since refreshFromSettings is given it afterwards. Here
// the schema's own profile receives the records, so its registry goes on pointing to this object's
// proxies after the call; this is why registerSchemaSections retires them instead of deleting
// them.
void ProfileSections::captureSettingsSchema(SettingsSchema& schema)
{
    QString previousText;
    schema.writeToText(previousText, false, nullptr);
    schema.resetProfile();
    if (hasBit(schema, wholeSettingsBit))
        registerProfileSections(schema.profile, ProfileKind::SchemaWhole);
    else
        registerSchemaSections(schema, nullptr);
    schema.refreshFromSettings(&previousText);
}

/*
 * Gathers one default-built instance of each settings record in a single struct and hands them to
 * a Profile in one call. The Profile gets pointers into the struct, so the struct has to stay
 * alive and in place for as long as the Profile uses them.
 */
#pragma once
// The settings records of the program, each with its defaults, for the
// profile fuzz target and the seeds made for it.
#include "Markers/FileMarker.h"
#include "Options/AmbitusData.h"
#include "Options/AuxWindowLayout.h"
#include "Options/DataExportOptions.h"
#include "Options/ImageExportOptions.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/HotkeyTable.h"
#include "Settings/Profile.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include <initializer_list>

// Every record a settings file of the program holds, with its defaults.
struct SettingsRecords
{
    Options::QuillonOptions options{false};
    FontTable::FontTableInstance fonts;
    ColorTable::ColorTableInstance colors{false, false};
    HotkeyTable::HotkeyTableInstance hotkeys;
    ToolbarTable::ToolbarTableInstance toolbars;
    Options::AmbitusData ambitus;
    Options::ExportDataOptions dataExport;
    Options::ImageExportOptions imageExport;
    FileMarkerData markers;
    // Takes the address of markers and so stands after it: members are built in the order of
    // declaration. It is not itself in the list of registerAll.
    FileMarkerDBXMLContent markerHeader{&markers};
    SettingsSchemaManager profiles;
    HotkeySchemaManager hotkeySchemes;
    ToolbarSchemaManager toolbarSchemes;
    FontAndColorSchemaManager colorSchemes;
    ColorGradientManager gradients;

    void registerAll(Profile& profile)
    {
        // Several entries are parts of options and are listed on their own beside it. A record
        // added to the struct is registered only once it is named here too.
        for (LoadableFromXML* record : std::initializer_list<LoadableFromXML*>{
                 &options, &options.analyzerData, &options.windowLayout, &options.getDisplayType(),
                 &options.getColorGradient(), &options.getExpansionState(), &options.getSearchHistory(),
                 &options.getAuxWindowLayout(), &fonts, &colors, &hotkeys, &toolbars, &ambitus, &dataExport,
                 &imageExport, &markers, &profiles, &hotkeySchemes, &toolbarSchemes, &colorSchemes, &gradients})
            profile.registerRecord(record);
    }
};

#pragma once

// The options sheet's pictures, drawn by the build (make_option_icons.py)
// and compiled into the library as the bundle "OptionIcons":
//  - ":/res/icohd_<name>_512@2x.png" and the highlighted
//    ":/res/icohd_<name>_512_h@2x.png", 64 x 64, for the twelve page icon
//    names (record_opt ... advanced_settings);
//  - ":/res/analysisView@2x.png", the analysis panel's sort buttons: columns
//    0-326 sort by intensity, 327-653 sort by frequency;
//  - ":/res/custom-color.png", the "Custom Color" entry's colour wheel;
//  - ":/res/spectrum_<style>@2x.png", 128 x 128, the analyzer view's five
//    spectrum-type buttons.
// A static library's resources must be registered by name before their
// first use: every user calls this first (later calls do nothing).
//
// GUI thread only.
void registerOptionIcons();

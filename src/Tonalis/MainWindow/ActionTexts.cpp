/*
 * Holds the English source texts of the main window's commands and menus and puts their
 * translations on QAction and QMenu objects. Constant tables keep the texts by position, and
 * bounds-checked accessors hand out either the source text or its translation. The apply functions
 * walk the same tables and ask caller-supplied lookups for the object that belongs to each number,
 * so nothing here owns or stores a widget. No translated string is cached: a text is looked up
 * when asked for, which means the apply functions must run again after the translators change.
 * statusBarPart cuts a finished status tip down to its first line.
 */
#include "MainWindow/ActionTexts.h"
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QtGlobal>
#include <iterator>

namespace {

// Texts and status tips by command id; the position is the id. "\n" in a
// status tip separates what the status bar shows from the short name.
const ActionTexts::Source actionSources[] = {
    /*   0 ID_FILE_NEW */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&New"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Create a new document\nNew")},
    /*   1 ID_FILE_OPEN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Open..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open an existing document\nOpen")},
    /*   2 ID_FILE_SAVE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Save"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save the active document\nSave")},
    /*   3 ID_FILE_SAVE_AS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Save &as..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save the active document with a new name\nSave As")},
    /*   4 ID_FILE_SAVEALL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Save a&ll"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save all modified files\nSave all")},
    /*   5 ID_FILE_CLOSE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Close"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Close the active document\nClose")},
    /*   6 ID_FILE_FILEINFO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Loaded File &Info..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show information about the current file\nLoaded File Info")},
    /*   7 ID_FILE_SAVESCREENSHOT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Export Sc&reenshot"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save a screenshot\nExport Screenshot")},
    /*   8 ID_FILE_EXPORTDATA */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Export &Data"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Export selected analysis output to spreadsheet file.")},
    /*   9 ID_FILE_MRU_FILE */
    {nullptr, nullptr},
    /*  10 ID_APP_EXIT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "E&xit"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Quit the application; prompts to save documents\nExit")},
    /*  11 ID_EDIT_UNDO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Undo"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Undo the last action\nUndo")},
    /*  12 ID_EDIT_REDO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Redo"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Redo the previously undone action\nRedo")},
    /*  13 ID_EDIT_CUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Cu&t"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Cut the selection and put it on the Clipboard\nCut")},
    /*  14 ID_EDIT_COPY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Copy"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Copy the selection and put it on the Clipboard\nCopy")},
    /*  15 ID_EDIT_PASTE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Paste"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Insert Clipboard contents\nPaste")},
    /*  16 ID_EDIT_CLEAR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Delete"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Erase the selection\nErase")},
    /*  17 ID_EDIT_CROPTOSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Crop to selection"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Crop recording to current selection\nCrop")},
    /*  18 ID_EDIT_SELECT_ALL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Select A&ll"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Select the entire document\nSelect All")},
    /*  19 ID_SELECTVISIBLERANGE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Select &Visible Range"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Select time range that is currently visible\nSelect visible range")},
    /*  20 ID_EDIT_SETSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Set selection..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open a dialog to enter exact times for the start and end of the selection.\nSet selection")},
    /*  21 ID_TOOLS_CLEARSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Reset select&ion"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Remove the highlighting of the current selection, so that nothing is selected.\nReset Selection")},
    /*  22 ID_EDIT_LOCKSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Loc&k selection"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, a single-click won't reset the current selection.\nLock selection")},
    /*  23 ID_EDIT_FADEIN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Fade in"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Fade in the current selection")},
    /*  24 ID_EDIT_FADEOUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Fade &out"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Fade out the current selection")},
    /*  25 ID_EDIT_NORMALIZEVOLUME */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Normalize volume..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Normalize volume of the current selection or entire file.\nNormalize volume")},
    /*  26 ID_EDIT_REPLACEWITHSILENCE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Replace &with silence"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Replace the selection with silence.\nReplace with silence")},
    /*  27 ID_EDIT_INSERTSILENCE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Ins&ert silence..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Insert silence at the current cursor location.\nInsert silence")},
    /*  28 ID_EDIT_GENERATESOUND */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Generate sound..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Generate synthetic tone or sound.")},
    /*  29 ID_TOOLS_ZOOMIN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom &In"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom in and center around the current cursor position\nZoom in")},
    /*  30 ID_TOOLS_ZOOMOUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom &Out"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom out and center at current cursor position\nZoom out")},
    /*  31 ID_TOOLS_ZOOMTOSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom to Fit &Selection"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom to fit the current selection into one screen\nZoom to fit selection")},
    /*  32 ID_VIEW_ZOOMOUTFULLY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom out full&y"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom out fully to fit the entire recording in one screen\nZoom out fully")},
    /*  33 ID_VIEW_TIMERULER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Time&line"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Timeline View\nToggle Timeline")},
    /*  34 ID_VIEW_WAVEVIEW */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Waveform"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Waveform View\nToggle Waveform")},
    /*  35 ID_VIEW_VIDEO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Video"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Video Window\nToggle Video Window")},
    /*  36 ID_VIEW_PIANO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Piano"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Piano View\nToggle Piano")},
    /*  37 ID_VIEW_AMBITUSVIEW */
    {QT_TRANSLATE_NOOP("MainWindowBase", "S&taff View"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Staff View\nToggle Staff View")},
    /*  38 ID_VIEW_STATUSBAR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Status &Bar"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /*  39 ID_VIEW_SHORTTERMAUDIO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Short Term Audio / &EGG"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Short Term Audio and EGG Window\nToggle Short Term Audio / EGG")},
    /*  40 ID_VIEW_EGG_HISTORY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "EGG &History"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the EGG history as Contact Quotient and Wavegram\nToggle EGG History")},
    /*  41 ID_VIEW_MARKERLIST */
    {QT_TRANSLATE_NOOP("MainWindowBase", "File / &Marker List"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Marker List\nMarker List")},
    /*  42 ID_VIEW_VOWELCHART */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Vowel &Chart"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the vowel chart\nToggle vowel chart")},
    /*  43 ID_VIEW_ANALYSIS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Analysis"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /*  44 ID_VIEW_FREQUENCYSCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Frequency Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Frequency Scale\nToggle Frequency Scale")},
    /*  45 ID_VIEW_INTENSITYSCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Spectrum Intensity Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Spectrum Intensity Scale\nToggle Spectrum Intensity Scale")},
    /*  46 ID_VIEW_FREQVIEWSCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Spectrogram Time Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Spectrogram Time Scale\nToggle Spectrogram Time Scale")},
    /*  47 ID_VIEW_TIMELINETIMESCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Timeline Time Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Timeline Time Scale\nToggle Timeline Time Scale")},
    /*  48 ID_VIEW_WAVEVIEWSCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Waveform Time Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Waveform Time Scale\nToggle Waveform Time Scale")},
    /*  49 ID_VIEW_EGGHISTORYTIMESCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "EGG History Time Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the EGG History Time Scale\nToggle EGG History Time Scale")},
    /*  50 ID_DISPLAYSTAFFLINESANDCLEF */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display staff lines and clef"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, display the musical staff lines and the clef on the Staff View\nDisplay staff lines and clef")},
    /*  51 ID_RULER_ADD */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Add frequency r&uler"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add a new ruler (a visual guide to mark a frequency)")},
    /*  52 ID_FREQSCALE_DELETEALLRULERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Delete all rulers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete all rulers")},
    /*  53 ID_VIEW_FULLSCREEN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Full screen"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Switch to full screen mode\nFull screen")},
    /*  54 ID_VIEW_RESETWINDOWLAYOUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Reset Window Layout"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Restore Window Layout to default settings to make all views visible\nReset Window Layout")},
    /*  55 ID_FILTER_ADD_FILTER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Add &new frequency filter"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add new frequency filter")},
    /*  56 ID_FILTER_DELETEALL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Delete all frequency filters"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete all frequency filters")},
    /*  57 ID_FILTER_FILTERPLAYBACK */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Enable real time filter &preview"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Preview the filter effect in real time")},
    /*  58 ID_FILTER_APPLYFILTERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Apply filters permanently"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Apply filters to current selection or entire file")},
    /*  59 ID_FILTER_ISINCLUSIVE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Keep only filtered frequencies (+)"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Keep only the frequencies in the filtered ranges and mute everything else")},
    /*  60 ID_FILTER_ISEXCLUSIVE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Mute filtered frequencies (-)"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Mute the frequencies in the filtered ranges and keep everything else")},
    /*  61 ID_FILTER_SHAPE_RECTANGLES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Use &rectangular filters"),
     QT_TRANSLATE_NOOP("MainWindowBase", "The filter curve will be rectangular, with the edges defined by the boundaries of the filter frame.")},
    /*  62 ID_FILTER_SHAPE_FORMANTS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Use &formant filters"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Use bandwidth filters, with the peak defined by the center of the frame, and the bandwidth by the width of the frame.")},
    /*  63 ID_FILTER_SHOWRESPONSECURVE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show filter response &curve on Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /*  64 ID_MARKER_ADD */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Add marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add new marker at current selection or cursor position\nAdd new marker")},
    /*  65 ID_MARKER_THUMB_UP */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Add thumb &up marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add a thumb up marker\nAdd thumb up marker")},
    /*  66 ID_MARKER_THUMB_DOWN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Add thumb &down marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add a thumb down marker\nAdd thumb down marker")},
    /*  67 ID_MARKER_PREVIOUS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Jump to &previous marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Set cursor to the beginning of the previous marker\nJump to previous marker")},
    /*  68 ID_MARKER_NEXT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Jump to &next marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Set cursor to the beginning of the next marker\nJump to next marker")},
    /*  69 ID_MARKERS_ZOOMTOCURRENTMARKER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Zoom to current marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom the visible range to fit the current marker")},
    /*  70 ID_MARKERTYPE_AUTO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show au&to markers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide automatic recording markers\nShow auto markers")},
    /*  71 ID_MARKERTYPE_POINT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show p&oint markers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide point markers\nShow point markers")},
    /*  72 ID_MARKERTYPE_RANGE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show &range markers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide ranged markers\nShow range markers")},
    /*  73 ID_MARKERS_SHOWALLMARKERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show a&ll markers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show markers of all types\nShow all markers")},
    /*  74 ID_MARKERS_SHOWMARKERSONSPECTROGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show markers on spectrogram"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, markers will be shown on top of spectrogram")},
    /*  75 ID_MARKERS_SHOWMARKERSONTIMELINE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show markers on timeline"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, markers will be shown on the timeline")},
    /*  76 ID_MARKERS_MERGE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Merge selected markers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Merge the selected markers\nMerge selected markers")},
    /*  77 ID_MARKER_DELETE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "D&elete marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete selected marker(s), but not the associated audio data\nDelete marker")},
    /*  78 ID_MARKERS_IMPORTFOLDERSTRUCTURE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Import folder structure"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add all media files in a folder and its subfolders to the search index\nImport folder")},
    /*  79 ID_MARKERS_EXPORTMARKERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "E&xport markers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Export all markers from this recording to a text file.\nExport markers")},
    /*  80 ID_VIEW_MARKERLIST_TWO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show &File / Marker List"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /*  81 ID_TOOLS_STARTTONEGENERATOR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Play selected tones"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Start playing all tones that have been selected with Ctrl-Click\nStart playing selected tones")},
    /*  82 ID_TOOLS_STOPTONEGENERATOR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Stop playing tones"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Stop playing selected tones\nStop playing selected tones")},
    /*  83 ID_TOOLS_DESELECTALLTONES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Deselect all tones"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Deselect all tones on the piano keyboard and on the overtone sliders.\nDeselect all tones.")},
    /*  84 ID_SLIDERS_SHOWSLIDERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show sliders"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, show sliders on the screen.\nShow sliders")},
    /*  85 ID_TOOLBAR_FIXSLIDERSONSCREEN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Fix note sliders on screen"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Fix sliders on screen. If this is not checked, sliders are fixed to a specific time of the recording\nFix Sliders on Screen")},
    /*  86 ID_USE_TRANSCRIBE_TOOL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Use Note &Transcription Tool"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Use Note Transcription Tool\nTranscribe notes")},
    /*  87 ID_INSERTNOTESLIDER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Insert &note slider at selection"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Create a new note slider at the current cursor position or selection\nInsert note slider")},
    /*  88 ID_TOOLS_DELETENOTESLIDER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "D&elete selected note sliders"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete the current selected note sliders\nDelete note slider")},
    /*  89 ID_TOOLS_SPACESLIDERSEVENLYACROSSSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Space sliders e&venly across selection"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Adjust the selected note sliders to all have the same width\nSpace evenly")},
    /*  90 ID_SLIDERS_SORTASCENDING */
    {QT_TRANSLATE_NOOP("MainWindowBase", "S&ort sliders by pitch"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Sort the selected sliders by their pitch")},
    /*  91 ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Swap &undertone with fundamental"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If the slider has undertones, change the slider so that the lowest undertone becomes the new fundamental")},
    /*  92 ID_FILE_LOADSLIDERLAYOUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Load note slider layout"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Load Slider Layout file\nLoad Slider Layout")},
    /*  93 ID_FILE_SAVESLIDERLAYOUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "S&ave note slider layout"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save current layout of the overtone sliders\nSave Slider Layout")},
    /*  94 ID_FILE_EXPORTNOTESLIDERSASMIDI */
    {QT_TRANSLATE_NOOP("MainWindowBase", "E&xport note sliders as MIDI"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Export note sliders as a MIDI file")},
    /*  95 ID_TOOLS_REWIND_TO_START */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Re&wind to start"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Move the displayed range to the start of the current selection or recording.\nRewind to start")},
    /*  96 ID_TOOLS_PLAY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Play"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Start playback of the current recording\nPlay")},
    /*  97 ID_TOOLS_STOPANALYZER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Stop"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Stop recording and playback\nStop")},
    /*  98 ID_TOOLS_STARTANALYZER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Record"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Start recording and analyzing\nRecord")},
    /*  99 ID_TOOLS_FORWARD_TO_END */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Forward to end"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Move the displayed range to the end of the current selection or recording.\nForward to end")},
    /* 100 ID_TOOLS_LOOPSELECTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Loop playback"),
     QT_TRANSLATE_NOOP("MainWindowBase", "During playback, repeat the current selection or file in a loop\nLoop playback")},
    /* 101 ID_REPLAYLASTTAKE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Repla&y last take"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Replay the last recorded segment")},
    /* 102 ID_TOOLS_SAVEPROFILES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Save profile..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save application settings to a Profile")},
    /* 103 ID_TOOLS_MANAGEPROFILES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Manage profiles..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open the Profile Manager")},
    /* 104 ID_TOOLS_OPTIONS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Options..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open the Options Dialog\nOptions")},
    /* 105 ID_WINDOW_TILEHORIZONTALLY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Tile horizontally"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Arrange windows horizontally\nTile horizontally")},
    /* 106 ID_WINDOW_TILEVERTICALLY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Tile &vertically"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Arrange windows vertically\nTile vertically")},
    /* 107 ID_WINDOW_TILING_OFF */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Maximize current window"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Turn off tiling and maximize the current window\nNo Tiling")},
    /* 108 ID_WINDOW_MOVETABTOOTHERPANE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "M&ove tab to other pane"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 109 ID_WINDOW_NEWWINDOWOFCURRENTFILE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Store contents in second window"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Create new window for current selection to compare different sections of the same file\nNew window of current selection")},
    /* 110 ID_WINDOW_CLOSE_ALL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Close all"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Close all files\nClose all files")},
    /* 111 ID_WINDOW_CLOSEALLBUTACTIVE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Close a&ll but active"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Close all files except the active one\nClose all but active")},
    /* 112 ID_HELP_FINDER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Help Topics"),
     QT_TRANSLATE_NOOP("MainWindowBase", "List Help topics\nHelp Topics")},
    /* 113 ID_HELP_SHOW_QUICKSTART */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show &Quickstart Tutorial"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open the Quickstart Tutorial in the online help viewer.\nShow Quickstart Tutorial")},
    /* 114 ID_HELP_SHOW_WELCOME_DIALOG */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Select &Window Layout"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Switch between the Modern and Classic Larkspire Window Layouts.")},
    /* 115 ID_HELP_OPENSAMPLEFILES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Open sample file..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open a sample file to follow a tutorial")},
    /* 116 ID_HELP_SENDSUPPORTREQUEST */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Send &feedback..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Send an email to Brannock Software with the logfiles of the latest program run attached\nSend support request")},
    /* 117 ID_HELP_SUPPORT_WEBSITE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Technical &Support Website"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Visit our website for technical support.")},
    /* 118 (no name) */
    {nullptr, nullptr},
    /* 119 ID_HELP_CHECKFORNEWVERSION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Check for new version..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Check if a new version is available\nCheck new version")},
    /* 120 ID_APP_ABOUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&About Tonalis"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display program information, version number and copyright\nAbout")},
    /* 121 ID_SNAPOPTIONS_SNAPTOMUSICNOTES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Snap to music notes"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Snap to the frequencies of the keys on the piano.")},
    /* 122 ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Snap to spectral peaks"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Snap to the nearest peak in the spectrum of the actual recording.")},
    /* 123 ID_DISPLAY_SPECTROGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Spectrogram"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the spectrogram in the primary analyzer view.\nDisplay spectrogram")},
    /* 124 ID_DISPLAY_PITCH */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Pitch"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display pitch line in the primary analyzer view.\nDisplay pitch line")},
    /* 125 ID_DISPLAY_SPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the spectrum for the current cursor position")},
    /* 126 ID_DISPLAY_AVERAGESPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Average Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the long term average spectrum (LTAS) for the current selection")},
    /* 127 ID_DISPLAY_PITCH_ON_SPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Pitch On Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the fundamental pitch")},
    /* 128 ID_TOOLBAR_SCALELINEAR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Linear Frequency Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Use the linear scale for frequencies and notes. All harmonics will have the same distance to each other.\nLinear Frequency Scale")},
    /* 129 ID_TOOLBAR_SCALELOG */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Log Frequency Scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Use the log scale for frequencies and notes. All keys on the piano will have the same size.\nLog Frequency Scale")},
    /* 130 ID_SCALEVERTICAL_SPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Vertical Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the piano keyboard vertically. Frequency range is from bottom to top, and time is from left to right.\nVertical Piano")},
    /* 131 ID_SCALEHORIZONTAL_SPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Horizontal Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the piano keyboard horizontally. Frequency range is from left to right, and time is from top to bottom.\nHorizontal Piano")},
    /* 132 ID_SCALEVERTICAL_SPECTROGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Vertical Spectrogram"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the piano keyboard vertically. Frequency range is from bottom to top, and time is from left to right.\nVertical Piano")},
    /* 133 ID_SCALEHORIZONTAL_SPECTROGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Horizontal Spectrogram"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the piano keyboard horizontally. Frequency range is from left to right, and time is from top to bottom.\nHorizontal Piano")},
    /* 134 ID_TOOLBAR_SHOW_NOTENAME */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Note Name"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the nearest tempered tone to a slider, and the difference in cent.\nDisplay note name")},
    /* 135 ID_TOOLBAR_SHOW_FREQUENCY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Frequency"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display the frequency of a slider in hertz.\nDisplay frequency")},
    /* 136 ID_USESHARPACCIDENTAL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Use Sharp Accidental"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, use the sharp (#) accident symbol. Otherwise, use the flat symbol.\nToggle sharp or flat accidental")},
    /* 137 ID_TOOLBAR_DRAW_TRANSPARENT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Draw Transparent"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Make overtone sliders transparent, so that the area underneath shines through.\nTransparent sliders")},
    /* 138 ID_TOOLBAR_DRAWTEMPERED */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Draw Tempered"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display lines that correspond to each piano tone.\nDraw piano note lines")},
    /* 139 ID_TOOLBAR_ANALYZER_SPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Toggle Short-term view"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Short-term view, which contains the Spectrum.\nToggle Short-term view")},
    /* 140 IDC_SPECTRUM_POINTS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Points"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Points")},
    /* 141 IDC_SPECTRUM_LINES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Lines"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Lines")},
    /* 142 IDC_SPECTRUM_MONOCHROME */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Monochrome Area"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Monochrome Area")},
    /* 143 IDC_SPECTRUM_COLORED */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Colored Area"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Colored Area")},
    /* 144 IDC_SPECTRUM_STACKED */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Stacked Colors"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Stacked Colors")},
    /* 145 ID_TOOLBAR_SNAPTOTEMPERED */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Toggle Slider Snapping"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If set, sliders can only be moved to the nearest spectral peak or piano note. Click on the arrow to choose the snap target.\nToggle Slider Snapping")},
    /* 146 ID_TOOLBAR_ANALYZER_SPECTROGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Toggle Long-term view"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show or hide the Long-term view, which contains the Spectrogram.\nToggle Long-term view")},
    /* 147 ID_MDI_NEW_HORZ_TAB_GROUP */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Create a new horizontal tab group"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Create a new horizontal tab group")},
    /* 148 ID_MDI_NEW_VERT_GROUP */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Create a new vertical tab group"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Create a new vertical tab group")},
    /* 149 ID_MARKER_ADDANDEDIT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Add and edit new marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add new marker and activate the edit window\nAdd and edit new marker")},
    /* 150 ID_MARKERS_SEARCH */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Search"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Search markers\nSearch")},
    /* 151 ID_ZOOMIN_CURRENT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom in current view"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom in current view or scale\nZoom in")},
    /* 152 ID_ZOOMOUT_CURRENT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom out current view"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Zoom out current view or scale\nZoom out")},
    /* 153 ID_OPTIONS_AUDIO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Audio Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 154 ID_OPTIONS_DEVICE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Device Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open the Device Options Dialog")},
    /* 155 ID_OPTIONS_ANALYZER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Analyzer Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 156 ID_OPTIONS_ANALYZERVIEW */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Analyzer View Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 157 ID_OPTIONS_COLORMAP */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Colormap Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 158 ID_OPTIONS_SCALE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Scale Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 159 ID_OPTIONS_SLIDERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Slider Options"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 160 ID_EDIT_REINSERTSILENCE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Reinsert Silence"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 161 ID_TOOLS_CENTER_ON_RETICULE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Center on reticule"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 162 ID_TOGGLE_LANGUAGE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Toggle Language"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Switch to the next available language\nToggle language")},
    /* 163 ID_FILE_SAVEDATAPOINT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Save Data Point"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Save harmonic intensities at current cursor location to selected csv file")},
    /* 164 ID_MARKER_INSERTRANGEMARKER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Insert Range Marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 165 ID_MARKER_SEARCH */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Marker Search"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Search markers\nSearch markers")},
    /* 166 ID_MARKER_EDITCURRENT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Edit Current Marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Edit the text of the current marker")},
    /* 167 ID_MARKER_EDITFILEDESCRIPTION */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Edit Marker File Description"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 168 ID_MARKERS_ZOOMTOPREVIOUSMARKER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom to Previous Marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Highlight the previous marker and zoom to its range.\nZoom to previous marker")},
    /* 169 ID_MARKERS_ZOOMTONEXTMARKER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Zoom to Next Marker"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Highlight the next marker and zoom to its range.\nZoom to next marker")},
    /* 170 ID_MARKER_ACTIVATEMARKER1 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 1"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 171 ID_MARKER_ACTIVATEMARKER2 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 2"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 172 ID_MARKER_ACTIVATEMARKER3 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 3"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 173 ID_MARKER_ACTIVATEMARKER4 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 4"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 174 ID_MARKER_ACTIVATEMARKER5 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 5"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 175 ID_MARKER_ACTIVATEMARKER6 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 6"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 176 ID_MARKER_ACTIVATEMARKER7 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 7"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 177 ID_MARKER_ACTIVATEMARKER8 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 8"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 178 ID_MARKER_ACTIVATEMARKER9 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 9"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 179 ID_MARKER_ACTIVATEMARKER10 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Activate Marker 10"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 180 ID_TOOLS_REWIND_PAGE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Rewind Page"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 181 ID_TOOLS_REWIND */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Rewind"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Rewind\nRewind")},
    /* 182 ID_TOOLS_FORWARD */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Forward"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Forward\nForward")},
    /* 183 ID_TOOLS_FORWARD_PAGE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Forward Page"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 184 ID_TOOLS_REWIND_START_OF_FILE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Go to start of file"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Move the cursor to the start of the file (even if there is a selection).\nGo to start of file")},
    /* 185 ID_TOOLS_FORWARD_END_OF_FILE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Go to end of file"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Move the cursor to the end of file (even if there is a selection).\nGo to end of file")},
    /* 186 ID_VOLUME_INCREASEINPUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Volume Increase Input"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 187 ID_VOLUME_DECREASEINPUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Volume Decrease Input"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 188 ID_VOLUME_INCREASEOUTPUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Volume Increase Output"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 189 ID_VOLUME_DECREASEOUTPUT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Volume Decrease Output"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 190 ID_NORMALIZESPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Toggle Normalize Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Toggle between normalized and unnormalized spectrum display\nNormalize Spectrum")},
    /* 191 ID_DISPLAY_ANALYZER_OFF */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Analyzer Off"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 192 ID_DISPLAY_SHOWONLYSPECTROGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Only Spectrogram"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display only the Spectrogram\nDisplay Spectrogram")},
    /* 193 ID_DISPLAY_SHOWONLYSPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Only Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display only the Spectrum\nDisplay Spectrum")},
    /* 194 ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Show Spectrogram Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 195 ID_PROFILES_PROFILE00 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile00"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 196 ID_PROFILES_PROFILE01 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile01"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 197 ID_PROFILES_PROFILE02 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile02"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 198 ID_PROFILES_PROFILE03 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile03"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 199 ID_PROFILES_PROFILE04 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile04"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 200 ID_PROFILES_PROFILE05 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile05"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 201 ID_PROFILES_PROFILE06 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile06"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 202 ID_PROFILES_PROFILE07 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile07"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 203 ID_PROFILES_PROFILE08 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile08"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 204 ID_PROFILES_PROFILE09 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile09"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 205 ID_PROFILES_PROFILE10 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile10"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 206 ID_PROFILES_PROFILE11 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile11"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 207 ID_PROFILES_PROFILE12 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile12"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 208 ID_PROFILES_PROFILE13 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile13"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 209 ID_PROFILES_PROFILE14 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile14"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 210 ID_PROFILES_PROFILE15 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile15"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 211 ID_PROFILES_PROFILE16 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile16"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 212 ID_PROFILES_PROFILE17 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile17"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 213 ID_PROFILES_PROFILE18 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile18"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 214 ID_PROFILES_PROFILE19 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile19"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 215 ID_PROFILES_PROFILE20 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile20"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 216 ID_PROFILES_PROFILE21 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile21"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 217 ID_PROFILES_PROFILE22 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile22"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 218 ID_PROFILES_PROFILE23 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile23"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 219 ID_PROFILES_PROFILE24 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile24"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 220 ID_PROFILES_PROFILE25 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile25"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 221 ID_PROFILES_PROFILE26 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile26"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 222 ID_PROFILES_PROFILE27 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile27"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 223 ID_PROFILES_PROFILE28 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile28"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 224 ID_PROFILES_PROFILE29 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile29"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 225 ID_PROFILES_PROFILE30 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile30"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 226 ID_PROFILES_PROFILE31 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile31"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 227 ID_PROFILES_PROFILE32 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile32"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 228 ID_PROFILES_PROFILE33 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile33"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 229 ID_PROFILES_PROFILE34 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile34"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 230 ID_PROFILES_PROFILE35 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile35"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 231 ID_PROFILES_PROFILE36 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile36"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 232 ID_PROFILES_PROFILE37 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile37"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 233 ID_PROFILES_PROFILE38 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile38"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 234 ID_PROFILES_PROFILE39 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile39"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 235 ID_PROFILES_PROFILE40 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile40"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 236 ID_PROFILES_PROFILE41 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile41"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 237 ID_PROFILES_PROFILE42 */
    {QT_TRANSLATE_NOOP("MainWindowBase", "SelectProfile42"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 238 ID_TOOLS_USE_VIDEO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Use Video"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Toggle video recording.\nUse video")},
    /* 239 ID_SOUNDGENERATOR_STARTPLAYBACK */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Play Sound Generator"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Start playback of the sound generator with the selected profile.")},
    /* 240 ID_SOUNDGENERATOR_STOP */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Stop"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Stop sound generator playback.")},
    /* 241 ID_SOUNDGENERATOR_RECORD */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Record Tone Generator"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Start recording from the tone generator (which includes the piano, overtone sliders, and the vowel chart).")},
    /* 242 ID_VOWELCHART_ADDNODES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Add Resonance Path Nodes"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Add Resonance Path Nodes\nAdd Resonance Path Nodes")},
    /* 243 ID_VOWELCHART_DELETENODE */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Delete Resonance Path Node"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete Resonance Path Node\nDelete Resonance Path Node")},
    /* 244 ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Normalize Spectrum"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Normalize spectrum to the loudest intensity")},
    /* 245 ID_SPECTRUMCONTEXT_WRITEPITCHINFO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Write Pitch Info"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 246 ID_SPECTRUMCONTEXT_WRITECURSORINFO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Write Cursor Info"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 247 ID_SPECTRUMCONTEXT_SHOWNOTENAME */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Note name"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show the note name of the current pitch")},
    /* 248 ID_SPECTRUMCONTEXT_SHOWCURRENTFREQUENCY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Frequency"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show the frequency of the current pitch")},
    /* 249 ID_SPECTRUMCONTEXT_SHOWCURRENTINTENSITY */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Intensity"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Show the intensity in dB at the cursor position")},
    /* 250 ID_VIEW_SPECTRUM_PIANO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Piano"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 251 ID_VIEW_SPECTRUM_AMBITUSVIEW */
    {QT_TRANSLATE_NOOP("MainWindowBase", "S&taff View"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 252 ID_REPEATALLOCTAVES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Repeat all octaves"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, the note ranges will be shown for all octaves.\nRepeat all octaves")},
    /* 253 ID_EDITFUNDAMENTALRANGESCHEME */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Edit fundamental ranges"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Edit this fundamental range profile\nEdit ranges")},
    /* 254 ID_VERTICALSCALETEXT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Use vertical scale labels"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, the text on this scale will be vertical to save screen space.\nVertical scale text")},
    /* 255 ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Select time range of this slider"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Set the current selection to the time range of this slider")},
    /* 256 ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Delete this note slider"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete this note slider\nDelete this note slider")},
    /* 257 ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT */
    {QT_TRANSLATE_NOOP("MainWindowBase", "&Lock label format"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 258 ID_FREQSCALE_NEWRULER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Insert new ruler here"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Insert a new ruler line at this frequency\nInsert new ruler")},
    /* 259 ID_FREQSCALE_DELETERULER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Delete this ruler"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete this ruler\nDelete ruler")},
    /* 260 ID_VOWELCHARTCONTEXT_SHOWCONTROLPANEL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Control Panel"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 261 ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Resonance Matrix"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, show the vowel chart control panel to set the source parameters and resonance frequencies.")},
    /* 262 ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Show Harmonic Vowels"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, display vowels whose resonance frequencies have an integer ratio.")},
    /* 263 ID_VOWELCHARTCONTEXT_LOGARITHMIC */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Logarithmic scale"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, the Vowel Chart will use a logarithmic frequency scale. Otherwise, the linear frequency scale will be used.")},
    /* 264 ID_VOWELCHARTCONTEXT_PLAYVOWELS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Play vowels"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, clicking the vowel chart will play the vowels with a synthetic sound.")},
    /* 265 ID_VOWELCHARTCONTEXT_CONTROLRULERS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Control &rulers"),
     QT_TRANSLATE_NOOP("MainWindowBase", "If checked, clicking on the vowel chart will create rulers on the spectrogram or spectrum.")},
    /* 266 ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Edit vowel positions"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Edit vowel positions")},
    /* 267 ID_VOWELCHARTCONTEXT_EDITFREQUENCYRANGES */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Open vowel chart options..."),
     QT_TRANSLATE_NOOP("MainWindowBase", "Edit frequency ranges of the vowel chart.\nEdit frequency ranges")},
    /* 268 ID_MARKERCONTEXT_EXPLORE_FOLDER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Open containing folder"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Open the folder that contains this file in Windows Explorer.\nOpen this file in Explorer")},
    /* 269 ID_AMPLITUDESCALE_NEWRULER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Insert new ruler here"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Insert a new ruler line at this amplitude\nInsert new ruler")},
    /* 270 ID_AMPLITUDESCALE_DELETERULER */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Delete this ruler"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Delete this ruler\nDelete ruler")},
    /* 271 ID_WAVEFORM_SYMMETRIC_LINEAR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Symmetric Layout + Linear Amplitude"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Waveform has a symmetric layout. Amplitude is linear.")},
    /* 272 ID_WAVEFORM_SYMMETRIC_DECIBEL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Symmetric Layout + Decibel Amplitude"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Waveform has a symmetric layout. Amplitude is logarithmic.")},
    /* 273 ID_WAVEFORM_SKYLINE_LINEAR */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Skyline Layout + Linear Amplitude"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Waveform has an asymmetric layout. Amplitude is linear.")},
    /* 274 ID_WAVEFORM_SKYLINE_DECIBEL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Skyline Layout + Decibel Amplitude"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Waveform has an asymmetric layout. Amplitude is logarithmic.")},
    /* 275 ID_EGG_DISPLAY_AUDIO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Audio"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display audio signal in the Short Term Audio View.")},
    /* 276 ID_EGG_DISPLAY_D_AUDIO */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display Audio Derivative"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display first derivative of the audio signal in the Short Term Audio View.")},
    /* 277 ID_EGG_DISPLAY_EGG */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display EGG"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display EGG signal in the EGG View.")},
    /* 278 ID_EGG_DISPLAY_D_EGG */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display EGG Derivative"),
     QT_TRANSLATE_NOOP("MainWindowBase", "Display first derivative of EGG signal in the EGG View.")},
    /* 279 ID_EGG_CL_CRITERION_LEVEL */
    {QT_TRANSLATE_NOOP("MainWindowBase", "CQ Method: Criterion Level"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 280 ID_EGG_CL_DEGG_MAX_MIN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "CQ Method: dEGG Max Min"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 281 ID_EGG_CL_CL_DEGG */
    {QT_TRANSLATE_NOOP("MainWindowBase", "CQ Method: Close: dEGG, Open: Criterion Level"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 282 ID_EGG_HISTORY_CQ */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display CQ History"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 283 ID_EGG_HISTORY_DEGG_MAX_MIN */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display dEGG Max Min"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 284 ID_EGG_HISTORY_EGG_WAVEGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display EGG Wavegram"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
    /* 285 ID_EGG_HISTORY_DEGG_WAVEGRAM */
    {QT_TRANSLATE_NOOP("MainWindowBase", "Display dEGG Wavegram, Open: Criterion Level"),
     QT_TRANSLATE_NOOP("MainWindowBase", "")},
};
// The array takes its length from its rows, so this check sees a row too few or too many; with a
// declared length, absent rows would silently become null entries. The last row is 285, so the
// constant has to be 286. Only the number of rows is checked, not their order: swapping rows 67
// and 68 still compiles and gives the previous-marker command the text of the next-marker command.
// A row inserted in the middle moves the text of every later id by one, so ids and rows have to
// change together.
static_assert(std::size(actionSources) == ActionTexts::firstIdWithoutAction, "one entry per id with an action");

// In MainMenu order.
const char* const mainMenuTitles[] = {
    QT_TRANSLATE_NOOP("MainWindowBase", "&File"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&Edit"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&View"),
    QT_TRANSLATE_NOOP("MainWindowBase", "F&ilters"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&Markers"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&Sliders"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&Tools"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&Window"),
    QT_TRANSLATE_NOOP("MainWindowBase", "&Help"),
};
// Titles 0 to 8 exist, from "&File" to "&Help", so the count has to be 9. The loop in
// applyMenuTitles and the bound in mainMenuTitleSource both use mainMenuCount rather than the
// array's own length; this check is what keeps them from reading past the end or leaving out the
// last title. As with the actions, a changed order passes unnoticed, so a menu moved in the
// enumeration needs its title moved here too.
static_assert(std::size(mainMenuTitles) == ActionTexts::mainMenuCount, "one title per menu bar menu");

// By context menu number. Shown nowhere when the menus pop up on their own.
const char* const contextMenuTitles[] = {
    /*  0 */ QT_TRANSLATE_NOOP("MainWindowBase", "Spectrum Context"),
    /*  1 */ QT_TRANSLATE_NOOP("MainWindowBase", "Frequency View Context"),
    /*  2 */ QT_TRANSLATE_NOOP("MainWindowBase", "Staff View Context"),
    /*  3 */ QT_TRANSLATE_NOOP("MainWindowBase", "Vertical Scale Context"),
    /*  4 */ QT_TRANSLATE_NOOP("MainWindowBase", "Note Slider Context"),
    /*  5 */ QT_TRANSLATE_NOOP("MainWindowBase", "Frequency Scale Ruler Context"),
    /*  6 */ QT_TRANSLATE_NOOP("MainWindowBase", "Vowel Chart Context"),
    /*  7 */ QT_TRANSLATE_NOOP("MainWindowBase", "Marker Context"),
    /*  8 */ QT_TRANSLATE_NOOP("MainWindowBase", "Amplitude Scale Ruler Context"),
    /*  9 */ QT_TRANSLATE_NOOP("MainWindowBase", "Waveform Context"),
    /* 10 */ QT_TRANSLATE_NOOP("MainWindowBase", "EGG Context"),
    /* 11 */ QT_TRANSLATE_NOOP("MainWindowBase", "EGG History Context"),
};
// Context menus are numbered 0 to 11, which makes the count 12. The numbers in the row comments
// are for the reader only; the position in the array decides which menu gets which title. A new
// context menu therefore needs its row at the position of its number and a raised
// contextMenuCount, or the build stops here.
static_assert(std::size(contextMenuTitles) == ActionTexts::contextMenuCount, "one title per context menu");

// Turns one table string into the text for the current language. All the QString accessors and
// both apply functions go through here, so the translation context and the handling of null are
// decided in one place. It is called anew for each request and keeps no result, so its answer
// follows whichever translators are installed in the application at that moment.
QString translated(const char* sourceText)
{
    // The context passed here must be the one the table rows are marked with, "MainWindowBase",
    // because QT_TRANSLATE_NOOP only marks a string for extraction and leaves the lookup to this
    // call. When no translator knows the string, Qt returns the source text, so an untranslated
    // command shows in English. The English text is the key: rewording a row drops its translation
    // until the translation files follow. No disambiguation is passed, so equal texts such as
    // "&Piano" in rows 36 and 250 share one translation. A null pointer gives a null QString,
    // which also counts as empty.
    return sourceText ? QCoreApplication::translate(ActionTexts::context, sourceText) : QString();
}

} // namespace

namespace ActionTexts {

// Checked access to the action table, and the base of hasText, text and statusTip. The result
// holds untranslated source strings. It is returned by value, but its pointers refer to string
// literals, so they stay valid for the whole run of the program and the caller must not free them.
// A pair of null pointers can mean two things: an id outside the table, or an id inside it whose
// row has no text, which are 9 and 118. Callers that need to tell these apart have to compare the
// id themselves.
Source source(int id)
{
    // Accepted ids run from 0 up to, but not including, firstIdWithoutAction: 285 is the last one
    // that reaches the table, while 286 and -1 get the null pair. Both halves of the test are
    // needed, since id is a signed int and a negative value would index in front of the array.
    // Because of this answer, callers may pass a command id that has no action without testing it
    // first.
    if (id < 0 || id >= firstIdWithoutAction)
        return {nullptr, nullptr};
    // The id is used directly as the array index, with no search and no comparison against a
    // stored id. That works only while each row stands at the position of its id, which the
    // numbers in the table's row comments help to keep.
    return actionSources[id];
}

// Tells whether a command has a text of its own in the table, without doing a translation. It is
// false for rows 9 and 118 and for an id outside the table, and true for the other rows. These are
// also the rows applyActionTexts works on, so a false answer for an id means that function leaves
// its action alone.
bool hasText(int id)
{
    // The text pointer alone decides. In the table the text and the status tip are either both
    // null or both set, so there is no row with a tip but no text. A row that broke this pairing
    // would count as having no text here, and applyActionTexts would skip its tip as well. The
    // test is for null and not for an empty string.
    return source(id).text != nullptr;
}

// Gives the command's menu text in the current language, still with its "&" mnemonic mark and any
// trailing "...". For id 0 the source is "&New", so a caller that shows the text somewhere other
// than a menu or button has to remove the mark itself. The returned string is a snapshot: it does
// not change when the language does, so code that keeps it has to ask again.
QString text(int id)
{
    // No range check is needed at this point, because source answers a bad id with null pointers
    // and translated turns null into an empty QString. Thus text(9), text(-1) and text(286) all
    // come back empty; hasText says beforehand whether there is a text to expect.
    return translated(source(id).text);
}

// Gives the whole status tip in the current language, which may consist of two parts divided by a
// line break. For id 11 the source is "Undo the last action\nUndo": the sentence for the status
// bar, then the short name. Nothing is cut off here, so a caller that wants the sentence alone
// passes the result through statusBarPart.
QString statusTip(int id)
{
    // The tip is translated as one string, line break included, and is not split into two lookups.
    // A translator therefore sees both parts together and has to keep the "\n" in the translation;
    // without it statusBarPart finds nothing to cut and returns the short name along with the
    // sentence. Ids without a row or without texts give an empty string, by the same route as in
    // text.
    return translated(source(id).statusTip);
}

// Gives the English title of a menu bar menu as it stands in the table, for callers that need the
// translation key instead of the shown text; mainMenuTitle is the translating counterpart. The
// pointer refers to a string literal, so it stays valid and must not be freed. A null result means
// that the number names no menu bar menu, since each row of this table has a title.
const char* mainMenuTitleSource(int menu)
{
    // The bounds are tested before the array is read, and the conditional operator evaluates only
    // the branch it picks, so a bad number never touches the array. Number 0 gives "&File" and 8
    // gives "&Help"; 9 and -1 give null. The upper bound is the shared constant, which the check
    // below the table ties to the real number of titles.
    return menu >= 0 && menu < mainMenuCount ? mainMenuTitles[menu] : nullptr;
}

// Does for context menus what mainMenuTitleSource does for the menu bar, with a numbering of its
// own. The two functions take plain ints, so the compiler does not notice a number handed to the
// wrong one: 4 is "Note Slider Context" here but "&Markers" in the menu bar table. Null is
// returned for a number outside the table and for no other reason.
const char* contextMenuTitleSource(int contextMenu)
{
    // Numbers 0 to 11 are looked up and everything else gives null, so 12, the count itself, is
    // already outside. The signed parameter makes the lower test necessary, just as in the menu
    // bar version.
    return contextMenu >= 0 && contextMenu < contextMenuCount ? contextMenuTitles[contextMenu] : nullptr;
}

// Gives the title of a menu bar menu in the current language, with the "&" that marks its
// mnemonic. The translated title brings its own mark, so the letter that opens the menu can differ
// between languages. An unknown menu number gives an empty string and not an error, so a wrong
// number shows up as a blank title.
QString mainMenuTitle(int menu)
{
    // Takes the range check from mainMenuTitleSource and the null handling from translated, so
    // neither is repeated here. Menu 3 goes through the source "F&ilters" and comes back in the
    // current language, or as "F&ilters" if no installed translator has it.
    return translated(mainMenuTitleSource(menu));
}

// Gives a context menu's title in the current language, for places that show the menu under a
// name. These titles carry no "&" in the source, unlike those of the menu bar. An unknown number
// gives an empty string. The result is computed on each call, so it has to be fetched again after
// a change of language.
QString contextMenuTitle(int contextMenu)
{
    // An out-of-range number travels through both helpers as a null pointer:
    // contextMenuTitleSource(12) returns null and translated makes an empty QString of it. No
    // separate test is needed as long as both keep that agreement.
    return translated(contextMenuTitleSource(contextMenu));
}

// Writes text and status tip in the current language to each action the caller can supply.
// actionFor maps a command id to its action and may answer null for an id that has none at
// present; the actions stay the caller's. Existing values are overwritten, so an action whose text
// is built at run time loses it here unless its table row is null, and has to be given it again
// afterwards. The function may be called repeatedly, with the same result while the language stays
// the same. It changes QAction objects and so belongs in the GUI thread.
void applyActionTexts(const ActionLookup& actionFor)
{
    // Ids are visited in ascending order, once each, from 0 to 285. Ids from firstIdWithoutAction
    // upwards are not visited at all, so actionFor is never asked about them. If several ids led
    // to the same action, the highest of them that has a text would win, because its texts are
    // written last.
    for (int id = 0; id < firstIdWithoutAction; ++id) {
        // The table is read directly here and not through source(), since the loop bound already
        // keeps the index in range and the check below the table guarantees a row for each id.
        // Only two pointers are copied, not the strings.
        const Source s = actionSources[id];
        // Skips rows 9 and 118 before actionFor is called, so a lookup is never asked for these
        // ids. The skip matters for more than speed: translated turns null into an empty string,
        // and setting that would wipe out whatever text other code had given the action. To leave
        // a command's text to other code, its row must therefore be null and not an empty string.
        if (!s.text)
            continue;
        // A null answer means there is no action for this id right now and is passed over without
        // a message, so the lookup need not cover the whole table. An action created later does
        // not receive its texts by itself; applyActionTexts has to run again, or the caller sets
        // them from text and statusTip.
        if (QAction* action = actionFor(id)) {
            // The action stores the finished translation, not the key, so Qt does not change it on
            // a switch of language. Menus and buttons showing the action follow the new text on
            // their own. Where no tool tip has been set on an action, Qt derives one from this
            // text, so that changes along with it.
            action->setText(translated(s.text));
            // The complete tip goes to the action, with the line break and the short name behind
            // it. For id 0 that is both "Create a new document" and "New" in one string. Code that
            // displays an action's status tip and wants only the sentence has to apply
            // statusBarPart at that point; cutting it here would lose the short name to anyone
            // reading it back from the action.
            action->setStatusTip(translated(s.statusTip));
        }
    }
}

// Sets the titles of both groups of menus in the current language. The lookups map a menu number
// to its QMenu and may return null; the menus remain the caller's. Both parameters have the same
// type, so exchanging them compiles, yet would put wrong titles on the menus: number 0 is "&File"
// in the first group and "Spectrum Context" in the second. It touches widgets and so has to run in
// the GUI thread.
void applyMenuTitles(const MenuLookup& mainMenuFor, const MenuLookup& contextMenuFor)
{
    // Runs through the menu bar numbers 0 to 8 and reads the array directly, the bound being
    // guaranteed by the check below the table. Unlike the action loop it has no test for a null
    // title, because each row here has one; a null row added later would blank its menu's title.
    for (int menu = 0; menu < mainMenuCount; ++menu) {
        // A menu that the lookup cannot supply is left out and the loop goes on with the next
        // number, so a window with only some of the menus can use this function too. The title
        // replaces the one set before, and the menu bar entry follows it, since Qt shows the menu
        // there through the menu's own action.
        if (QMenu* m = mainMenuFor(menu))
            m->setTitle(translated(mainMenuTitles[menu]));
    }
    // Context menus form a second numbering that starts again at 0, so they get a loop and a
    // lookup of their own. The loop does not depend on the one before it: a menu bar menu that
    // could not be supplied has no effect on the twelve titles handled here.
    for (int contextMenu = 0; contextMenu < contextMenuCount; ++contextMenu) {
        // Null is allowed here as well, for example for a context menu that has not been built.
        // Such a menu gets no title later by itself, so whoever builds it afterwards sets the
        // title from contextMenuTitle or calls applyMenuTitles again.
        if (QMenu* m = contextMenuFor(contextMenu))
            m->setTitle(translated(contextMenuTitles[contextMenu]));
    }
}

// Brings the texts of actions and menus to the current language in one call. The new translators
// have to be installed in the application before it runs: each string is looked up during the
// call, so calling it first would write the old language once more. Strings already stored in
// actions and menus do not change by themselves when a translator is added or removed, which is
// why this pass is needed. The last two parameters share a type and must be given in this order,
// menu bar first.
void retranslate(const ActionLookup& actionFor, const MenuLookup& mainMenuFor, const MenuLookup& contextMenuFor)
{
    // Covers the table's commands, wherever their actions are shown. Texts that other code
    // composes at run time are not restored by this; where such an action has a non-null row, the
    // table text replaces the composed one, so the caller has to compose it again after
    // retranslate returns.
    applyActionTexts(actionFor);
    // The menus need a pass of their own, because a menu's title is not part of the action table.
    // Neither pass reads what the other has written, and both read the same installed translators,
    // so actions and menus end up in the same language as long as the translators are not changed
    // in between.
    applyMenuTitles(mainMenuFor, contextMenuFor);
}

} // namespace ActionTexts

// Returns the part of a status tip in front of its first line break, which is the sentence meant
// for the status bar. It works on a finished string, normally the translated one, and looks up
// nothing itself, so it can be applied to a tip read back from an action as well as to the result
// of ActionTexts::statusTip. The argument is left unchanged. Calling it again on its own result
// gives the same string, since no line break is left in it.
QString statusBarPart(const QString& statusTip)
{
    // Finds the first line break only; whatever follows it, further breaks included, belongs to
    // the part that is dropped. In "Create a new document\nNew" the break is at index 21, which is
    // also the number of characters in front of it. The result is -1 when the tip has no break.
    const int lineBreak = statusTip.indexOf(QLatin1Char('\n'));
    // The test is for a negative index and not for zero, as a break at index 0 is a real one and
    // gives an empty string. With the index 21 from the example, left(21) returns "Create a new
    // document". A tip without a break, such as "Fade in the current selection", has no short name
    // and comes back whole; without this case the -1 would reach left, which returns the entire
    // string for a negative length in some Qt versions only by its own convention. An empty tip
    // stays empty.
    return lineBreak < 0 ? statusTip : statusTip.left(lineBreak);
}

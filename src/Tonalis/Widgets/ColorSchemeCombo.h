#pragma once
#include "Settings/ColorGradientModel.h"
#include "Settings/LinearMapping.h"
#include "ViewWidgets/FontStyleComboBox.h"

// The preset list of the colour-map page: every entry that names a colour
// map of the manager (item data role 362) shows that map as a strip at its
// right end, position 0.0 on the left and 1.0 on the right, a fixed
// previewWidth wide whatever the entry's width, ending one pixel before
// the entry's right edge. Header rows and rows without a preset's name get
// no strip. GUI thread only.
class ColorSchemeCombo : public FontStyleComboBox
{
    Q_OBJECT
public:
    // The item data role of a row's stored preset name.
    static constexpr int presetNameRole = Qt::UserRole + 106;

    explicit ColorSchemeCombo(QWidget* parent);
    ~ColorSchemeCombo() override;

    // Draws the strip of the entry's colour map, between the entry's
    // background and its text.
    void paintItemPreview(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // The page's working copy of the presets, where previews look their
    // maps up; not owned; null draws no previews.
    ColorGradientManager* presetManager = nullptr;
    // Preview strip width in pixels.
    const int previewWidth;

private:
    ColorGradientModel scratchMap;
    ColorLookupTable lookupTable;
};

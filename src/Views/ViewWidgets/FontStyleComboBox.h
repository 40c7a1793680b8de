#pragma once
#include <QComboBox>
#include <QItemDelegate>

class FontStyleComboBox;

// Item data roles of the styled combo box's entries, beside Qt::FontRole
// (the label's font) and Qt::ForegroundRole (its pen).
namespace FontStyleRoles {
// bool: never drawn selected, left out of the popup width.
constexpr int NotSelectable = Qt::UserRole + 100;
// string: drawn as "- %1" at a fixed column.
constexpr int Comment = Qt::UserRole + 101;
// string: drawn as " - %1" after the label column, not bold.
constexpr int SecondaryText = Qt::UserRole + 104;
} // namespace FontStyleRoles

// Draws one entry of a FontStyleComboBox: the background, the combo's
// preview hook, the label in the entry's own font and colour, the secondary
// text from labelWidth on and the comment.
class FontStyleComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit FontStyleComboBoxDelegate(FontStyleComboBox* combo);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // One row height for plain and bold entries: that of the bold font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setLabelWidth(int width) { labelWidth = width; }
    int getLabelWidth() const { return labelWidth; }

    // The column the comments start at.
    static constexpr int commentX = 150;

private:
    int labelWidth = 0;
    FontStyleComboBox* combo;
};

// The combo box of preset and schema lists: every entry in its own font and
// colour, with optional secondary text and comment; the popup is widened to
// the widest entry before each opening. Subclasses draw a preview per entry
// or follow the highlighted one through the two hooks. GUI thread only.
class FontStyleComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit FontStyleComboBox(QWidget* parent = nullptr);

    void showPopup() override;

    // Called after an entry's background, before its texts.
    virtual void paintItemPreview(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    // The entry of this row is being drawn highlighted in the popup.
    virtual void onItemHighlighted(int row);

    FontStyleComboBoxDelegate* styledDelegate() const { return delegate; }

private:
    // Sets the delegate's label column and the popup view's minimum size
    // from the entries' texts and the room on the combo's screen.
    void fitPopup();

    FontStyleComboBoxDelegate* delegate;
};

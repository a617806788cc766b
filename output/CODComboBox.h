#pragma once

#include <QComboBox>
#include <QImage>

#include <array>
#include <functional>
#include <string>

// The layout list of the print dialog: each entry shows a small picture of its layout's
// arrangement at its left and the layout's name 105 pixels in. The print kind decides which
// layouts, and so which pictures, the list holds; the dialog tells it through kindSource.
class CODComboBox : public QComboBox {
public:
    static constexpr int kSlotCount = 20;
    static constexpr int kTextIndent = 105;

    explicit CODComboBox(QWidget* parent = nullptr);
    ~CODComboBox() override;

    // Where the print kind comes from (the dialog's); without one the list shows nothing.
    void SetKindSource(std::function<int()> kind) { m_kind = std::move(kind); }
    // The sixteen layout pictures from the system folder; a missing one stays empty.
    void LoadBitmaps(const std::string& systemFolder);

    // The layout name at a list position for the current kind; "" outside the kind's list.
    std::string GetItemText(int position) const;
    // The entry's height: its picture's plus 2 (2 for an entry without a picture); 0 for -1.
    int MeasureItem(int position) const;
    // The picture of a list position for the current kind (null image when there is none).
    const QImage& PictureAt(int position) const;
    // Draws the entry at the position into the rectangle, selected or not.
    void DrawItem(QPainter& painter, const QRect& rect, int position, bool selected) const;

    // The file of a layout's picture in the system folder.
    static std::string PictureFile(const std::string& systemFolder, int layout);

private:
    int kind() const { return m_kind ? m_kind() : -1; }
    int slotOf(int position) const;

    std::function<int()> m_kind;
    std::array<QImage, kSlotCount> m_pictures;
};

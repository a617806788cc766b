/*
 * Draws the print dialog's layout list by hand. A delegate passes each row's painting and height
 * to the combo box, which maps the row to a layout through the current print kind and from there
 * to a picture slot and a name. LoadBitmaps reads the pictures once into a fixed array of slots;
 * each draw only indexes that array, so a kind change needs just the list entries to be refilled.
 */
#include "output/CODComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>

#include "imaging/Img32.h"
#include "output/PrintGeometry.h"

namespace {

// Draws each entry of the list in its own rectangle, as the list's owner draws it.
class LayoutDelegate final : public QStyledItemDelegate {
public:
    explicit LayoutDelegate(CODComboBox* box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row number is taken as the list position, and the kind is asked for at paint time,
        // so the entry drawn follows the current kind.
        m_box->DrawItem(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize text = QStyledItemDelegate::sizeHint(option, index);
        // The width is the text's own hint plus the 105-pixel indent and 8 pixels to spare.
        const int width = CODComboBox::kTextIndent + text.width() + 8;
        // The taller of picture-plus-2 and the text line, so an entry without a picture still fits
        // its text.
        return {width, std::max(m_box->MeasureItem(index.row()), text.height())};
    }

private:
    CODComboBox* m_box;
};

// A picture of the system folder through our own reader, as Qt draws it.
QImage loadPicture(const std::string& path)
{
    Img32 img;
    if (!img.LoadAny(path))
        return {};
    // Each pixel is or-ed with 0xFF000000 so the RGB32 copy is opaque whatever the top byte of the
    // reader's pixel holds.
    QImage copy(img.width(), img.height(), QImage::Format_RGB32);
    for (int r = 0; r < img.height(); ++r) {
        auto* line = reinterpret_cast<uint32_t*>(copy.scanLine(r));
        for (int x = 0; x < img.width(); ++x)
            line[x] = 0xFF000000u | img.pixel(x, r);
    }
    // The reader's pixels are released once copied; the list keeps only the QImage.
    img.Free();
    return copy;
}

}  // namespace

CODComboBox::CODComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new LayoutDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

CODComboBox::~CODComboBox() = default;

std::string CODComboBox::PictureFile(const std::string& systemFolder, int layout)
{
    char name[32];
    // Two digits with a leading zero: layout 3 gives "/Print/Layout03.bmp" under the system
    // folder.
    std::snprintf(name, sizeof name, "/Print/Layout%02d.bmp", layout);
    return systemFolder + name;
}

void CODComboBox::LoadBitmaps(const std::string& systemFolder)
{
    for (int layout = 0; layout < output::kLayoutCount; ++layout) {
        const int slot = output::PictureSlot(layout);
        // A slot outside 0 to 19 is skipped, so no picture is stored past the array's end.
        if (slot >= 0 && slot < kSlotCount)
            m_pictures[size_t(slot)] = loadPicture(PictureFile(systemFolder, layout));
    }
}

int CODComboBox::slotOf(int position) const
{
    const int layout = output::LayoutAtPosition(kind(), position);
    // A position the kind does not list, or a missing kind source (kind -1), gives slot -1 and so
    // no picture.
    return layout < 0 ? -1 : output::PictureSlot(layout);
}

std::string CODComboBox::GetItemText(int position) const
{
    const int layout = output::LayoutAtPosition(kind(), position);
    return layout < 0 ? std::string() : output::GetLayoutName(layout);
}

const QImage& CODComboBox::PictureAt(int position) const
{
    // A static empty image, so the reference returned for a position without a picture stays
    // valid.
    static const QImage none;
    const int slot = slotOf(position);
    return slot < 0 ? none : m_pictures[size_t(slot)];
}

int CODComboBox::MeasureItem(int position) const
{
    // A negative position measures 0 without looking up any picture.
    if (position < 0)
        return 0;
    return PictureAt(position).height() + 2;
}

void CODComboBox::DrawItem(QPainter& painter, const QRect& rect, int position, bool selected) const
{
    painter.save();
    // Colours come from the popup view's palette when there is a view, so the highlight matches
    // the list it is drawn in.
    const QPalette& p = view() ? view()->palette() : palette();
    painter.fillRect(rect, selected ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
    const QImage& picture = PictureAt(position);
    if (!picture.isNull())
        painter.drawImage(QPoint(rect.left(), rect.top() + 1), picture);
    painter.setPen(selected ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text));
    // The text box starts at the indent and shrinks to zero width on a row narrower than 105
    // pixels.
    const QRect text(rect.left() + kTextIndent, rect.top(), std::max(0, rect.width() - kTextIndent), rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(GetItemText(position)));
    // save and restore hand the painter back to the view with its pen and state as they were.
    painter.restore();
}

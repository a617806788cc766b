#include "output/PagePictures.h"

#include <memory>

#include "collection/CAssetBase.h"

namespace output::pagepictures {

Img32 renderItem(const CAssetBase& item, int width, int height)
{
    Img32 picture;
    std::unique_ptr<CAssetBase> copy = CAssetBase::CopyByKind(item);
    if (!copy || width <= 0 || height <= 0)
        return picture;
    // The strips a show draws over its slides are no part of a printed picture.
    copy->showTitle = copy->showCaption = copy->showDate = false;
    if (!copy->PrepareDisplay(width, height)) {
        copy->FreeAll();
        return picture;
    }
    const Img32& display = copy->displayImage;
    const platform::Rect shown = copy->FitRect(width, height).intersected({0, 0, display.width(), display.height()});
    if (shown.isEmpty() || (shown.width() == display.width() && shown.height() == display.height())) {
        // The display image itself: a page's picture at the printer's resolution is too large
        // to be held twice.
        picture = std::move(copy->displayImage);
    } else if (picture.Create(shown.width(), shown.height())) {
        Img32::CopyRows(display, shown.left, shown.top, picture, 0, 0, shown.width(), shown.height());
    }
    copy->FreeAll();
    return picture;
}

QImage viewOf(const Img32& picture)
{
    if (!picture.hasPixels())
        return {};
    return QImage(reinterpret_cast<uchar*>(picture.pixels()), picture.width(), picture.height(),
                  qsizetype(picture.width()) * 4, QImage::Format_RGB32);
}

void blit(platform::DeviceContext& dc, const platform::Rect& at, const Img32& picture)
{
    QImage view = viewOf(picture);
    if (view.isNull() || at.isEmpty())
        return;
    const platform::DeviceContext source(view);
    if (at.width() == picture.width() && at.height() == picture.height())
        dc.bitBlt(at.left, at.top, at.width(), at.height(), source, 0, 0);
    else
        dc.stretchBlt(at.left, at.top, at.width(), at.height(), source, 0, 0, picture.width(), picture.height());
}

void turnQuarter(Img32& picture) { picture.RotateBy(90); }

Img32 textPicture(const std::string& text, const platform::FontSpec& font, unsigned flags, int width, int height,
                  bool leftWhenTooWide)
{
    Img32 picture;
    if (width <= 0 || height <= 0 || !picture.Create(width, height))
        return picture;
    picture.Fill(0xFFFFFF);
    QImage view = viewOf(picture);
    platform::DeviceContext dc(view);
    dc.selectFont(font);
    const QString s = QString::fromStdString(text);
    platform::Rect whole{0, 0, width, height};
    // Laid out once for the height the text takes, then again lowered by half what is left.
    const int textHeight = dc.drawText(s, whole, flags);
    if (leftWhenTooWide && dc.textExtent(s).x > width)
        flags &= ~platform::text::Center;
    dc.fillRect({0, 0, width, height}, platform::colourRef(255, 255, 255));
    platform::Rect lowered{0, std::max(0, (height - textHeight) / 2), width, height};
    dc.drawText(s, lowered, flags);
    dc.flush();
    // Qt writes its own fourth byte; pictures keep it zero.
    for (int64_t i = 0; i < picture.pixelCount(); ++i)
        picture.pixels()[i] &= 0x00FFFFFF;
    return picture;
}

}  // namespace output::pagepictures

#include "collection/CAssetSlideShow.h"

Rect CAssetSlideShow::FitRect(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};
    return Rect{0, 0, width, height};
}

#pragma once

#include "collection/CAssetBase.h"

// A saved slide show of the collection (type 3): its path names the show file. The database
// stores only the common record for it.
class CAssetSlideShow : public CAssetBase {
public:
    CAssetSlideShow() = default;
    explicit CAssetSlideShow(const std::string& path) : CAssetBase(path) {}
    CAssetSlideShow(const CAssetSlideShow& other) = default;

    int GetType() const override { return kTypeSlideShow; }
    // A show fills the whole box with its stacked cover.
    Rect FitRect(int width, int height) const override;

    bool Load(platform::ByteReader& in) override;
    bool Save(platform::ByteWriter& out) const override;
};

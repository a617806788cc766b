#pragma once

#include "collection/CAssetBase.h"

// A video of the collection (type 2): shown through its first frame. The frame size is kept
// in the database with the item.
class CAssetVideo : public CAssetBase {
public:
    CAssetVideo() = default;
    explicit CAssetVideo(const std::string& path) : CAssetBase(path) {}
    CAssetVideo(const CAssetVideo& other) = default;

    int GetType() const override { return kTypeVideo; }
    // A video fills the whole box: its frame is drawn inside a filmstrip.
    Rect FitRect(int width, int height) const override;

    bool Load(platform::ByteReader& in) override;
    bool Save(platform::ByteWriter& out) const override;

    int32_t frameWidth = 0;
    int32_t frameHeight = 0;

protected:
    void CopyKindFields(const CAssetBase& source) override;
};

#pragma once

#include "collection/CAssetBase.h"

// A video of the collection (type 2): shown through its first frame. The frame size is kept
// in the database with the item.
//
// Implemented in CAssetVideo.cpp and CAssetVideoMedia.cpp (the first frame through the media
// layer); its record and package entries are with CAssetBase's (CAssetBaseRecord.cpp,
// CAssetBasePackaged.cpp).
class CAssetVideo : public CAssetBase {
public:
    CAssetVideo() = default;
    explicit CAssetVideo(const std::string& path) : CAssetBase(path) {}
    CAssetVideo(const CAssetVideo& other) = default;

    int GetType() const override { return kTypeVideo; }
    // The first frame (as 5-6-5 pixels, the form frames are grabbed in) into fullImage; sets the
    // frame and edited sizes. False, with no full image, when no frame can be had.
    bool LoadFull() override;
    // A video fills the whole box: its frame is drawn inside a filmstrip.
    platform::Rect FitRect(int width, int height) const override;
    // The frame in its film strip (black margins with plainFrame set); a frame taller than
    // 4:3 shows its middle 4:3 band.
    void RenderFrom(int width, int height, const Img32& source) override;
    void RenderPlain(int width, int height, const Img32& source) override { RenderFrom(width, height, source); }

    // Entry: type id, frame size, record without edits, then the whole file (byte count and
    // bytes). False for a file that cannot be read, is empty or is 2 GiB or more: its count is 0.
    bool ExportPackagedVideo(platform::ByteWriter& out) override;
    // The file keeps its stored extension.
    bool ImportPackaged(platform::ByteReader& in, int index, const std::string& folder) override;

    bool Load(platform::ByteReader& in) override;
    bool Save(platform::ByteWriter& out) const override;

    int32_t frameWidth = 0;
    int32_t frameHeight = 0;

protected:
    void CopyKindFields(const CAssetBase& source) override;
};

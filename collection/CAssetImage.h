#pragma once

#include "collection/CAssetBase.h"
#include "imaging/ImgSAT32.h"

class CXFormSRT;

// A picture of the collection (type 1). Its edits are applied to a copy of the full image at
// every render; the zoom-turn-move edit is drawn last, through a transform, at display size.
class CAssetImage : public CAssetBase {
public:
    CAssetImage() = default;
    explicit CAssetImage(const std::string& path) : CAssetBase(path) {}
    CAssetImage(const CAssetImage& other);
    ~CAssetImage() override;

    // CopyFrom followed by the picture's own fields, for two pictures (print layouts).
    static void CopyPrintInfo(const CAssetImage& source, CAssetImage& target);

    int GetType() const override { return kTypeImage; }
    bool LoadFull() override;
    bool LoadForDisplay(int width, int height) override;
    bool FreeFull() override;
    void RenderFrom(int width, int height, const Img32& source) override;
    void Render(int width, int height) override;
    void RenderPlain(int width, int height, const Img32& source) override;
    void RenderPlainFromFull(int width, int height) override;
    // The display image drawn through a zoom-turn-move edit.
    void RenderFromSRT(int width, int height, const Img32& source, const CXFormSRT& srt);
    // The picture with all its edits at editedWidth x editedHeight, into renderedImage; the
    // caller loads fullImage first.
    void RenderEdited();
    // The full image with all its edits, at the size they leave it (a full image decoded fitted
    // stays fitted); a zoom-turn-move edit is drawn at editedWidth x editedHeight, as
    // RenderEdited draws it. The caller loads fullImage first.
    Img32 EditedPicture();

    bool Load(platform::ByteReader& in) override;
    bool Save(platform::ByteWriter& out) const override;

    // Entry: type id, average colour, record without edits, then the picture rendered with its
    // edits and fitted into the maximum size, as a file of the format (byte count and bytes; 0
    // when it cannot be made). The display image is put back as it was.
    bool ExportPackaged(int maxWidth, int maxHeight, platform::ByteWriter& out, int format) override;
    // The picture comes back without edits (they are in its pixels), as "<stored name>_<index>.jpg".
    bool ImportPackaged(platform::ByteReader& in, int index, const std::string& folder) override;

    // The picture area editedWidth x editedHeight is taken from.
    platform::Rect cropRect;
    // 0x00RRGGBB of the last render; the one picture value kept in the database.
    int32_t averageColour = 0;
    // Cleared by the image editor while a drag re-renders with one table.
    bool freeSatAfterRender = true;
    // The table a zoom-turn-move render draws through, and the picture RenderEdited made: kept
    // outside the item as the full image is, and made when first asked for.
    ImgSAT32& sat() { return pictureState().sat; }
    Img32& renderedImage() { return pictureState().renderedImage; }

protected:
    void CopyKindFields(const CAssetBase& source) override;

private:
    // The full image with every edit but the zoom-turn-move one applied; sets the edited size.
    Img32 ApplyEdits(const CXFormSRT** srt);
    // Draws the source into target's aspect-fitted rectangle (area average when it shrinks
    // both ways, nearest pixel otherwise) and sets averageColour. The picture's own size
    // decides the fit and the way; the source may be that picture at a reduced scale.
    void FitInto(Img32& target, const Img32& source, int ownWidth, int ownHeight);
    void RenderFitted(int width, int height, const Img32& source, int ownWidth, int ownHeight);
    // The EXIF header and the file's size, read once per item.
    void ReadExifOnce();
    void DrawSRT(Img32& target, const Img32& source, const CXFormSRT& srt);

    struct PictureState {
        ImgSAT32 sat;
        Img32 renderedImage;
        // While fullImage holds the picture at a reduced scale: the picture's own size (else 0).
        int reducedFromWidth = 0;
        int reducedFromHeight = 0;
    };
    PictureState& pictureState();
    std::unique_ptr<PictureState> m_picture;
};

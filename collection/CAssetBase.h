#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/AssetGuid.h"
#include "collection/ItemArena.h"
#include "collection/Rank.h"
#include "imaging/Anim.h"
#include "imaging/Img32.h"

class CXFormBase;
class Img16;

namespace platform {
class ByteReader;
class ByteWriter;
class DeviceContext;
}  // namespace platform

// One picture, video or saved slide show of the collection: a database record, an element of
// a working list and a slide of a show being played, all in one. Its file never changes: the
// edit list is applied whenever the item renders. The two images are loaded and rendered on
// demand (fullImage is normally freed again right after a render).
//
// Implemented in CAssetBase.cpp (identity, copies, edits, fitting), CAssetBaseRecord.cpp (the
// stored record, the kinds' Load and Save, the text dump), CAssetBaseDisplay.cpp (display
// images, strips, badges, blits), CAssetBasePackaged.cpp (entries of packaged shows, with the
// kinds' overrides) and CAssetBaseSlide.cpp (the item as a transition's slide).
class CAssetBase : public AnimSlide {
public:
    enum Type { kTypeNone = 0, kTypeImage = 1, kTypeVideo = 2, kTypeSlideShow = 3 };

    CAssetBase();
    explicit CAssetBase(const std::string& path);
    CAssetBase(const CAssetBase& other);
    CAssetBase& operator=(const CAssetBase&) = delete;
    virtual ~CAssetBase();

    // Items that a database load makes come from its arena; any other from the heap.
    static void* operator new(size_t bytes) { return ItemArena::allocate(bytes); }
    static void operator delete(void* p) noexcept { ItemArena::release(p); }

    // A copy of the same kind (types 1-3); null for any other.
    static std::unique_ptr<CAssetBase> CopyByKind(const CAssetBase& source);
    // A new empty item of a stored type id (1-3); null for any other.
    static std::unique_ptr<CAssetBase> CreateOfType(int type);

    // Assigns the source's identity, texts, rank, date, EXIF block, sizes, flags, edits and
    // images onto this item. Between two items of one kind the kind's own stored fields come
    // along as well, so a record never keeps a colour or frame size from before an edit.
    void CopyFrom(const CAssetBase& source);

    std::string GetPath() const { return path; }
    std::string GetTopic() const { return topic; }
    std::string GetCaption() const { return caption; }
    void SetPath(const std::string& p) { path = p; }
    void SetTopic(const std::string& t) { topic = t; }
    void SetGuid(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) { guid = AssetGuid::fromWords(w0, w1, w2, w3); }
    std::string GetRankName() const;

    // Appends an edit (the item owns it from now on) and returns its index; -1 (the edit
    // dropped) when the item already carries kMaxEditsPerItem edits.
    int AddEdit(std::unique_ptr<CXFormBase> edit);
    // The last edit of that type id, or null.
    CXFormBase* FindEdit(int type) const;
    // The first edit of that type id, or null: the zoom-turn-move edit that renders is the first.
    CXFormBase* FindFirstEdit(int type) const;
    void ClearEdits();
    // Takes the image over as the display image (the old one is freed).
    void SetDisplayImage(Img32&& image);

    int exifSize() const { return int(exifBlock.size()); }
    // True while editedWidth x editedHeight is a usable picture size.
    bool hasKnownSize() const;

    virtual int GetType() const { return kTypeNone; }
    virtual bool LoadFull() { return false; }
    // Loads fullImage for a render into width x height: a picture may come at a reduced scale
    // that still holds at least twice the detail the render shows (only PrepareDisplay and
    // MakeIcon use it, and they free fullImage again at once). Other kinds load in full.
    virtual bool LoadForDisplay(int width, int height) { return LoadFull(); }
    virtual bool FreeFull();
    virtual bool FreeAll();
    // Fills the 16-bit thumbnail with the picture fitted into width x height.
    virtual void MakeIcon(int width, int height, Img16& icon);
    // The centred rectangle of (0, 0, width, height) that shows the item at its own aspect;
    // empty while the item's size is unknown.
    virtual platform::Rect FitRect(int width, int height) const;
    // Which sides FitRect leaves empty: 0 none, 1 left and right, 2 top and bottom, -1 both.
    virtual int FitSide(int width, int height) const;
    virtual void RenderFrom(int width, int height, const Img32& source);
    virtual void Render(int width, int height);
    virtual bool PrepareDisplay(int width, int height);
    virtual void RenderPlain(int width, int height, const Img32& source);
    virtual void RenderPlainFromFull(int width, int height);
    virtual bool PrepareDisplayPlain(int width, int height);
    virtual bool EnsureRendered(int width, int height);

    // The kind prefix and record after the type id (the caller chose the kind from it).
    virtual bool Load(platform::ByteReader& in) = 0;
    // Type id, kind prefix and record.
    virtual bool Save(platform::ByteWriter& out) const = 0;
    // The item's line of the text dump, without its line end.
    virtual void Dump(std::string& line) const;

    // The display image resized into a caller's buffer (all zero without a display image).
    virtual void CopyDisplayRect(const platform::Rect& rect, uint32_t* pixels, int width, int height);
    virtual void CopyDisplay(uint32_t* pixels, int width, int height);
    // The rank badge's non-zero pixels over a caller's buffer, clipped to it.
    virtual void DrawRankBadge(platform::Point point, uint32_t* pixels, int rowLength, int rows);
    // With a scale, the badge enlarged to the nearest pixel (over a picture of device pixels).
    virtual void DrawRankBadgeAtOrigin(uint32_t* pixels, int rowLength, int rows, double scale = 1.0);
    virtual void BlitDisplay(platform::DeviceContext& dc, int x, int y);
    virtual void BlitWithBadge(platform::DeviceContext& dc, int x, int y, bool flip, bool selected);
    virtual void BlitDisplayFit(platform::DeviceContext& dc, int x, int y);

    // A rectangle in the context's current pen and brush (the screens' selection frames).
    static void DrawRect(const platform::Rect& rect, platform::DeviceContext& dc);

    // Renders at the fitted size and saves the display image (format numbers of Img32::SaveAs).
    // False, and nothing saved, for a picture whose fitted size is past what its file may be
    // held whole at (imaging::wholePictureAllowance).
    bool SaveRenderedJpeg(int maxWidth, int maxHeight, const std::string& file, int format);
    // The same, saying why it failed.
    platform::Status SaveRendered(int maxWidth, int maxHeight, const std::string& file, int format);

    // As the slide of a transition: a picture's display image at the frame size, a video's
    // first frame at its own size.
    bool IsVideoSlide() const override;
    const Img32& SlidePicture(int width, int height) override;

    // Packaged shows carry pictures rendered with their edits and videos as their files; the
    // other kinds write and read nothing (false). An entry is written with its type id and read
    // after its type id; its record names the file only, never the folders it came from.
    virtual bool ExportPackaged(int maxWidth, int maxHeight, platform::ByteWriter& out, int format);
    virtual bool ExportPackagedVideo(platform::ByteWriter& out);
    // Reads the entry and unpacks its file into the folder as "<stored name>_<index><extension>"
    // (an empty folder skips the file). False, and no path, when the entry carries no file or
    // the file cannot be made; a count past the data fails the reader.
    virtual bool ImportPackaged(platform::ByteReader& in, int index, const std::string& folder);

    // The record shared by the database and both show-file forms.
    bool WriteRecord(platform::ByteWriter& out) const;
    bool WriteRecordNoEdits(platform::ByteWriter& out) const;
    // The same with another text in the path field.
    bool WriteRecordNoEdits(platform::ByteWriter& out, const std::string& storedPath) const;
    // Reads a record into this item; false when the data ended early (what was read is kept).
    // A record does not say whether its file is the collection's: managedFile is left false,
    // for the file's reader, which is told the collection root, to set with markManagedIn.
    bool ReadRecord(platform::ByteReader& in);
    // managedFile becomes true exactly when the item's file lies inside the collection root
    // (compared after lexical normalisation; the root itself is not inside). An empty root
    // holds nothing.
    void markManagedIn(const std::string& collectionRoot);

    // The picture as loaded for a render (normally freed again right after it). Kept with the
    // other run-time state outside the item, made when first asked for: most of a collection's
    // records never render, and a database load makes them by the hundred thousand.
    Img32& fullImage() { return renderState().fullImage; }
    const Img32& fullImage() const;
    // The text of the title strip (run-time only).
    std::string& titleText() { return renderState().titleText; }
    const std::string& titleText() const;

    Img32 displayImage;
    AssetGuid guid;
    std::string path;
    std::string topic;
    std::string caption;
    int32_t rank = kRankUnranked;
    int64_t date = 0;
    std::vector<uint8_t> exifBlock;
    int32_t sourceFileSize = 0;
    int32_t editedWidth = 0;
    int32_t editedHeight = 0;
    std::vector<std::unique_ptr<CXFormBase>> edits;
    // Whether the file belongs to the collection and may be moved (filed, thrown away).
    bool managedFile = true;
    // Run-time only.
    bool plainFrame = false;
    bool showTitle = false;
    bool showCaption = false;
    bool showDate = false;
    // The strips' rows and type grow by this much on a display image of device pixels (a
    // player on a 200 % screen draws its slides at twice the size each way).
    double stripScale = 1.0;

protected:
    // The kind's own stored fields, copied by CopyFrom between two items of the same kind.
    virtual void CopyKindFields(const CAssetBase&) {}
    // Title, caption and date strips over the display image, as the run-time flags ask.
    void DrawStrips(int width, int height);
    // The rank badge picture (the selected variant when asked), or null.
    const Img32* Badge(bool selected) const;

private:
    struct RenderState {
        Img32 fullImage;
        std::string titleText;
    };
    RenderState& renderState();
    // Frees the full image when there is one, without making the run-time state for it.
    void freeFullImage();

    bool WriteRecordWith(platform::ByteWriter& out, bool withEdits, const std::string& storedPath) const;
    void CopyEditsFrom(const CAssetBase& source);
    enum class Keep { Nothing, FullImage };
    template <typename RenderStep>
    bool Prepare(int width, int height, Keep keep, bool reducedLoad, RenderStep render);

    std::unique_ptr<RenderState> m_render;
};

// Rank names: "Unranked" ... "ThrowAway" for 0-6, empty for any other value.
std::string RankName(int rank);
// Case-insensitive; 0-6, or kRankUnknown for any other text.
int RankFromName(const std::string& name);

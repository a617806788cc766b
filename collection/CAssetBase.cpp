/*
 * Holds the core every item kind shares: record fields, copying, the owned edit list, fitting and
 * the render flow. CopyByKind and CreateOfType choose the subclass from GetType. The copy
 * constructor and CopyFrom deep-copy edits through assetedits::clone. Run-time images live in a
 * RenderState that is made on first use; const accessors return empty statics instead of making
 * one. PrepareDisplay, PrepareDisplayPlain and EnsureRendered all share Prepare.
 */
#include "collection/CAssetBase.h"

#include "collection/AssetEdits.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "imaging/XForm.h"
#include "platform/AsciiCase.h"
#include "platform/PictureLimits.h"

using platform::Rect;

CAssetBase::CAssetBase() = default;

CAssetBase::CAssetBase(const std::string& p) : path(p) {}

// The render state is copied only when the source has one, so copying an item that never rendered
// allocates none.
CAssetBase::CAssetBase(const CAssetBase& other)
    : displayImage(other.displayImage),
      guid(other.guid),
      path(other.path),
      topic(other.topic),
      caption(other.caption),
      rank(other.rank),
      date(other.date),
      exifBlock(other.exifBlock),
      sourceFileSize(other.sourceFileSize),
      editedWidth(other.editedWidth),
      editedHeight(other.editedHeight),
      managedFile(other.managedFile),
      plainFrame(other.plainFrame),
      showTitle(other.showTitle),
      showCaption(other.showCaption),
      showDate(other.showDate),
      stripScale(other.stripScale),
      m_render(other.m_render ? std::make_unique<RenderState>(*other.m_render) : nullptr)
{
    CopyEditsFrom(other);
}

CAssetBase::~CAssetBase()
{
    // Uses freeFullImage so destruction never makes a render state just to free it.
    freeFullImage();
    displayImage.Free();
}

CAssetBase::RenderState& CAssetBase::renderState()
{
    if (!m_render)
        m_render = std::make_unique<RenderState>();
    return *m_render;
}

const Img32& CAssetBase::fullImage() const
{
    // A shared empty image keeps const callers from making a render state.
    static const Img32 kNone;
    return m_render ? m_render->fullImage : kNone;
}

const std::string& CAssetBase::titleText() const
{
    static const std::string kNone;
    return m_render ? m_render->titleText : kNone;
}

void CAssetBase::freeFullImage()
{
    if (m_render)
        m_render->fullImage.Free();
}

std::unique_ptr<CAssetBase> CAssetBase::CopyByKind(const CAssetBase& source)
{
    switch (source.GetType()) {
    case kTypeImage:
        // The cast relies on GetType matching the subclass.
        return std::make_unique<CAssetImage>(static_cast<const CAssetImage&>(source));
    case kTypeVideo:
        return std::make_unique<CAssetVideo>(static_cast<const CAssetVideo&>(source));
    case kTypeSlideShow:
        return std::make_unique<CAssetSlideShow>(static_cast<const CAssetSlideShow&>(source));
    default:
        return nullptr;
    }
}

std::unique_ptr<CAssetBase> CAssetBase::CreateOfType(int type)
{
    switch (type) {
    case kTypeImage:
        return std::make_unique<CAssetImage>();
    case kTypeVideo:
        return std::make_unique<CAssetVideo>();
    case kTypeSlideShow:
        return std::make_unique<CAssetSlideShow>();
    default:
        return nullptr;
    }
}

void CAssetBase::CopyFrom(const CAssetBase& source)
{
    // Without this guard, ClearEdits would empty the list before it is copied.
    if (&source == this)
        return;
    guid = source.guid;
    path = source.path;
    topic = source.topic;
    caption = source.caption;
    rank = source.rank;
    date = source.date;
    exifBlock = source.exifBlock;
    sourceFileSize = source.sourceFileSize;
    editedWidth = source.editedWidth;
    editedHeight = source.editedHeight;
    managedFile = source.managedFile;
    plainFrame = source.plainFrame;
    showTitle = source.showTitle;
    showCaption = source.showCaption;
    showDate = source.showDate;
    stripScale = source.stripScale;
    // The edits replace the existing list; they are not appended to it.
    ClearEdits();
    CopyEditsFrom(source);
    displayImage.Free();
    freeFullImage();
    displayImage = Img32(source.displayImage);
    // A source without render state empties this item's state but keeps the state object.
    if (source.m_render) {
        renderState().titleText = source.m_render->titleText;
        m_render->fullImage = Img32(source.m_render->fullImage);
    } else if (m_render) {
        m_render->titleText.clear();
        m_render->fullImage = Img32();
    }
    // Between different kinds, for example an image copied onto a video, the target keeps its own
    // kind fields.
    if (source.GetType() == GetType())
        CopyKindFields(source);
}

void CAssetBase::CopyEditsFrom(const CAssetBase& source)
{
    for (const auto& edit : source.edits) {
        // Edits that clone rejects are dropped, so a copy may carry fewer edits than its source.
        if (auto copy = assetedits::clone(*edit))
            edits.push_back(std::move(copy));
    }
}

std::string CAssetBase::GetRankName() const { return RankName(rank); }

int CAssetBase::AddEdit(std::unique_ptr<CXFormBase> edit)
{
    // An item saved with more edits could not be read back.
    if (!edit || int64_t(edits.size()) >= kMaxEditsPerItem)
        return -1;
    edits.push_back(std::move(edit));
    return int(edits.size()) - 1;
}

CXFormBase* CAssetBase::FindEdit(int type) const
{
    // Searches from the back, so the latest edit of the type wins.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        if ((*it)->GetType() == type)
            return it->get();
    }
    return nullptr;
}

CXFormBase* CAssetBase::FindFirstEdit(int type) const
{
    for (const auto& edit : edits) {
        if (edit->GetType() == type)
            return edit.get();
    }
    return nullptr;
}

void CAssetBase::ClearEdits() { edits.clear(); }

void CAssetBase::SetDisplayImage(Img32&& image)
{
    displayImage.Free();
    displayImage = std::move(image);
}

bool CAssetBase::hasKnownSize() const
{
    // Sizes past the largest side are not pictures this program can hold; a record claiming one
    // is treated as a record of unknown size.
    return editedWidth > 0 && editedHeight > 0 && editedWidth <= platform::kMaxPictureSide &&
           editedHeight <= platform::kMaxPictureSide;
}

bool CAssetBase::FreeFull()
{
    freeFullImage();
    return true;
}

bool CAssetBase::FreeAll()
{
    freeFullImage();
    displayImage.Free();
    return true;
}

Rect CAssetBase::FitRect(int width, int height) const
{
    // An empty rectangle makes FitSide return 0.
    if (!hasKnownSize() || width <= 0 || height <= 0)
        return {};
    return FitRectKeepAspect(Rect{0, 0, width, height}, editedWidth, editedHeight);
}

int CAssetBase::FitSide(int width, int height) const
{
    const Rect fit = FitRect(width, height);
    // A wide item in a square box is centred vertically: top is non-zero and left is 0, so the
    // result is 2.
    if (fit.left != 0 && fit.top != 0)
        return -1;
    if (fit.left != 0)
        return 1;
    if (fit.top != 0)
        return 2;
    return 0;
}

// The base renders nothing, so Prepare returns false for a kind that does not override this.
void CAssetBase::RenderFrom(int, int, const Img32&) {}

void CAssetBase::Render(int width, int height) { RenderFrom(width, height, fullImage()); }

void CAssetBase::RenderPlain(int, int, const Img32&) {}

void CAssetBase::RenderPlainFromFull(int width, int height) { RenderPlain(width, height, fullImage()); }

template <typename RenderStep>
bool CAssetBase::Prepare(int width, int height, Keep keep, bool reducedLoad, RenderStep render)
{
    if (width <= 0 || height <= 0)
        return false;
    // Loads only when no full image is held; reducedLoad chooses LoadForDisplay over LoadFull.
    if (!fullImage().hasPixels() && !(reducedLoad ? LoadForDisplay(width, height) : LoadFull()))
        return false;
    // The old display image is freed first, so a failed render is not reported as success.
    displayImage.Free();
    render();
    // Keep::Nothing also frees a full image that was loaded before this call.
    if (keep == Keep::Nothing)
        FreeFull();
    return displayImage.hasPixels();
}

bool CAssetBase::PrepareDisplay(int width, int height)
{
    // Reduced load, then the full image is freed.
    return Prepare(width, height, Keep::Nothing, true, [&] { Render(width, height); });
}

bool CAssetBase::PrepareDisplayPlain(int width, int height)
{
    // Full load and plain render, then the full image is freed.
    return Prepare(width, height, Keep::Nothing, false, [&] { RenderPlainFromFull(width, height); });
}

bool CAssetBase::EnsureRendered(int width, int height)
{
    // Keeps the full image so later renders skip the load.
    return Prepare(width, height, Keep::FullImage, false, [&] { Render(width, height); });
}

std::string RankName(int rank)
{
    // Any rank outside 0 to kRankCount - 1 gives an empty name.
    if (rank < 0 || rank >= kRankCount)
        return {};
    return kRankNames[rank];
}

int RankFromName(const std::string& name)
{
    for (int r = 0; r < kRankCount; ++r) {
        // "throwaway" matches the same rank as "ThrowAway"; any unmatched text gives kRankUnknown.
        if (platform::equalNoCase(name, kRankNames[r]))
            return r;
    }
    return kRankUnknown;
}

#pragma once

#include "collection/CAssetBase.h"
#include "platform/media/MediaTypes.h"

// What a video playing as a slide needs of the player window it plays in. Frames are shown in
// window coordinates; the player reads its own requests.
class VideoStage {
public:
    virtual ~VideoStage() = default;
    // The whole of the player's window, or its view area, where a video plays.
    enum class Place { Screen, View };
    virtual platform::Rect StageRect(Place place) const = 0;
    // Shows a frame (0x00RRGGBB, top row first) with its top-left corner at (x, y); nothing of
    // it lands outside the clip rectangle.
    virtual void PresentFrame(const platform::VideoFrame32& frame, int x, int y, const platform::Rect& clip) = 0;
    // What the area shows now, scaled over the whole picture.
    virtual void CaptureStage(Img32& picture, const platform::Rect& area) = 0;
    // The player closes: every video ends.
    virtual bool CloseRequested() const = 0;
    // Stop, next or previous was asked for (a video in a window ends on them).
    virtual bool SkipRequested() const = 0;
    virtual bool PauseRequested() const = 0;
    // Once a step while a video plays: the idle pointer check.
    virtual void WhilePlaying() {}
    // The stage moved under a playing video: what the frames left behind is drawn over.
    virtual void StageMoved() {}
};

// A video of the collection (type 2): shown through its first frame, in the shape the video is
// shown in (its sample aspect ratio and turn taken into account). The frame size is kept in the
// database with the item.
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

    // Plays the video as a slide: its pictures only, centred in the player's view, made smaller
    // to fit it (never larger), following the view when it moves or changes size, until the
    // video ends, the player asks for a stop, the next or the previous slide, or closes;
    // pausing holds it. Returns 1 when Escape ended it (in the screen saver: any key, or the
    // pointer moving more than 2 pixels), else 0, and leaves in lastPicture what the view shows
    // at the end, scaled to the picture's size.
    static int PlayInWindow(VideoStage& stage, CAssetVideo& item, Img32& lastPicture);

    int32_t frameWidth = 0;
    int32_t frameHeight = 0;

protected:
    void CopyKindFields(const CAssetBase& source) override;
};

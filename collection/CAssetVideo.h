#pragma once

#include "collection/CAssetBase.h"
#include "platform/media/MediaTypes.h"

// What a video playing as a slide needs of the player window it plays in. Places are given in
// the window's logical pixels; frames are made at, and shown in, the window's device pixels, so
// that a screen at 200 % shows every pixel a video has. The player reads its own requests.
class VideoStage {
public:
    virtual ~VideoStage() = default;
    // The whole of the player's window, or its view area.
    enum class Place { Screen, View };
    virtual platform::Rect StageRect(Place place) const = 0;
    // Where a video plays: a full-screen player gives it the whole screen, a window its view.
    virtual platform::Rect VideoPlace() const { return StageRect(Place::View); }
    // The part of the place the video's pictures show in (the frame's bars may lie over the
    // rest of it).
    virtual platform::Rect VideoClip() const { return VideoPlace(); }
    // The device pixels a logical rectangle covers.
    virtual platform::Rect DevicePixels(const platform::Rect& logical) const { return logical; }
    // Counts the times the window was laid out and drawn anew: whatever a frame showed is gone.
    virtual int Redraws() const { return 0; }
    // Shows a frame (0x00RRGGBB, top row first) with its top-left corner at device pixel (x, y);
    // nothing of it lands outside the clip rectangle (device pixels too).
    virtual void PresentFrame(const platform::VideoFrame32& frame, int x, int y, const platform::Rect& clip) = 0;
    // What the area (logical) shows now, scaled over the whole picture.
    virtual void CaptureStage(Img32& picture, const platform::Rect& area) = 0;
    // The player closes: every video ends.
    virtual bool CloseRequested() const = 0;
    // Stop, next or previous was asked for (a video or a sound ends on them).
    virtual bool SkipRequested() const = 0;
    virtual bool PauseRequested() const = 0;
    // Once a step while a video plays: the idle pointer check.
    virtual void WhilePlaying() {}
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
    // The frame in its film strip (black margins with plainFrame set), whole and fitted,
    // whatever its shape (a phone's upright video stands upright and whole in it).
    void RenderFrom(int width, int height, const Img32& source) override;
    void RenderPlain(int width, int height, const Img32& source) override { RenderFrom(width, height, source); }
    // The picture a transition brings the video in with: its first frame at the size the video
    // plays at on the stage set (SetSlideStage), so that the first frame played takes over
    // without a jump; without a stage, at its own size made smaller to fit the frame.
    const Img32& SlidePicture(int width, int height) override;
    // The stage the video is about to play on (none: the frame alone decides).
    void SetSlideStage(const VideoStage* stage) { m_slideStage = stage; }
    // The device pixels a video of the shown size covers on the stage as it is laid out now:
    // fitted into its place and centred there, never larger than its own size in the window's
    // logical pixels.
    static platform::Rect FrameRect(const VideoStage& stage, int videoWidth, int videoHeight);

    // Entry: type id, frame size, record without edits, then the whole file (byte count and
    // bytes). False for a file that cannot be read, is empty or is 2 GiB or more: its count is 0.
    bool ExportPackagedVideo(platform::ByteWriter& out) override;
    // The file keeps its stored extension.
    bool ImportPackaged(platform::ByteReader& in, int index, const std::string& folder) override;

    bool Load(platform::ByteReader& in) override;
    bool Save(platform::ByteWriter& out) const override;

    // Plays the video as a slide: its pictures only, centred in the stage's video place (the
    // whole screen full screen, the view in a window), made smaller to fit it (never larger
    // than the video's own size in the window's logical pixels), at the window's device pixels,
    // following the place whenever the window is laid out anew, until the video ends, the player
    // asks for a stop, the next or the previous slide, or closes; pausing holds it. A sound
    // without pictures (a WAV) plays its sound instead, its picture (the loudspeaker) staying as
    // it came in, with the show's music paused under it. Returns 1 when Escape ended it (in the
    // screen saver: any key, or the pointer moving more than 2 pixels), else 0. After a video
    // lastPicture holds what the player's view shows at the end, scaled to the picture's size.
    static int PlayInWindow(VideoStage& stage, CAssetVideo& item, Img32& lastPicture);

    int32_t frameWidth = 0;
    int32_t frameHeight = 0;

protected:
    void CopyKindFields(const CAssetBase& source) override;

private:
    const VideoStage* m_slideStage = nullptr;  // not owned; set only around a transition
};

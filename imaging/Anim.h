#pragma once

#include <cstdint>
#include <memory>

#include "imaging/Img32.h"
#include "imaging/Stopwatch.h"

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// Type ids of the transitions as show files store them; 0 marks a slide without one.
enum AnimType : int32_t {
    kAnimNone = 0,
    kAnimBase = 1,
    kAnimWipe = 2,
    kAnimFadeIn = 3,
    kAnimFadeOut = 4,
    kAnimFadeOutIn = 5,
    kAnimCrossFade = 6,
    kAnimReveal = 7,
};

// What a transition asks of the slide it brings in (a collection item).
class AnimSlide {
public:
    virtual ~AnimSlide() = default;

    // A video arrives unscaled and centred, in a picture the transition makes for itself.
    virtual bool IsVideoSlide() const = 0;
    // The picture the slide shows in a frame of width x height: a picture's display image at
    // that size (the one it had when it cannot be rendered again), a video's first frame at
    // the video's own size. Without pixels when the slide has nothing to show.
    virtual const Img32& SlidePicture(int width, int height) = 0;

protected:
    AnimSlide() = default;
    AnimSlide(const AnimSlide&) = default;
    AnimSlide& operator=(const AnimSlide&) = default;
};

// One slide transition: draws its slide's arrival into a 32-bit frame (the player's back buffer,
// holding the slide before) over a duration measured on the stopwatch, so a transition keeps its
// duration whatever the frame rate.
//
// Start takes the arriving picture; Step draws one frame, subtracting the time since the last
// step, and draws the exact arriving picture once the time is used up. A picture slide's image
// is a shallow copy of the item's display image and stays the item's; a video slide's image is
// the transition's own. FreeBuffers releases what the transition owns; the destructor releases
// nothing, so owners call FreeBuffers first.
//
// Record: int32 type id, float duration in seconds, and for Wipe and Reveal an int32 direction.
class CAnimBase {
public:
    // Durations longer than this (from a file or a setting) are taken as this.
    static constexpr float kMaxDuration = 60.0f;

    CAnimBase(const CAnimBase&) = delete;
    CAnimBase& operator=(const CAnimBase&) = delete;
    virtual ~CAnimBase();

    virtual int32_t GetType() const { return kAnimBase; }
    // The next step draws the last frame.
    virtual void SkipToEnd();
    // Takes the arriving picture for frames of that size and starts the clock. Returns the
    // running flag: 0 when there is no slide, no frame or no picture to show.
    virtual int Start(uint32_t* frame, int width, int height);
    // True until the last frame has been drawn or Stop was called.
    virtual bool IsRunning() const;
    virtual void Stop();
    virtual void FreeBuffers();
    // 1 when the transition never started (nothing is drawn), 0 after drawing a frame.
    virtual int Step(uint32_t* frame, int width, int height);
    // The fields after the type id; out-of-range values are brought into range.
    virtual bool Load(platform::ByteReader& in);
    // Type id and fields.
    virtual void Save(platform::ByteWriter& out) const;
    // A transition of the same kind, duration and direction for another slide.
    virtual std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const = 0;

    AnimSlide* Slide() const { return m_slide; }
    float Duration() const { return m_duration; }
    void SetDuration(float seconds);
    float TimeLeft() const { return m_timeLeft; }

    // Any duration into 0 ... kMaxDuration (not-a-number becomes 0).
    static float ClampDuration(float seconds);

protected:
    CAnimBase(AnimSlide* slide, float duration);

    // Kinds that keep the frame before (FadeOutIn, CrossFade) take it here.
    virtual bool TakeDeparting(const Img32& frame);
    // The image the arriving picture goes into.
    virtual Img32& Arriving() { return m_work; }
    // Whether a step first remakes the arriving picture when the frame changed size.
    virtual bool RemakesOnResize() const { return false; }
    // One frame while time is left (t > 0).
    virtual void DrawFrame(Img32& frame, float t) = 0;
    // The frame once the time is used up.
    virtual void DrawLast(Img32& frame);

    // The arriving picture for frames of width x height into Arriving(): a video centred in an
    // image of the transition's own, a picture shared with the item. False without pixels.
    bool TakeArriving(int width, int height);
    void ReleaseArriving();

    AnimSlide* m_slide;  // not owned
    Stopwatch m_clock;
    bool m_running = false;
    bool m_finished = false;
    Img32 m_work;
    float m_timeLeft = 0;
    float m_duration = 0;

private:
    bool m_ownsArriving = false;
};

// A transition that enters from one of four edges.
class CAnimDirected : public CAnimBase {
public:
    int32_t Direction() const { return m_direction; }
    // Any value into 0 ... 3.
    void SetDirection(int32_t direction);

    bool Load(platform::ByteReader& in) override;
    void Save(platform::ByteWriter& out) const override;

protected:
    CAnimDirected(AnimSlide* slide, float duration, int32_t direction);

    int32_t m_direction = 0;
};

// The new picture slides in over the old one: 0 from the right, 1 from the top of the screen
// (the frame is shown with its higher rows higher up), 2 from the left, 3 from the bottom.
class CAnimWipe final : public CAnimDirected {
public:
    CAnimWipe(AnimSlide* slide, float duration, int32_t direction);
    int32_t GetType() const override { return kAnimWipe; }
    std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const override;

protected:
    void DrawFrame(Img32& frame, float t) override;
};

// The new picture is uncovered in place, growing from the edge named as for the wipe.
class CAnimReveal final : public CAnimDirected {
public:
    CAnimReveal(AnimSlide* slide, float duration, int32_t direction);
    int32_t GetType() const override { return kAnimReveal; }
    std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const override;

protected:
    bool RemakesOnResize() const override { return true; }
    void DrawFrame(Img32& frame, float t) override;
};

// The new picture rises from black.
class CAnimFadeIn final : public CAnimBase {
public:
    CAnimFadeIn(AnimSlide* slide, float duration);
    int32_t GetType() const override { return kAnimFadeIn; }
    std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const override;

protected:
    bool RemakesOnResize() const override { return true; }
    void DrawFrame(Img32& frame, float t) override;
};

// The slide's picture sinks to black; the last frame is black.
class CAnimFadeOut final : public CAnimBase {
public:
    CAnimFadeOut(AnimSlide* slide, float duration);
    int32_t GetType() const override { return kAnimFadeOut; }
    std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const override;

protected:
    bool RemakesOnResize() const override { return true; }
    void DrawFrame(Img32& frame, float t) override;
    void DrawLast(Img32& frame) override;
};

// The old picture sinks to black in the first half, the new one rises in the second.
class CAnimFadeOutIn final : public CAnimBase {
public:
    CAnimFadeOutIn(AnimSlide* slide, float duration);
    int32_t GetType() const override { return kAnimFadeOutIn; }
    std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const override;
    void FreeBuffers() override;

protected:
    bool TakeDeparting(const Img32& frame) override;
    void DrawFrame(Img32& frame, float t) override;
    void DrawLast(Img32& frame) override;

private:
    Img32 m_departing;
};

// The old picture blends into the new one. The departing picture is kept in the work image.
class CAnimCrossFade final : public CAnimBase {
public:
    CAnimCrossFade(AnimSlide* slide, float duration);
    int32_t GetType() const override { return kAnimCrossFade; }
    std::unique_ptr<CAnimBase> CloneFor(AnimSlide* slide) const override;
    void FreeBuffers() override;

protected:
    bool TakeDeparting(const Img32& frame) override;
    Img32& Arriving() override { return m_arriving; }
    void DrawFrame(Img32& frame, float t) override;

private:
    Img32 m_arriving;
};

// A transition of the kind with the defaults show files start from (Wipe and Reveal 0.5 s in
// direction 2, FadeIn and FadeOut 0.5 s, FadeOutIn and CrossFade 1 s); null for any other id.
std::unique_ptr<CAnimBase> CreateAnim(int32_t type, AnimSlide* slide);

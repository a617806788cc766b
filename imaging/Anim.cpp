/*
 * Runs slide transitions over a frame the caller owns. Start wraps that frame, lets the kinds that
 * keep the departing picture copy it, takes the arriving picture from the slide and resets the
 * clock. Each Step then takes the clock's time off the time left and calls the kind's DrawFrame
 * with what remains, or DrawLast once nothing remains. Kinds differ in how they weigh or place the
 * arriving picture, in where they keep it (Arriving) and in whether a resize remakes it. Load and
 * Save carry the duration and direction, and CreateAnim builds each kind with its defaults.
 */
#include "imaging/Anim.h"

#include <algorithm>
#include <cmath>

#include "imaging/AnimPixels.h"
#include "platform/ByteStream.h"

using platform::Rect;

namespace {

// A position along a side of n pixels, truncated toward zero and kept within 0 ... n (checked
// before the conversion, which has no result for values out of range).
int along(float position, int n)
{
    // Not-a-number fails this test too, so it gives 0 like any position that is not positive.
    if (!(position > 0.0f))
        return 0;
    // With n = 100, 37.9 gives 37 and 250.0 gives 100.
    return position >= float(n) ? n : int(position);
}

// A weight of 0 ... 256 from a fraction of the time, truncated toward zero.
int weight(float fraction) { return along(fraction * 256.0f, 256); }

}  // namespace

// ---- CAnimBase

CAnimBase::CAnimBase(AnimSlide* slide, float duration) : m_slide(slide), m_duration(ClampDuration(duration))
{
    m_clock.Reset();
}

CAnimBase::~CAnimBase() = default;

float CAnimBase::ClampDuration(float seconds)
{
    // Not-a-number and negative durations become 0, and 90 becomes 60.
    if (!(seconds > 0.0f))
        return 0.0f;
    return std::min(seconds, kMaxDuration);
}

void CAnimBase::SetDuration(float seconds) { m_duration = ClampDuration(seconds); }

// The next running Step finds no time left, draws the last frame and marks the transition
// finished.
void CAnimBase::SkipToEnd() { m_timeLeft = 0.0f; }

// Reads only m_finished, which the last frame of Step and Stop set and Start clears; m_running,
// which gates Step, is kept apart.
bool CAnimBase::IsRunning() const { return !m_finished; }

void CAnimBase::Stop() { m_finished = true; }

int CAnimBase::Start(uint32_t* frame, int width, int height)
{
    // Cleared first, so after a failed Start every Step returns 1 and draws nothing.
    m_running = false;
    if (!m_slide || !frame || width <= 0 || height <= 0)
        return 0;
    // The caller's pixels seen as an image, so a kind that keeps the departing picture can copy
    // the slide before from it.
    const Img32 before(width, height, frame);
    if (!TakeDeparting(before))
        return 0;
    m_timeLeft = m_duration;
    m_running = TakeArriving(width, height);
    m_finished = false;
    // Reset after the images are made, so the time spent creating or copying them is not taken off
    // the first step.
    m_clock.Reset();
    return m_running ? 1 : 0;
}

bool CAnimBase::TakeDeparting(const Img32&) { return true; }

bool CAnimBase::TakeArriving(int width, int height)
{
    // Lets go of the picture from an earlier Start or size, freeing it only when it was a video
    // image the transition made.
    ReleaseArriving();
    Img32& into = Arriving();
    const Img32& picture = m_slide->SlidePicture(width, height);
    if (!picture.hasPixels())
        return false;
    if (!m_slide->IsVideoSlide()) {
        // Shares the item's pixels; m_ownsArriving stays false, so ReleaseArriving will not free
        // them.
        into.ShallowCopy(picture);
        return true;
    }
    // A video keeps its own size, centred on black.
    if (!into.Create(width, height))
        return false;
    // Set only after Create succeeded, so a failed allocation leaves nothing marked for freeing.
    m_ownsArriving = true;
    // A 1920-wide frame and a 640-wide video give left = 960 - 320 = 640.
    const int left = (width >> 1) - (picture.width() >> 1);
    const int top = (height >> 1) - (picture.height() >> 1);
    into.StretchInto(Rect{left, top, left + picture.width(), top + picture.height()}, picture);
    return true;
}

void CAnimBase::ReleaseArriving()
{
    Img32& image = Arriving();
    if (m_ownsArriving)
        image.Free();
    // A picture slide's image is the item's: let go of it without freeing it.
    image = Img32();
    m_ownsArriving = false;
}

void CAnimBase::FreeBuffers() { ReleaseArriving(); }

int CAnimBase::Step(uint32_t* frame, int width, int height)
{
    // Start did not succeed: nothing is drawn and the clock is not read.
    if (!m_running)
        return 1;
    m_clock.Update();
    // Ticks over ticks per second: 16667 ticks at a frequency of 1000000 take 0.0167 s off.
    m_timeLeft -= float(m_clock.elapsed) / float(m_clock.frequency);
    // Update left last at now: each step subtracts the time since the one before.
    m_clock.elapsed = 0;
    // The time is taken off before this test, so a call without a frame still uses up its share of
    // the duration.
    if (!frame || width <= 0 || height <= 0)
        return 0;
    // Only kinds that return true from RemakesOnResize fetch the picture again; the others keep
    // the size they had at Start.
    if (RemakesOnResize() && (Arriving().width() != width || Arriving().height() != height))
        TakeArriving(width, height);
    Img32 target(width, height, frame);
    // m_running stays set, so every later Step finds no time left and draws the last frame again.
    if (m_timeLeft <= 0.0f) {
        DrawLast(target);
        m_finished = true;
    } else {
        DrawFrame(target, m_timeLeft);
    }
    return 0;
}

// The arriving picture copied into the frame at the frame's size, so every kind but FadeOut ends
// on the exact picture.
void CAnimBase::DrawLast(Img32& frame) { frame.Resize(Arriving()); }

bool CAnimBase::Load(platform::ByteReader& in)
{
    // The duration comes first, in the order Save writes it after the type id.
    const float duration = in.f32();
    if (!in.ok())
        return false;
    SetDuration(duration);
    return true;
}

void CAnimBase::Save(platform::ByteWriter& out) const
{
    out.i32(GetType());
    out.f32(m_duration);
}

// ---- Wipe and Reveal

CAnimDirected::CAnimDirected(AnimSlide* slide, float duration, int32_t direction) : CAnimBase(slide, duration)
{
    SetDirection(direction);
}

// 7 becomes 3 and -1 becomes 0, so each drawing switch lands on one of its four cases.
void CAnimDirected::SetDirection(int32_t direction) { m_direction = std::clamp(direction, 0, 3); }

bool CAnimDirected::Load(platform::ByteReader& in)
{
    if (!CAnimBase::Load(in))
        return false;
    const int32_t direction = in.i32();
    if (!in.ok())
        return false;
    SetDirection(direction);
    return true;
}

void CAnimDirected::Save(platform::ByteWriter& out) const
{
    CAnimBase::Save(out);
    out.i32(m_direction);
}

CAnimWipe::CAnimWipe(AnimSlide* slide, float duration, int32_t direction) : CAnimDirected(slide, duration, direction)
{
}

std::unique_ptr<CAnimBase> CAnimWipe::CloneFor(AnimSlide* slide) const
{
    return std::make_unique<CAnimWipe>(slide, m_duration, m_direction);
}

void CAnimWipe::DrawFrame(Img32& frame, float t)
{
    const int w = frame.width();
    const int h = frame.height();
    // t is the time left, so q falls from 1 toward 0 as the transition runs.
    const float q = t / m_duration;
    Rect r{0, 0, w, h};
    switch (m_direction) {
    // With w = 1000 and q = 0.25 the picture is shifted 250 to the right.
    case 0: r = r.translated(along(q * float(w), w), 0); break;
    case 1: r = r.translated(0, along(q * float(h), h)); break;
    // With w = 1000 and q = 0.25 the shift is 750 - 1000 = -250, to the left.
    case 2: r = r.translated(along(float(w) * (1.0f - q), w) - w, 0); break;
    default: r = r.translated(0, along((1.0f - q) * float(h), h) - h); break;
    }
    anim::DrawInto(frame, r, m_work);
}

CAnimReveal::CAnimReveal(AnimSlide* slide, float duration, int32_t direction)
    : CAnimDirected(slide, duration, direction)
{
}

std::unique_ptr<CAnimBase> CAnimReveal::CloneFor(AnimSlide* slide) const
{
    return std::make_unique<CAnimReveal>(slide, m_duration, m_direction);
}

void CAnimReveal::DrawFrame(Img32& frame, float t)
{
    const int w = frame.width();
    const int h = frame.height();
    const float q = t / m_duration;
    switch (m_direction) {
    case 0: {
        // With w = 1000 and q = 0.25, p = 250: columns 250 to 999 show the new picture, uncovered
        // from the right.
        const int p = along(q * float(w), w);
        Img32::CopyRows(m_work, p, 0, frame, p, 0, w - p, h);
        break;
    }
    case 1: {
        const int p = along(q * float(h), h);
        Img32::CopyRows(m_work, 0, p, frame, 0, p, w, h - p);
        break;
    }
    case 2: Img32::CopyRows(m_work, 0, 0, frame, 0, 0, along(float(w) * (1.0f - q), w), h); break;
    default: Img32::CopyRows(m_work, 0, 0, frame, 0, 0, w, along((1.0f - q) * float(h), h)); break;
    }
}

// ---- Fades

CAnimFadeIn::CAnimFadeIn(AnimSlide* slide, float duration) : CAnimBase(slide, duration) {}

std::unique_ptr<CAnimBase> CAnimFadeIn::CloneFor(AnimSlide* slide) const
{
    return std::make_unique<CAnimFadeIn>(slide, m_duration);
}

// Three quarters of the time left gives weight(0.25) = 64 of 256.
void CAnimFadeIn::DrawFrame(Img32& frame, float t) { anim::Fade(frame, m_work, weight(1.0f - t / m_duration)); }

CAnimFadeOut::CAnimFadeOut(AnimSlide* slide, float duration) : CAnimBase(slide, duration) {}

std::unique_ptr<CAnimBase> CAnimFadeOut::CloneFor(AnimSlide* slide) const
{
    return std::make_unique<CAnimFadeOut>(slide, m_duration);
}

void CAnimFadeOut::DrawFrame(Img32& frame, float t) { anim::Fade(frame, m_work, weight(t / m_duration)); }

void CAnimFadeOut::DrawLast(Img32& frame) { frame.Clear(); }

CAnimFadeOutIn::CAnimFadeOutIn(AnimSlide* slide, float duration) : CAnimBase(slide, duration) {}

std::unique_ptr<CAnimBase> CAnimFadeOutIn::CloneFor(AnimSlide* slide) const
{
    return std::make_unique<CAnimFadeOutIn>(slide, m_duration);
}

bool CAnimFadeOutIn::TakeDeparting(const Img32& frame)
{
    // Every pixel is copied over: the picture needs no clearing first (at 3840 x 2160 that is
    // 33 MB written for nothing while the slide waits to leave).
    m_departing.Free();
    if (!m_departing.CreateForWriting(frame.width(), frame.height()))
        return false;
    // Copies the slide before into the new image at the frame's size.
    m_departing.Resize(frame);
    return true;
}

void CAnimFadeOutIn::DrawFrame(Img32& frame, float t)
{
    const float half = m_duration * 0.5f;
    // With 1 s, 0.75 s left shows the departing picture at weight(0.5) = 128 and 0.25 s left the
    // arriving one at 128; at exactly half the arriving weight is 0, so the frame is black.
    if (t > half)
        anim::Fade(frame, m_departing, weight((t - half) / half));
    else
        anim::Fade(frame, m_work, weight(1.0f - t / half));
}

void CAnimFadeOutIn::DrawLast(Img32& frame)
{
    CAnimBase::DrawLast(frame);
    // The departing copy is not needed once the exact arriving picture is drawn.
    m_departing.Free();
}

void CAnimFadeOutIn::FreeBuffers()
{
    m_departing.Free();
    CAnimBase::FreeBuffers();
}

CAnimCrossFade::CAnimCrossFade(AnimSlide* slide, float duration) : CAnimBase(slide, duration) {}

std::unique_ptr<CAnimBase> CAnimCrossFade::CloneFor(AnimSlide* slide) const
{
    return std::make_unique<CAnimCrossFade>(slide, m_duration);
}

bool CAnimCrossFade::TakeDeparting(const Img32& frame)
{
    // Started again for another showing: the picture that left last time goes first. Every
    // pixel is copied over, so the picture needs no clearing first.
    m_work.Free();
    if (!m_work.CreateForWriting(frame.width(), frame.height()))
        return false;
    m_work.Resize(frame);
    return true;
}

void CAnimCrossFade::DrawFrame(Img32& frame, float t)
{
    // f = 0.3 gives wo = 76 for the departing picture and wi = 179 for the arriving one.
    const float f = t / m_duration;
    anim::CrossFade(frame, m_work, m_arriving, weight(f), weight(1.0f - f));
}

void CAnimCrossFade::FreeBuffers()
{
    m_work.Free();
    // The base releases through Arriving(), which here is m_arriving, so this kind lets go of both
    // its images.
    CAnimBase::FreeBuffers();
}

// ---- Factory

std::unique_ptr<CAnimBase> CreateAnim(int32_t type, AnimSlide* slide)
{
    // kAnimNone, kAnimBase and any unknown id give null.
    switch (type) {
    case kAnimWipe: return std::make_unique<CAnimWipe>(slide, 0.5f, 2);
    case kAnimFadeIn: return std::make_unique<CAnimFadeIn>(slide, 0.5f);
    case kAnimFadeOut: return std::make_unique<CAnimFadeOut>(slide, 0.5f);
    case kAnimFadeOutIn: return std::make_unique<CAnimFadeOutIn>(slide, 1.0f);
    case kAnimCrossFade: return std::make_unique<CAnimCrossFade>(slide, 1.0f);
    case kAnimReveal: return std::make_unique<CAnimReveal>(slide, 0.5f, 2);
    default: return nullptr;
    }
}
